#pragma once
// The main menu box and its selection loop.

#include <functional>
#include <string>

#include "tui/screen_context.h"

namespace lodewise {

// Clears the screen and draws the box in the colours stored in config.dat.
void drawMainMenu(ScreenContext& context);

// Runs the selection loop: the digits 1-5, Up and Down move the bar, Enter
// hands the choice ("1" to "5") to dispatch. Returns only by an exception
// (the program ends inside the exit).
using MenuDispatch = std::function<void(const std::string& menuChoice)>;
[[noreturn]] void runMainMenu(ScreenContext& context, const MenuDispatch& dispatch);

}  // namespace lodewise
