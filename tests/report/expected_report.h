#pragma once
// The known truck of the printing tests and the paper its report must give:
// 69 printed lines in UTF-8, without their line ends. The frames of lines
// 26 and 38 are exactly 80 characters, so the printer's own line end after
// the 80th leaves an empty line; line 54 is 81, so its last "─" stands alone.

#include <string>
#include <vector>

#include "harness/worked_example.h"
#include "core/truck_record.h"

namespace lodewise::testing {

inline TruckRecord knownTruck() {
  TruckRecord r = workedExampleTruck("T-100");
  r.annualFuelCost = 0;  // printing computes it
  return r;
}

// Every blank counts: the figures end with their trailing blank.
inline const std::vector<std::string> kKnownTruckPaper = {
    " ",
    " ",
    " ",
    "    ╔═════════════════════════════════════════════════════════════════════╗",
    "    ║                      ZOL LODEWISE ANALYSIS 1.1                      ║",
    " ───╚╤═════════════════════════╤══════════════════════════════════════════╝────",
    "     │Truck Number:T-100       │",
    "     ├─────────────────────────┴───┐",
    "     │Mileage and variable expenses│",
    "     └─────────────────────────────┘",
    " ",
    " Miles per week: 2000                  Price per gallon: 1.25 ",
    " ",
    " Average fuel mileage: 5               Average fuel tax: 0 ",
    " ",
    " Maintenance expense per mile: .1      Tire expense per mile: .05 ",
    " ",
    " Workers compensation per mile: 0      Meal expense per week: 100 ",
    " ",
    " Co-driver pay per week: 0             Helper expense per week: 0 ",
    " ",
    " Lodging expense per week: 50          Miscelaneous expense per week: 10 ",
    " ",
    "    ┌─────────────────────────────────────┐",
    "    │Total variable expenses: 49920       │",
    "────┼───────────────┬─────────────────────┼─────────────────────────────────────",
    "",
    "    │Fixed expenses │",
    "    └───────────────┘",
    " ",
    " Tractor payment per month: 1000       Tractor insurance per month: 500 ",
    " ",
    " Annual base plates: 1200              Annual Hi-way use tax: 550 ",
    " ",
    " Monthly fixed miscelaneous expense: 100 ",
    " ",
    "    ┌────────────────────────────────────┐",
    "    │Total fixed expenses: 20950         │",
    "────┼────────┬───────────────────────────┴──────────────────────────────────────",
    "",
    "    │Revenues│",
    "    └────────┘",
    " ",
    " Stop charges per week: 20             Loaded miles per week: 1600 ",
    " ",
    " Empty miles per week: 400             Annual fuel surcharge: 3000 ",
    " ",
    " Handling charge per 100 pounds: .1    Accessorials charges per week: 0 ",
    " ",
    " Pay per loaded mile: 1.1              Pay per empty mile: .5 ",
    " ",
    " Pounds of freight handled per week: 40000 ",
    " ",
    "    ┌───────────────────────────┐",
    "    │Total revenue: 108040      │",
    "────┼──────┬────────────────────┴───────────────────────────────────────────────",
    "─",
    "    │Totals│",
    "    └──────┘",
    " ",
    " Total income: 108040                  Average cost per mile: .6814423 ",
    " ",
    " Average cost per month: 5905.833      Net pre tax earnings: 37170 ",
    " ",
    " ",
    " ",
    " ",
    " ",
    "                         lodewise - annual truck cost analysis",
};

// The paper as one text, each printed line ended by a line feed.
inline std::string knownTruckPaperText() {
  std::string text;
  for (const auto& line : kKnownTruckPaper) text += line + "\n";
  return text;
}

}  // namespace lodewise::testing
