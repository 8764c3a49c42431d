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

void blankRows(ScreenContext& context) {
  context.console.setColours(0, 0);
  for (int row = kFirstRow; row < kFirstRow + kRows; ++row) context.blanksAt(row, 1, Screen::kColumns);
}

void tellOne(ScreenContext& context, const ProgramError& refused) {
  std::vector<std::string> lines = wrapText(refused.message() + std::string{kPressAnyKey}, kRoom);
  if (lines.size() > static_cast<std::size_t>(kRows)) lines.resize(kRows);
  blankRows(context);
  context.useOptionBarColours();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int column = (Screen::kColumns - static_cast<int>(lines[i].size())) / 2 + 1;
    context.writeAt(kFirstRow + static_cast<int>(i), column, lines[i]);
  }
  context.console.moveCursor(kFirstRow, 1, 0);
  context.console.beep();
  context.console.nextKey();
}

}  // namespace

void tellRefusedFiles(ScreenContext& context) {
  for (const ProgramError& refused : context.refusedFiles) tellOne(context, refused);
}

}  // namespace lodewise
