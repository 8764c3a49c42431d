#pragma once
// Main-menu choice 4: the permanent-deletion warning and the dialogue that
// marks trucks for deletion at the exit. Nothing is deleted here; each truck
// found has its record number added to del.dat.

#include "tui/screen_context.h"

namespace lodewise {

// Clears the screen and draws the warning screen in rows 1-22.
void drawDeletionWarning(ScreenContext& context);

// Asks for truck numbers until F10 and marks each one found; returns with
// the main menu drawn again. A mark that cannot be written (a full disk) is
// not made: the screen says so and the dialogue goes on.
void markTrucksForDeletion(ScreenContext& context);

}  // namespace lodewise
