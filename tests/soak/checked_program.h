#pragma once
// The whole program through the in-process harness, one key at a time, with
// the screen checked after every key: no exception out of the program, no
// fatal error report, a screen that is one of the program's own, and its
// frame whole. The first fault is kept with the keys that led to it, so a
// failure can be read and reproduced.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "tui/console/keys.h"
#include "harness/program_harness.h"
#include "harness/scripted_terminal.h"
#include "soak/screen_check.h"

namespace lodewise::testing {

// A key code as it can be read in a log: printable keys as themselves, the
// named keys in the script form of parseKeys, anything else in hex.
inline std::string keyName(const std::string& code) {
  static const std::pair<const char*, std::string> named[] = {
      {"Enter", keys::enter},   {"Backspace", keys::backspace}, {"Esc", "\x1b"},   {"Tab", "\t"},
      {"F1", keys::f1},         {"F2", keys::extended('<')},    {"F3", keys::extended('=')},
      {"F4", keys::extended('>')}, {"F5", keys::extended('?')}, {"F6", keys::f6},  {"F7", keys::f7},
      {"F8", keys::f8},         {"F9", keys::f9},               {"F10", keys::f10}, {"Up", keys::up},
      {"Down", keys::down},     {"Left", keys::left},           {"Right", keys::right},
      {"Delete", keys::del},    {"Home", keys::extended('G')},  {"End", keys::extended('O')},
      {"Insert", keys::extended('R')}, {"PgUp", keys::extended('I')}, {"PgDn", keys::extended('Q')},
  };
  for (const auto& [name, value] : named)
    if (value == code) return std::string("<") + name + ">";
  if (code == "<") return "<lt>";
  if (code.size() == 1 && code[0] >= 32 && code[0] < 127) return code;
  static const char* const hex = "0123456789ABCDEF";
  std::string out = "<";
  for (std::size_t i = 0; i < code.size(); ++i) {
    const auto byte = static_cast<unsigned char>(code[i]);
    if (i > 0) out += ",";
    out += "0x";
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out + ">";
}

// Ends the test process when a key is not answered in time: a program that
// hangs (a loop that never waits for a key again) would otherwise hold the
// suite until the CI's own time-out, with nothing said about the keys.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) : limit_(limit), thread_([this] { watch(); }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

  void arm(std::string what) {
    std::lock_guard lock(mutex_);
    what_ = std::move(what);
    deadline_ = std::chrono::steady_clock::now() + limit_;
    armed_ = true;
    changed_.notify_all();
  }
  void disarm() {
    std::lock_guard lock(mutex_);
    armed_ = false;
  }

 private:
  void watch() {
    std::unique_lock lock(mutex_);
    while (!done_) {
      if (!armed_) {
        changed_.wait(lock);
        continue;
      }
      const auto deadline = deadline_;
      if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && deadline_ == deadline) {
        std::fprintf(stderr, "the program did not answer within %lld s: %s\n",
                     static_cast<long long>(limit_.count()), what_.c_str());
        std::fflush(stderr);
        std::abort();
      }
    }
  }

  std::chrono::seconds limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string what_;
  std::chrono::steady_clock::time_point deadline_{};
  bool armed_ = false;
  bool done_ = false;
  std::thread thread_;
};

class CheckedProgram {
 public:
  static constexpr std::size_t kKeysKept = 50;

  CheckedProgram(std::string folder, PrinterDevice& printer)
      : folder_(std::move(folder)), printer_(printer), harness_(std::make_unique<ProgramHarness>(folder_, printer)) {}

  // Starts the program; false (with the fault kept) when the first screen is wrong.
  bool start() {
    return guarded([&] { harness_->start(); });
  }

  // One key code; false when a fault was found after it.
  bool press(const std::string& code) {
    remember(code);
    return guarded([&] {
      harness_->terminal().pushKey(code);
      harness_->press("");
    });
  }
  // Keys in script form ("2<Enter>"), one at a time.
  bool pressKeys(std::string_view script) {
    for (const std::string& code : parseKeys(script))
      if (!press(code)) return false;
    return true;
  }
  // Each character of the text as a key of its own.
  bool typeText(std::string_view text) {
    for (char c : text)
      if (!press(std::string(1, c))) return false;
    return true;
  }

