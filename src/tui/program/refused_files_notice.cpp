#include "tui/program/refused_files_notice.h"

#include <string>
#include <vector>

#include "tui/console/screen.h"
#include "tui/console/wrapped_text.h"

namespace lodewise {

namespace {

// The rows above the main menu box, which the menu leaves black.
constexpr int kFirstRow = 2;
constexpr int kRows = 3;
constexpr std::size_t kRoom = Screen::kColumns - 2;
constexpr std::string_view kPressAnyKey = " (press any key)";

void blankRows(Session& session) {
  session.console.setColours(0, 0);
  for (int row = kFirstRow; row < kFirstRow + kRows; ++row) session.blanksAt(row, 1, Screen::kColumns);
}

void tellOne(Session& session, const ProgramError& refused) {
  std::vector<std::string> lines = wrapText(refused.message() + std::string{kPressAnyKey}, kRoom);
  if (lines.size() > static_cast<std::size_t>(kRows)) lines.resize(kRows);
  blankRows(session);
  session.useOptionBarColours();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = (Screen::kColumns - static_cast<int>(lines[i].size())) / 2 + 1;
    session.writeAt(kFirstRow + static_cast<int>(i), column, lines[i]);
  }
  session.console.moveCursor(kFirstRow, 1, 0);
  session.console.beep();
  session.console.nextKey();
}

}  // namespace

void tellRefusedFiles(Session& session) {
  for (const ProgramError& refused : session.refusedFiles) tellOne(session, refused);
}

}  // namespace lodewise
