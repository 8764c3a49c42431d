#pragma once
// Runs the function chosen on the main menu and puts the menu box back.

#include <string>

#include "tui/screen_context.h"

namespace lodewise {

void dispatchChoice(ScreenContext& context, const std::string& menuChoice);

}  // namespace lodewise
