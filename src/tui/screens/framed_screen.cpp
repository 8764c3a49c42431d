/*
 * Clears the screen, draws frames and puts prompts; each helper sets its own colours first and
 * leaves them set, so a caller picks colours again before writing more: showPrompt ends in the
 * option-bar colours.
 */
#include "tui/screens/framed_screen.h"

namespace lodewise {

void clearToBlack(ScreenContext& context) {
  context.console.setColours(0, 0);
  context.console.clearTextWindow();
}

void drawFrame(ScreenContext& context, const Frame& frame) {
  context.useNormalColours();
  int row = frame.firstRow;
  for (const std::string_view line : frame.lines) context.writeAt(row++, frame.column, line, frame.lineEnds);
}

void showPrompt(ScreenContext& context, const Prompt& prompt) {
  context.useNormalColours();
  context.blanksAt(prompt.row, prompt.column, prompt.blanks, prompt.lineEnds);
  context.useOptionBarColours();
  context.writeAt(prompt.row, prompt.column, prompt.text, prompt.lineEnds);
}

}  // namespace lodewise
