#pragma once
// F6 on a found truck's screen: the user types the highlighted change code
// of one figure and its new value. Miles per week, loaded miles and empty
// miles must agree (loaded plus empty, rounded to whole, make miles per
// week), so changing them runs a small dialogue that enforces it.
//
// Only the record in memory changes; the caller saves it (F8, F10) or
// drops it (F9), and recomputes the totals when this returns.

#include <string_view>

#include "tui/screen_context.h"
#include "core/truck_record.h"

namespace lodewise {

inline constexpr std::string_view kChangePrompt = "Type the hilighted leter of the field to change:";

// Asks for a change code and, when it names a figure (the whole answer, in
// any letter case), for that figure's new value. F9 at any of its prompts
// gives the change up: every figure keeps the value it had.
void changeField(ScreenContext& context, TruckRecord& record);

}  // namespace lodewise
