#pragma once
// The end of the program: offers to purge the trucks marked for deletion,
// clears the screen and ends the run with status 0 (ProgramExit). A purge
// that fails says so and waits for a key; its marks stay for the next exit.

#include "tui/screen_context.h"

namespace lodewise {

[[noreturn]] void exitProgram(ScreenContext& context);

}  // namespace lodewise
