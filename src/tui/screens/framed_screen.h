#pragma once
// What the framed screens share: a frame of text lines drawn one under the
// other in the normal colours, over a screen cleared to black, and the
// prompt inside it, its room blanked before the question is put.

#include <span>
#include <string_view>

#include "tui/screen_context.h"

namespace lodewise {

struct Frame {
  // UTF-8 source text (box-drawing characters), top to bottom.
  std::span<const std::string_view> lines;
  int firstRow = 1;
  int column = 1;
  // Each line written with a line end, leaving the cursor at the start of
  // the next row. Without, a line that reaches the last column leaves it
  // after that column, and no line can scroll the screen.
  bool lineEnds = true;
};

// Black on black over the whole text window, as each framed screen starts.
void clearToBlack(ScreenContext& context);

// The frame's lines in the normal colours.
void drawFrame(ScreenContext& context, const Frame& frame);

struct Prompt {
  int row = 0;
  int column = 0;
  // The blanks over the room of the prompt and its answer, from `column`.
  int blanks = 0;
  // UTF-8 source text.
  std::string_view text;
  // Both the blanks and the text written with a line end.
  bool lineEnds = false;
};

// The prompt's room blanked in the normal colours, then its text in the
// option-bar colours, the cursor after it: where the answer field opens.
void showPrompt(ScreenContext& context, const Prompt& prompt);

}  // namespace lodewise
