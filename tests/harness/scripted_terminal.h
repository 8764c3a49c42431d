#pragma once
// A terminal for tests: keys come from a script, presented frames and sounds
// are counted. When the program waits for a key and the script is used up,
// ScriptExhausted unwinds the program back to the test.

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal.h"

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
  bool scriptDone() const { return keys_.empty(); }
  std::size_t keysLeft() const { return keys_.size(); }

  void present(const Screen&) override { ++presents; }
  std::string readKey(bool wait) override;
  void beep() override { ++beeps; }
  void playTone(int hertz, int ticks) override { tones.push_back({hertz, ticks}); }

  int presents = 0;
  int beeps = 0;
  int emptyPolls = 0;
  struct Tone {
    int hertz;
    int ticks;
  };
  std::vector<Tone> tones;

 private:
  std::deque<std::string> keys_;
};

}  // namespace lodewise::testing
