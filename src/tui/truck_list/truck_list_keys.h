#pragma once
// F2 at a truck-number prompt: the truck list, whose chosen truck is the
// answer as if its number had been typed. Any other function or cursor key,
// which such a prompt ignores, shows where the list is, until the next key.

#include <functional>
#include <string_view>

#include "tui/answer/answer_editor.h"
#include "fleet/truck_list.h"
#include "tui/screen_context.h"

namespace lodewise {

// At the message position inside the rule of row 4, which the answer field
// repaints at the next key.
inline constexpr std::string_view kTruckListHint = "┤F2 shows a list of the stored trucks├";

// The keys for a truck-number prompt. The marks are read each time the list
// opens, so a truck marked a moment ago shows its sign.
PromptKeys truckListKeys(ScreenContext& context, std::function<DeletionMarks()> readMarks);

}  // namespace lodewise
