#include "tui/program/exit_program.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "core/error.h"
#include "tui/program/program.h"

namespace lodewise {

namespace {

constexpr int kQuestionRow = 3;
constexpr int kQuestionColumn = 27;
constexpr std::string_view kQuestion = "Delete marked records (y/n)";
constexpr int kPleaseWaitColumn = 22;
constexpr std::string_view kPleaseWait = "Deleting marked records, please wait";

// Y or N, in either case; every other key leaves the question waiting.
bool askToDelete(ScreenContext& context) {
  context.useOptionBarColours();
  context.writeAt(kQuestionRow, kQuestionColumn, kQuestion, true);
  // The question waits for a key, not for an answer typed out.
  context.console.moveCursor(kQuestionRow, kQuestionColumn, 0);
  for (;;) {
    const std::string key = context.console.nextKey();
    if (key == "y" || key == "Y") return true;
    if (key == "n" || key == "N") return false;
  }
}

// A message on the question's row, centred, that waits for a key: the
// program is about to end and the user must not miss it.
void showUntilKey(ScreenContext& context, std::string_view lead, const ProgramError& error) {
  constexpr std::string_view kPressAnyKey = " (press any key)";
  // The words for the key give way to the cause when both do not fit.
  std::string message = std::string{lead} + error.message();
  if (message.size() + kPressAnyKey.size() <= Screen::kColumns) message += kPressAnyKey;
  message.resize(std::min<std::size_t>(message.size(), Screen::kColumns));
  Console& console = context.console;
  console.setColours(0, 0);
  context.blanksAt(kQuestionRow, 1, Screen::kColumns);
  context.useOptionBarColours();
  const int column = (Screen::kColumns - static_cast<int>(message.size())) / 2 + 1;
  context.writeAt(kQuestionRow, column, message);
  console.moveCursor(kQuestionRow, column, 0);
  console.beep();
  console.nextKey();
}

// Runs the purge. False when it failed: nothing was deleted, and the marks
// stay in del.dat for the next exit.
bool purge(ScreenContext& context) {
  context.useOptionBarColours();
  context.writeAt(kQuestionRow, kPleaseWaitColumn, kPleaseWait, true);
  context.console.flush();
  PurgeResult result;
  try {
    result = context.fleet.purge();
  } catch (const ProgramError& error) {
    showUntilKey(context, "Marked trucks were NOT deleted: ", error);
    return false;
  }
  if (result.unconfirmedError != 0)
    showUntilKey(context, "Trucks deleted, but the disk reported: ", ProgramError(result.unconfirmedError));
  return true;
}

}  // namespace

void exitProgram(ScreenContext& context) {
  bool keepMarks = false;
  if (context.fleet.hasMarks()) {
    if (askToDelete(context)) keepMarks = !purge(context);
  }
  // The exit goes on whatever fails: a step that raises is skipped.
  if (!keepMarks) {
    context.fleet.dropMarks();
  }
  bestEffort([&] {
    context.console.setColours(15, 0);
    context.console.clearTextWindow();
  });
  context.console.flush();
  throw ProgramExit{0};
}

}  // namespace lodewise
