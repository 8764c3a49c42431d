/*
 * Feeds scripted keys to a program and lets a test wait until they are used up. Keys lie in two
 * queues, keys_ and typedAhead_, guarded with the flags by one mutex; changed_ carries news both
 * ways, waking readKey when keys arrive or the terminal closes, and waitUntilIdle when the reader
 * runs dry or the program ends.
 */
#include "harness/scripted_terminal.h"

#include <map>
#include <stdexcept>

#include "tui/console/key_decoder.h"
#include "tui/console/keys.h"

namespace lodewise::testing {

std::vector<std::string> parseKeys(std::string_view script) {
  static const std::map<std::string, std::string, std::less<>> named{
      {"Enter", keys::enter},       {"Esc", "\x1b"},           {"Backspace", keys::backspace},
      {"Tab", "\t"},                {"F1", keys::f1},          {"F2", keys::extended('<')},
      {"F3", keys::extended('=')},  {"F4", keys::extended('>')}, {"F5", keys::extended('?')},
      {"F6", keys::f6},             {"F7", keys::f7},          {"F8", keys::f8},
      {"F9", keys::f9},             {"F10", keys::f10},        {"Up", keys::up},
      {"Down", keys::down},         {"Left", keys::left},      {"Right", keys::right},
      {"Delete", keys::del},        {"Home", keys::extended('G')}, {"End", keys::extended('O')},
      {"Insert", keys::extended('R')}, {"PgUp", keys::extended('I')}, {"PgDn", keys::extended('Q')},
      {"lt", "<"},
  };
  std::vector<std::string> result;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] == '<') {
      const auto close = script.find('>', i);
      if (close == std::string_view::npos) throw std::invalid_argument("unclosed key name");
      // For "3<Down>", i is 1 and close is 6, so the name is the 4 characters from 2. Setting i to
      // close lets the loop's ++i step past the bracket. A '>' outside a name is an ordinary key,
      // while '<' has to be written <lt>.
      const auto name = script.substr(i + 1, close - i - 1);
      const auto found = named.find(name);
      if (found == named.end()) throw std::invalid_argument("unknown key <" + std::string(name) + ">");
      result.push_back(found->second);
      i = close;
    } else {
      result.emplace_back(1, script[i]);
    }
  }
  return result;
}

void ScriptedTerminal::type(std::string_view script) {
  // Parsed before anything is queued, so a script with a mistake throws without leaving half its
  // keys behind.
  auto parsed = parseKeys(script);
  std::lock_guard lock(mutex_);
  for (auto& key : parsed) keys_.push_back(std::move(key));
  changed_.notify_all();
}

void ScriptedTerminal::typeBytes(std::string_view bytes, std::chrono::milliseconds pace) {
  // A fresh decoder and a clock of its own: no real time passes, and an unfinished sequence does
  // not carry over to the next call.
  KeyDecoder decoder;
  Millis now{0};
  std::vector<std::string> decoded;
  const auto take = [&] {
    while (auto key = decoder.next(now)) decoded.push_back(std::move(*key));
  };
  for (const char byte : bytes) {
    decoder.feed(byte, now);
    // Time moves on before the decoder is asked, so each byte is already one pace old. At 300 ms,
    // bytes fed at 0 and 300 are looked at at 300 and 600.
    now += pace;
    take();
  }
  // Long enough after the last byte for a lone Escape to be a key.
  now += KeyDecoder::kEscapeDigitWindow;
  take();
  std::lock_guard lock(mutex_);
  for (auto& key : decoded) keys_.push_back(std::move(key));
  changed_.notify_all();
}

void ScriptedTerminal::pushKey(std::string key) {
  std::lock_guard lock(mutex_);
  keys_.push_back(std::move(key));
  changed_.notify_all();
}

void ScriptedTerminal::typeAhead(std::string_view script) {
  auto parsed = parseKeys(script);
  std::lock_guard lock(mutex_);
  for (auto& key : parsed) typedAhead_.push_back(std::move(key));
  changed_.notify_all();
}

void ScriptedTerminal::discardTypedKeys() {
  std::lock_guard lock(mutex_);
  // Only keys from typeAhead are dropped; those queued by type, typeBytes or pushKey stay for the
  // program to read.
  discardedKeys += static_cast<int>(typedAhead_.size());
  typedAhead_.clear();
}

bool ScriptedTerminal::scriptDone() const {
  std::lock_guard lock(mutex_);
  return keys_.empty() && typedAhead_.empty();
}

std::size_t ScriptedTerminal::keysLeft() const {
  std::lock_guard lock(mutex_);
  return keys_.size() + typedAhead_.size();
}

void ScriptedTerminal::setLive(bool live) {
  std::lock_guard lock(mutex_);
  live_ = live;
}

void ScriptedTerminal::waitUntilIdle() {
  std::unique_lock lock(mutex_);
  // idle_ alone is not enough: after new keys are queued it stays true until the reader wakes, so
  // the queues must be empty too. An ended program may leave keys unread, hence finished_ on its
  // own suffices.
  changed_.wait(lock, [&] { return finished_ || (idle_ && keys_.empty() && typedAhead_.empty()); });
}

void ScriptedTerminal::markFinished() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void ScriptedTerminal::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

std::string ScriptedTerminal::readKey(bool wait) {
  std::unique_lock lock(mutex_);
  const auto anyKey = [&] { return !typedAhead_.empty() || !keys_.empty(); };
  if (!anyKey()) {
    // A poll does not block or mark the program idle; it is only counted, and an empty string
    // means no key.
    if (!wait) {
      ++emptyPolls;
      return "";
    }
    // Reached only with both queues empty, so keys queued before close() are still handed out
    // first.
    if (!live_ || closed_) throw ScriptExhausted{};
    // Set under the lock that wait releases, so a waiting test cannot miss the change.
    idle_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return anyKey() || closed_; });
    idle_ = false;
    if (!anyKey()) throw ScriptExhausted{};
  }
  // Typed-ahead keys go first whatever the order of queueing: after type("b") and typeAhead("a")
  // the program reads a, then b.
  std::deque<std::string>& from = typedAhead_.empty() ? keys_ : typedAhead_;
  std::string key = std::move(from.front());
  from.pop_front();
  return key;
}

}  // namespace lodewise::testing
