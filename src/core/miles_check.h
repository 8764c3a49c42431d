#pragma once
// The rule that ties the three miles figures together: loaded plus empty
// miles, rounded to a whole number (halves to even), make miles per week.

#include <string_view>

#include "core/figure_table.h"
#include "core/truck_record.h"

namespace lodewise {

inline constexpr std::string_view kMilesDoNotAgree =
    "Loaded and empty miles do not equal miles per week (press any key)";
// When miles per week has a fraction no whole sum can equal it: the message
// names that cause, and miles per week is asked again.
inline constexpr std::string_view kMilesHaveAFraction =
    "Miles per week has a fraction: enter whole miles (press any key)";

// The message for miles that do not agree.
std::string_view milesMessage(const TruckRecord& record);

// Whether the miles can still be made to agree when only the prompts that a
// dialogue repeats are asked again, miles per week staying as it is: empty
// and loaded miles (`emptyAskedToo`), or loaded miles alone. Miles per week
// with a fraction never agree with a whole sum.
bool milesCanAgree(const TruckRecord& record, bool emptyAskedToo);

}  // namespace lodewise
