#pragma once
// Main-menu choice 1: the user types a new truck number and its 26 figures on
// the analysis form, sees the computed analysis, and then prints it (F7),
// saves it and adds another (F8), leaves without saving (F9) or saves and
// leaves (F10). A saved truck is appended to the truck file and entered in
// the index at once.

#include <string_view>

#include "tui/screen_context.h"

namespace lodewise {

inline constexpr std::string_view kTruckNumberPrompt = "Enter a truck number or F10 to quit:";
inline constexpr std::string_view kNoTruckNumber = "You did not enter a truck number";
inline constexpr std::string_view kTruckFound = "┤Truck found enter another number├";
inline constexpr std::string_view kSelectChoice = "Select a choice from below";
inline constexpr std::string_view kLeaveWithoutSaving = "Leave without saving this truck (y/n)";

// Returns to the dispatcher, which draws the main menu again: after F10 at
// the truck-number prompt, F9 at a figure prompt answered with y, F9 or F10
// on a finished analysis, or the notice that the truck file is full. The
// truck file never grows past the index's capacity through here: the test is
// made before every truck.
void enterNewTruck(ScreenContext& context);

}  // namespace lodewise
