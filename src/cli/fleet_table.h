#pragma once
// The fleet as a table for people: aligned columns fitted to the terminal's
// width (the least needed ones left out first), losses in red, and a bar
// per truck that draws its net earnings to scale.

#include <memory>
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

// The table made a row at a time, so that no more than a line is held
// however many trucks there are: every row is measured first, in the order
// of the table, to fit the columns and the bars to them all; then the top,
// each row's line in the same order and the bottom are written. A row comes
// with its figures, worked out with the target of the options.
class FleetTable {
 public:
  explicit FleetTable(FleetTableOptions options);
  FleetTable(const FleetTable&) = delete;
  FleetTable& operator=(const FleetTable&) = delete;
  ~FleetTable();

  void measure(const FleetRow& row, const TruckFigures& figures);
  // The lines above the first row; the columns are fitted here, once.
  std::string top();
  std::string line(const FleetRow& row, const TruckFigures& figures) const;
  std::string bottom(const FleetTotals& fleet, const ComputedFigure& totalChange) const;

 private:
  struct Layout;
  FleetTableOptions options_;
  std::unique_ptr<Layout> layout_;
};

}  // namespace lodewise::command
