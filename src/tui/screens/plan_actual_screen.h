#pragma once
// "Plan against actual": over a looked-up truck's screen, the truck's plan
// (its figures as they stand, unsaved changes too) beside what actuals.db
// says it ran in the 13 weeks up to today, and the difference. Any key
// gives back the truck's screen exactly as it was.

#include "core/truck_record.h"
#include "tui/screen_context.h"

namespace lodewise {

void showPlanAgainstActual(ScreenContext& context, const TruckRecord& record);

}  // namespace lodewise
