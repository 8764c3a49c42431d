#pragma once
// F7 on the analysis form: the printed report of the truck in memory, with
// the message on the prompt line while it prints and the handling of
// printer errors.

#include <string_view>

#include "tui/screen_context.h"
#include "core/truck_record.h"

namespace lodewise {

// Shows "Printing please wait" on row 2, computes the totals (storing the
// record's annualFuelCost, in memory only) and prints the 66 report lines
// to the context's printer as one report.
//
// A printer that is not ready (24), off line (25) or out of paper (27) shows
// its message; a key prints the line again from its first item (what was
// already printed stays on the paper), with "Printing please wait" shown
// while it does, Escape gives the report up. Only a key pressed at the
// message answers it: keys typed while printing are dropped. Any
// other error, a failing computation included, is named in a message and
// ends the report. Either way the function returns with "Printing please
// wait" on the prompt line; the caller redraws its own prompt. An error
// raised while a message is shown is not handled here.
void printAnalysisReport(ScreenContext& context, TruckRecord& record);

// Shows a message on row 2, centred, in the option-bar colours, drops the
// keys typed before it appeared, waits for one key and puts "Printing please
// wait" back. Returns the key's byte (0 for an extended key, whose scan code
// is left pending; printAnalysisReport forgets it when the report ends).
char showPrinterMessage(ScreenContext& context, std::string_view message);

// The message that names an error which ends a report.
std::string printingFailedMessage(int errorNumber);

}  // namespace lodewise
