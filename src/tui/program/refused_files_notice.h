#pragma once
// What the start tells of the files it found beside the data and would not
// use (another user's journal, marks, work files; a damaged journal): each
// is named, with whose it is and what to do, above the main menu box until
// a key is pressed.

#include "tui/screen_context.h"

namespace lodewise {

// Shows each of context.refusedFiles in turn over the drawn main menu and
// waits for a key after each; the menu is to be drawn again afterwards.
void tellRefusedFiles(ScreenContext& context);

}  // namespace lodewise
