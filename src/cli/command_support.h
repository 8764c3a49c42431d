#pragma once
// What several commands share: the stored trucks with their figures, a
// truck found by its number, --target, and writing the finished output.

#include <optional>
#include <string>
#include <vector>

#include "cli/command_context.h"
#include "cli/json.h"
#include "fleet/stored_fleet.h"
#include "core/truck_figures.h"

namespace lodewise::command {

struct TruckRow {
  StoredTruck stored;
  TruckFigures figures;
};

// The stored trucks, each with its figures.
std::vector<TruckRow> truckRows(const std::vector<StoredTruck>& trucks, std::optional<float> targetNet);

// --target as a number; a misuse when it is not one.
std::optional<float> targetNet(const Invocation& invocation);

// A truck number as the user types and reads it (UTF-8) and as it is
// stored (code page 437).
std::string numberForDisplay(const std::string& stored);
std::string numberAsStored(const std::string& typed);

// The first truck (in record order) whose number is `typed` as stored:
// trailing blanks do not count. A failure naming the number when none is.
const StoredTruck& findStoredTruck(const std::vector<StoredTruck>& trucks, const std::string& typed);

// A figure's cell in CSV (empty when it cannot be computed) and in JSON (null).
std::string csvCell(const ComputedFigure& figure);
Json jsonValue(const ComputedFigure& figure);
Json jsonValue(float value);

// The finished output to standard output, or with -o FILE to the file, in
// one all-or-nothing write ("-" is standard output too).
void deliver(CommandContext& context, const std::string& text);

}  // namespace lodewise::command
