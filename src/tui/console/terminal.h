#pragma once
// The edge between the console model and a real (or scripted) terminal.

#include <string>

namespace lodewise {

class Screen;

class Terminal {
 public:
  virtual ~Terminal() = default;

  // Shows the screen model; a backend sends only what changed since the
  // last call.
  virtual void present(const Screen& screen) = 0;

  // The next key as a one- or two-byte key code. With wait false it returns
  // "" at once when no key is waiting; with wait true it blocks (using no CPU)
  // until a key arrives.
  virtual std::string readKey(bool wait) = 0;

  // Drops the keys typed and not read yet (the type-ahead), so that a key
  // pressed while the program was busy cannot answer a question it shows
  // afterwards. A backend that holds part of a key sequence drops that too.
  virtual void discardTypedKeys() {
    while (!readKey(false).empty()) {
    }
  }

  virtual void beep() = 0;
  // A tone of the given frequency for ticks of 1/18.2 second; may return at once.
  virtual void playTone(int hertz, int ticks) = 0;
};

}  // namespace lodewise
