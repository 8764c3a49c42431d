#pragma once
// The real terminal: shows the 80 x 25 screen model through ncursesw and reads
// the keys from standard input through the key decoder.
//
// It owns the process's terminal for its lifetime, so only one can exist at a
// time. It always gives the terminal back: its destructor restores it; on
// SIGTERM, SIGHUP or SIGINT the next readKey throws TerminalShutdown, which
// unwinds to main (a second such signal restores the terminal and ends the
// process at once); on a crash signal, std::terminate or std::exit the saved
// terminal modes are restored and the reset sequences written before the
// process ends.
//
// The keyboard is in raw mode: Ctrl-C, Ctrl-Z and Ctrl-\ are ordinary (and
// ignored) keys, so the program can only be left through its own exit, which
// purges marked trucks and removes its work files. A SIGINT sent by other
// means still ends it cleanly.

#include <memory>
#include <string>

#include "tui/console/terminal.h"

namespace lodewise {

// The run must end because of a signal (or because the terminal went away,
// which counts as SIGHUP). Not a std::exception, so that no handler of the
// program's own errors takes it; main returns 128 + signal.
struct TerminalShutdown {
  int signal = 0;
};

class NcursesTerminal : public Terminal {
 public:
  // Takes over the terminal that open() opened, or opens it itself first.
  // Throws std::runtime_error("must be run in a terminal...") when standard
  // input or output is no terminal or TERM names no usable one.
  NcursesTerminal();
  ~NcursesTerminal() override;
  // Opens the terminal without writing to it, so that what the program then
  // does before it takes the terminal over can still leave it as it was:
  // standard input and output must be terminals, and TERM a type that
  // terminfo knows and that can place the cursor (else std::runtime_error
  // as above, the terminal as it was found).
  static void open();
  // The terminal open() opened, given back as it was found, without a byte
  // written to it; nothing when none is open.
  static void giveBackOpened();
  NcursesTerminal(const NcursesTerminal&) = delete;
  NcursesTerminal& operator=(const NcursesTerminal&) = delete;

  // Draws the cells that changed since the last call. While the terminal is
  // smaller than 80 x 25 a notice asking for a larger one is shown instead,
  // and the model is drawn whole again as soon as the terminal is big enough.
  void present(const Screen& screen) override;
  // While the terminal is too small the program is paused: keys typed then
  // are dropped, since the user cannot see what they would act on.
  std::string readKey(bool wait) override;
  // Also drops an Escape or a sequence whose end has not come yet.
  void discardTypedKeys() override;
  void beep() override;
  void playTone(int hertz, int ticks) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace lodewise
