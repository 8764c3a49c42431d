#pragma once
// F6 on a found truck's screen: the user types the highlighted change code
// of one figure and its new value. Miles per week, loaded miles and empty
// miles must agree (loaded plus empty, rounded to whole, make miles per
// week), so changing them runs a small dialogue that enforces it.
//
// Only the record in memory changes; the caller saves it (F8, F10) or
// drops it (F9), and recomputes the totals when this returns.

#include <string_view>

#include "data/session.h"
#include "data/truck_record.h"

namespace lodewise {

inline constexpr std::string_view kChangePrompt = "Type the hilighted leter of the field to change:";
inline constexpr std::string_view kMilesDisagree =
    "Loaded and empty miles do not equal miles per week (press any key)";

// Asks for a change code and, when it names a figure (the whole answer, in
// any letter case), for that figure's new value.
void changeField(Session& session, TruckRecord& record);

// Loaded plus empty miles, rounded to whole (halves to even), equal miles
// per week.
bool milesAgree(const TruckRecord& record);

// Whether the miles can still be made to agree when only the prompts that
// the dialogue repeats are asked again, miles per week staying as it is:
// empty and loaded miles (`emptyAskedToo`), or loaded miles alone.
bool milesCanAgree(const TruckRecord& record, bool emptyAskedToo);

// A message at the message position (row 4, column 7) in the option-bar
// colours; waits for one key, then puts the border line back under it.
void showFormMessage(Session& session, std::string_view message);

}  // namespace lodewise
