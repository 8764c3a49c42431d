#pragma once
// The console operations every screen uses: the screen model, the keyboard
// with its pending-byte rule, and the speaker, over a Terminal.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "tui/console/action_keys.h"
#include "tui/console/screen.h"
#include "tui/console/terminal.h"

namespace lodewise {

class ProgramError;

// The first line of the fatal error report: "<text> in module <name> at address hhhh:hhhh".
std::string fatalErrorLine(const ProgramError& error, std::string_view module);
// The line under it that says which file and why ("trucknum.dat: Is a
// directory"); empty when the error names neither.
std::string fatalErrorCause(const ProgramError& error);
// Both, one line each, as standard error is told.
std::string fatalErrorReport(const ProgramError& error, std::string_view module);

class Console {
 public:
  explicit Console(Terminal& terminal) : terminal_(terminal) {}

  Screen& screen() { return screen_; }
  const Screen& screen() const { return screen_; }
  Terminal& terminal() { return terminal_; }

  void setTextMode();
  void moveCursor(int row, int column, std::optional<int> visible = {},
                  std::optional<int> startLine = {}, std::optional<int> stopLine = {}) {
    screen_.moveCursor(row, column, visible, startLine, stopLine);
  }
  void setColours(int foreground, int background) { screen_.setColours(foreground, background); }
  void clearTextWindow() { screen_.clearTextWindow(); }
  void writeText(std::string_view bytes, bool endLine = false) { screen_.writeText(bytes, endLine); }
  // Writes UTF-8 source text (box-drawing characters) in code page 437.
  void writeUtf8(std::string_view utf8, bool endLine = false);
  void setTextWindow(int top, int bottom) { screen_.setTextWindow(top, bottom); }
  int cursorRow() const { return screen_.cursorRow(); }
  int cursorColumn() const { return screen_.cursorColumn(); }

  // Does not wait: "" when no key is waiting. A loop that polls and finds
  // nothing twice with nothing drawn in between sleeps until a key arrives,
  // so a polling screen never spins the processor. `actions` are the
  // function keys the caller acts on: Escape and a digit is that function
  // key when it is one of them, the digit otherwise (action_keys.h).
  std::string pollKey(const ActionKeys& actions = {});
  // Waits for a key and returns one byte; an extended key's scan code is kept
  // and returned by the next call at once. Escape and a digit is the digit.
  char waitKey();
  // Waits for a key (using no CPU) and returns its whole code; `actions` as
  // for pollKey.
  std::string nextKey(const ActionKeys& actions = {});
  // Drops the keys typed before now and not read yet; a scan code kept by
  // waitKey stays.
  void discardTypedKeys() { terminal_.discardTypedKeys(); }
  // Forgets the scan code kept by waitKey, so that it answers no later wait.
  void dropPendingByte() { pendingByte_.reset(); }
  // The Escape just read was a key of its own where it was read (it closed
  // a list, say): a digit typed right after it is the digit wherever it is
  // read, never the function key of Escape and that digit.
  void escapeTaken() { escapeTaken_ = true; }

  void beep() { terminal_.beep(); }
  void playTone(int hertz, int ticks) { terminal_.playTone(hertz, ticks); }

  // Makes the terminal show the model now.
  void flush();
  // Work that nothing on the screen waits for, done once, right after the
  // screen is next shown (before the key it then waits for is read).
  void whenNextShown(std::function<void()> work) { whenShown_ = std::move(work); }

  // Writes the fatal error report and waits for its key; the caller ends
  // the program afterwards.
  void reportFatalError(const ProgramError& error, std::string_view module);

 private:
  // The key as the caller with these actions takes it.
  std::string resolve(std::string key, const ActionKeys& actions);

  Screen screen_;
  Terminal& terminal_;
  std::optional<char> pendingByte_;
  bool escapeTaken_ = false;
  std::uint64_t presentedRevision_ = ~std::uint64_t{0};
  std::function<void()> whenShown_;
  std::uint64_t emptyPollRevision_ = ~std::uint64_t{0};
  bool lastPollEmpty_ = false;
};

}  // namespace lodewise
