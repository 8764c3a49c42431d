#pragma once
// Turns the bytes a terminal sends for key presses into the program's key
// codes (keys.h): one byte for an ordinary key, 0 and a scan code for an
// extended one. It reads no clock and does no I/O: the caller passes the time
// with every call, so a test can put the Escape time-out anywhere it likes.
//
// Understood: the CSI and SS3 forms of xterm, tmux/screen, the Linux console
// and rxvt for F1-F10 and the cursor block, with or without modifiers (the
// modifiers are dropped); the keypad in application mode; Escape followed by
// a digit (or Alt with a digit) as a key of its own, keys::escapeDigit, which
// the place it is typed at takes as F1-F10 or as the digit (action_keys.h);
// UTF-8 characters that code page 437 has. Any other sequence is swallowed
// whole, so its bytes never arrive as typed characters.

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace lodewise {

// A point in time on any steady clock, in milliseconds from its origin.
using Millis = std::chrono::milliseconds;

class KeyDecoder {
 public:
  // A lone Escape with nothing after it for this long is the Escape key; a
  // sequence the terminal sends arrives far faster than that.
  static constexpr Millis kEscapeTimeout{50};
  // A digit typed this soon after a lone Escape (even one already delivered)
  // makes an Escape-digit key with it: a person cannot press Escape and a
  // digit within the 50 ms above.
  static constexpr Millis kEscapeDigitWindow{1000};

  // One byte from the terminal, received at `now`.
  void feed(char byte, Millis now);
  // The next whole key, if one is ready at `now`.
  std::optional<std::string> next(Millis now);
  // When a pending lone Escape (or an unfinished sequence) times out; empty
  // when nothing waits on the clock.
  std::optional<Millis> deadline() const;

 private:
  enum class State { ground, escape, csi, ss3, linuxF, utf8 };

  void expire(Millis now);
  void ground(std::uint8_t byte, Millis now);
  void escape(std::uint8_t byte, Millis now);
  void sequence(std::uint8_t byte, Millis now);
  void utf8(std::uint8_t byte, Millis now);
  void finishCsi(std::uint8_t final);
  void finishSs3(std::uint8_t final);
  void emit(std::string key) { ready_.push_back(std::move(key)); }
  void emitExtended(char scan) { ready_.push_back(std::string{'\0', scan}); }
  void reset() {
    state_ = State::ground;
    params_.clear();
  }

  State state_ = State::ground;
  Millis started_{0};       // when the Escape of the current sequence arrived
  std::string params_;      // parameter bytes of a CSI or SS3 sequence
  bool overlong_ = false;   // parameters beyond any key's: swallow to the end
  char32_t codePoint_ = 0;  // UTF-8 character being collected
  int continuations_ = 0;   // UTF-8 continuation bytes still expected
  bool discardCharacter_ = false;          // an Alt-prefixed UTF-8 character
  std::optional<Millis> loneEscapeAt_;     // a timed-out Escape a digit may still follow
  std::deque<std::string> ready_;
};

}  // namespace lodewise
