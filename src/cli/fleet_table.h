#pragma once
// The fleet as a table for people: aligned columns fitted to the terminal's
// width (the least needed ones left out first), losses in red, and a bar
// per truck that draws its net earnings to scale.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.h"
#include "cli/command_support.h"

namespace lodewise::command {

struct FleetRow {
  StoredTruck stored;        // with --set, its figures replaced
  ComputedFigure netChange;  // with --set: the change in net
};

struct FleetTableOptions {
  OutputTerminal terminal;
  std::optional<float> target;
  std::vector<std::string> replacements;  // FIELD=VALUE of each --set
};

// Each truck's figures are worked out as its line is made (with the
// target of the options), so the rows need not hold them.
std::string fleetTable(const std::vector<FleetRow>& rows, const FleetTotals& fleet, const ComputedFigure& totalChange,
                       const FleetTableOptions& options);

}  // namespace lodewise::command
