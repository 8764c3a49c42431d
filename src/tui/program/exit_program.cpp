#include "tui/program/exit_program.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "store/deletion_list.h"
#include "tui/program/purge.h"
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
bool askToDelete(Session& session) {
  session.useOptionBarColours();
  session.writeAt(kQuestionRow, kQuestionColumn, kQuestion, true);
  // The question waits for a key, not for an answer typed out.
  session.console.moveCursor(kQuestionRow, kQuestionColumn, 0);
  for (;;) {
    const std::string key = session.console.nextKey();
    if (key == "y" || key == "Y") return true;
    if (key == "n" || key == "N") return false;
  }
}

// A message on the question's row, centred, that waits for a key: the
// program is about to end and the user must not miss it.
void showUntilKey(Session& session, std::string_view lead, const ProgramError& error) {
  constexpr std::string_view kPressAnyKey = " (press any key)";
  // The words for the key give way to the cause when both do not fit.
  std::string message = std::string{lead} + error.message();
  if (message.size() + kPressAnyKey.size() <= Screen::kColumns) message += kPressAnyKey;
  message.resize(std::min<std::size_t>(message.size(), Screen::kColumns));
  Console& console = session.console;
  console.setColours(0, 0);
  session.blanksAt(kQuestionRow, 1, Screen::kColumns);
  session.useOptionBarColours();
  const int column = (Screen::kColumns - static_cast<int>(message.size())) / 2 + 1;
  session.writeAt(kQuestionRow, column, message);
  console.moveCursor(kQuestionRow, column, 0);
  console.beep();
  console.nextKey();
}

// Runs the purge. False when it failed: nothing was deleted, and the marks
// stay in del.dat for the next exit.
bool purge(Session& session) {
  session.useOptionBarColours();
  session.writeAt(kQuestionRow, kPleaseWaitColumn, kPleaseWait, true);
  session.console.flush();
  PurgeResult result;
  try {
    result = purgeMarkedRecords(session);
  } catch (const ProgramError& error) {
    showUntilKey(session, "Marked trucks were NOT deleted: ", error);
    return false;
  }
  if (result.unconfirmedError != 0)
    showUntilKey(session, "Trucks deleted, but the disk reported: ", ProgramError(result.unconfirmedError));
  return true;
}

}  // namespace

void exitProgram(Session& session) {
  bool keepMarks = false;
  if (firstDeletionMark(session.files) != 0) {
    if (askToDelete(session)) keepMarks = !purge(session);
  }
  // The exit goes on whatever fails: a step that raises is skipped.
  if (!keepMarks) {
    removeIfThere(session.files, kDeletionListName);
  }
  bestEffort([&] {
    session.console.setColours(15, 0);
    session.console.clearTextWindow();
  });
  session.console.flush();
  throw ProgramExit{0};
}

}  // namespace lodewise