  // Ends this copy of the program (if it still runs) and starts a new one
  // over the same folder.
  bool restart() {
    harness_.reset();
    harness_ = std::make_unique<ProgramHarness>(folder_, printer_);
    ++runs_;
    return start();
  }
  // Ends this copy without starting another, as a run that is cut off.
  void stop() { harness_.reset(); }

  bool ended() const { return harness_->ended(); }
  const RunOutcome& outcome() const { return harness_->outcome(); }
  ProgramHarness& harness() { return *harness_; }
  const Screen& screen() const { return harness_->screen(); }
  ScreenKind kind() const { return recogniseScreen(screen()); }
  bool shows(int row, int column, std::string_view utf8) const {
    return frame_detail::shows(screen(), row, column, utf8);
  }

  bool faulty() const { return !fault_.empty(); }
  const std::string& fault() const { return fault_; }
  // Notes a fault found by the caller (a file that broke a rule, say).
  void noteFault(std::string what) {
    if (fault_.empty()) fault_ = std::move(what);
  }
  long keysPressed() const { return keysPressed_; }
  int runs() const { return runs_; }

  std::string lastKeys() const {
    std::string out;
    for (const std::string& name : lastKeys_) out += name;
    return out;
  }
  // The fault with the keys before it and the screen, for a failure message.
  std::string report() const {
    return fault_ + "\nafter key " + std::to_string(keysPressed_) + " (run " + std::to_string(runs_) +
           "), the last keys: " + lastKeys() + "\n" + dumpScreen(screen());
  }

 private:
  template <class F>
  bool guarded(F&& step) {
    if (!fault_.empty()) return false;
    watchdog_.arm("key " + std::to_string(keysPressed_) + " (run " + std::to_string(runs_) +
                  "), the last keys: " + lastKeys());
    try {
      step();
    } catch (const std::exception& e) {
      watchdog_.disarm();
      noteFault(std::string("exception out of the program: ") + e.what());
      return false;
    } catch (const ScriptExhausted&) {
      watchdog_.disarm();
      noteFault("the script ran out under the program");
      return false;
    }
    watchdog_.disarm();
    checkScreen();
    return fault_.empty();
  }

  void remember(const std::string& code) {
    ++keysPressed_;
    lastKeys_.push_back(keyName(code));
    if (lastKeys_.size() > kKeysKept) lastKeys_.pop_front();
  }

  void checkScreen() {
    if (harness_->ended()) {
      const RunOutcome& outcome = harness_->outcome();
      if (!outcome.fatalReport.empty())
        noteFault("the run ended with the fatal error report: " + outcome.fatalReport);
      else if (outcome.exitStatus != 0)
        noteFault("the run ended with status " + std::to_string(outcome.exitStatus));
      else if (!isCleared(screen()))
        noteFault("the exit left the screen uncleared");
      return;
    }
    for (int r = 1; r <= Screen::kRows; ++r) {
      const std::string text = cp437::toUtf8(screen().rowText(r));
      if (text.find(kFatalReportEnd) != std::string::npos) {
        noteFault("fatal error report on the screen");
        return;
      }
    }
    const ScreenKind kind = recogniseScreen(screen());
    if (kind == ScreenKind::unknown) {
      noteFault("a screen that is none of the program's");
      return;
    }
    if (std::string broken = frameFault(screen(), kind); !broken.empty()) noteFault("frame broken: " + broken);
  }

  std::string folder_;
  PrinterDevice& printer_;
  std::unique_ptr<ProgramHarness> harness_;
  std::deque<std::string> lastKeys_;
  std::string fault_;
  long keysPressed_ = 0;
  int runs_ = 1;
  // A key takes milliseconds; a minute is a hang on any machine.
  Watchdog watchdog_{std::chrono::seconds(60)};
};

}  // namespace lodewise::testing
