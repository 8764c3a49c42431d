#pragma once
// Runs the function chosen on the main menu and puts the menu box back.

#include <string>

#include "tui/session.h"

namespace lodewise {

void dispatchChoice(Session& session, const std::string& menuChoice);

}  // namespace lodewise
