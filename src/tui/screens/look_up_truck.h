#pragma once
// Main-menu choice 2: find a stored truck by its number, show its figures
// and analysis, and act on it with the function keys: F6 change a figure,
// F7 print, F8 save and look up another, F9 leave without saving, F10 save
// and leave.

#include <string>
#include <string_view>

#include "tui/screen_context.h"

namespace lodewise {

inline constexpr std::string_view kLookUpPrompt = "Enter a truck number or F10 to quit:";
inline constexpr std::string_view kTruckNotFound = "┤Truck not found enter another number├";
// A stored truck that the look-up cannot show, and why: its annual figures
// are worked out from its miles per week, which must be above 0. As long as
// the not-found message, so the blanks of the next prompt wipe it too.
inline constexpr std::string_view kNoMilesPerWeek = "┤Miles per week is 0: cannot be shown├";
inline constexpr std::string_view kBadMilesPerWeek = "┤Bad miles per week: cannot be shown├";
inline constexpr std::string_view kPressF6 = "Press F6 to change a field";

// The look-up prompt on the empty form, until F10 there or F9/F10 on a
// truck's screen, which works on a copy of the found record until it is saved.
void lookUpTruck(ScreenContext& context);

// One found truck, record `recordNumber` of the truck file, shown under the
// number as typed. Returns after F8 (saved, empty form drawn), F9 or F10;
// for the last two `lookUpAnswer` becomes the F10 answer, which ends the
// look-up.
void showTruck(ScreenContext& context, std::string& lookUpAnswer, TruckRecord& record, int recordNumber);

// Writes the record back at its own record number and reopens the file.
// A write that fails leaves the file as it was, shows a message that names
// the error and gives false.
bool saveTruckInPlace(ScreenContext& context, const TruckRecord& record, int recordNumber);

}  // namespace lodewise
