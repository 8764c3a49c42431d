#include "tui/screens/framed_screen.h"

namespace lodewise {

void clearToBlack(Session& session) {
  session.console.setColours(0, 0);
  session.console.clearTextWindow();
}

void drawFrame(Session& session, const Frame& frame) {
  session.useNormalColours();
  int row = frame.firstRow;
  for (const std::string_view line : frame.lines) session.writeAt(row++, frame.column, line, frame.lineEnds);
}

void showPrompt(Session& session, const Prompt& prompt) {
  session.useNormalColours();
  session.blanksAt(prompt.row, prompt.column, prompt.blanks, prompt.lineEnds);
  session.useOptionBarColours();
  session.writeAt(prompt.row, prompt.column, prompt.text, prompt.lineEnds);
}

}  // namespace lodewise
