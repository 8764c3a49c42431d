#pragma once
// A terminal for tests: keys come from a script, presented frames and sounds
// are counted. When the program waits for a key and the script is used up,
// ScriptExhausted unwinds the program back to the test. In live mode the
// program runs in a thread of its own and a wait with no key left blocks
// until the test types more keys, so a test can check the screen between keys.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tui/console/screen.h"
#include "tui/console/terminal.h"

namespace lodewise::testing {

struct ScriptExhausted {};

// Parses a key script: plain characters are themselves; <Enter>, <Esc>,
// <Backspace>, <Tab>, <F1>..<F10>, <Up>, <Down>, <Left>, <Right>, <Delete>,
// <Home>, <End>, <Insert>, <PgUp>, <PgDn> name keys; <lt> is a "<".
std::vector<std::string> parseKeys(std::string_view script);

class ScriptedTerminal : public Terminal {
 public:
  void type(std::string_view script);      // appends keys in script form
  void pushKey(std::string key);           // appends one key code
  // Appends the keys that the real terminal's key decoder makes of these
  // bytes when a person types them one by one, `pace` apart: Escape and then
  // a digit, say, as the terminal sends them.
  void typeBytes(std::string_view bytes, std::chrono::milliseconds pace = std::chrono::milliseconds{300});
  // Keys the user has typed already, while the program was busy: they come
  // before the script's keys, and discardTypedKeys drops them. The script's
  // keys stand for keys typed when the program asks for one, so a discard
  // never drops those.
  void typeAhead(std::string_view script);
  bool scriptDone() const;
  std::size_t keysLeft() const;  // the script's and the typed-ahead ones

  // Live mode (see above).
  void setLive(bool live);
  // Blocks until the program waits for a key with none left, or has ended.
  void waitUntilIdle();
  // The program has ended (called from its thread).
  void markFinished();
  // Ends the run: the program's next wait for a key raises ScriptExhausted.
  void close();

  void present(const Screen& screen) override {
    ++presents;
    presented = screen;
    if (onPresent) onPresent(screen);
  }
  std::string readKey(bool wait) override;
  void discardTypedKeys() override;
  void beep() override { ++beeps; }
  void playTone(int hertz, int ticks) override { tones.push_back({hertz, ticks}); }

  int presents = 0;
  Screen presented;  // the frame the user sees: the last one presented
  // Called with each frame as it is presented, in the program's thread: a
  // test sees what had happened by the time a frame was shown.
  std::function<void(const Screen&)> onPresent;
  int discardedKeys = 0;
  int beeps = 0;
  int emptyPolls = 0;
  struct Tone {
    int hertz;
    int ticks;
  };
  std::vector<Tone> tones;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> keys_;
  std::deque<std::string> typedAhead_;
  bool live_ = false;
  bool idle_ = false;
  bool closed_ = false;
  bool finished_ = false;
};

}  // namespace lodewise::testing
