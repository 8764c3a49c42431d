/*
 * Connects the screen model with the terminal: drawing changes the model, and the key-reading
 * methods show it before they ask the terminal for a key. Keys then pass through resolve, which
 * settles Escape-digit keys by the caller's set. The fatal error functions build their text
 * separately, so the same wording serves the screen and a plain report.
 */
#include "tui/console/console.h"

#include <chrono>
#include <thread>
#include <utility>

#include "core/cp437.h"
#include "core/error.h"

namespace lodewise {

void Console::setTextMode() {
  // The model starts in 80 x 25 colour text; switching to it clears it.
  screen_.setColours(7, 0);
  // Clearing works on the text window, so the window is widened to the full screen for it and then
  // put back.
  const int top = screen_.windowTop();
  const int bottom = screen_.windowBottom();
  screen_.setTextWindow(1, 25);
  screen_.clearTextWindow();
  screen_.setTextWindow(top, bottom);
  screen_.moveCursor(1, 1);
}

void Console::writeUtf8(std::string_view utf8, bool endLine) {
  screen_.writeText(cp437::fromUtf8(utf8), endLine);
}

void Console::flush() {
  if (screen_.revision() != presentedRevision_) {
    terminal_.present(screen_);
    presentedRevision_ = screen_.revision();
  }
  // The slot is emptied before the work runs, so work that calls flush does not start itself
  // again.
  if (whenShown_) std::exchange(whenShown_, nullptr)();
}

std::string Console::pollKey(const ActionKeys& actions) {
  flush();
  // Nothing happens between key presses: a second empty poll with nothing
  // drawn since the first can only be followed by another, so wait instead.
  const bool idle = lastPollEmpty_ && emptyPollRevision_ == screen_.revision();
  std::string key = terminal_.readKey(idle);
  lastPollEmpty_ = key.empty();
  emptyPollRevision_ = screen_.revision();
  return resolve(std::move(key), actions);
}

std::string Console::resolve(std::string key, const ActionKeys& actions) {
  if (key.empty()) return key;
  // An empty poll has returned above and leaves the flag set. The next real key uses it up,
  // whether or not it is an Escape-digit key.
  if (escapeTaken_) {
    escapeTaken_ = false;
    return ActionKeys{}.resolve(std::move(key));
  }
  return actions.resolve(std::move(key));
}

std::string Console::nextKey(const ActionKeys& actions) {
  flush();
  lastPollEmpty_ = false;
  return resolve(terminal_.readKey(true), actions);
}

char Console::waitKey() {
  if (pendingByte_) {
    const char byte = *pendingByte_;
    pendingByte_.reset();
    return byte;
  }
  flush();
  lastPollEmpty_ = false;
  std::string key = terminal_.readKey(true);
  while (key.empty()) key = terminal_.readKey(true);
  key = resolve(std::move(key), {});
  // An extended key takes two calls: its zero byte is returned now and its scan code by the next
  // call.
  if (key.size() > 1) pendingByte_ = key[1];
  return key[0];
}

std::string fatalErrorLine(const ProgramError& error, std::string_view module) {
  std::string name{module};
  // Pads a short name with blanks and cuts a long one to 8 characters.
  name.resize(8, ' ');
  return std::string{errorText(error.number())} + " in module " + name + " at address " +
         error.location();
}

std::string fatalErrorCause(const ProgramError& error) {
  if (error.subject().empty() && error.detail().empty()) return {};
  return error.explanation();
}

std::string fatalErrorReport(const ProgramError& error, std::string_view module) {
  std::string report = fatalErrorLine(error, module);
  if (const std::string cause = fatalErrorCause(error); !cause.empty()) report += "\n" + cause;
  return report;
}

void Console::reportFatalError(const ProgramError& error, std::string_view module) {
  screen_.writeText("", true);
  screen_.writeText(fatalErrorLine(error, module), true);
  // The cause is text of the system's and of file names: shown as far as
  // the screen's alphabet has its characters.
  if (const std::string cause = fatalErrorCause(error); !cause.empty()) screen_.writeText(cp437::fromUtf8(cause), true);
  screen_.writeText("", true);
  screen_.writeText("Hit any key to return to system", false);
  flush();
  // Keys still arriving during the pause are dropped with those already waiting, so typing ahead
  // does not dismiss the report unread.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  while (!terminal_.readKey(false).empty()) {
  }
  // A kept scan code would make waitKey return at once.
  pendingByte_.reset();
  waitKey();
  screen_.writeText("", true);
  flush();
}

}  // namespace lodewise
