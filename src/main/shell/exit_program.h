#pragma once
// The end of the program: offers to purge the trucks marked for deletion,
// clears the screen and ends the run.

#include "data/session.h"

namespace lodewise {

[[noreturn]] void exitProgram(Session& session);

}  // namespace lodewise
