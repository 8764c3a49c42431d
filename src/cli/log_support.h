#pragma once
// What the commands of the log of loads and fuel share: the name a truck
// has in the log, the log opened for a command, numbers of the log read
// and written, and a plain aligned table.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_context.h"
#include "fleet/stored_fleet.h"
#include "store/actuals_log.h"

namespace lodewise::command {

// A truck's name in the log: its number as the index knows it (trailing
// blanks dropped), in UTF-8.
std::string logKeyOf(const TruckRecord& record);

// The stored truck a typed or imported number names, or nullptr.
const StoredTruck* findTruckByNumber(const std::vector<StoredTruck>& trucks, std::string_view typed);

// A number of an option (--gallons 120.5); a misuse when it is no number.
double optionNumber(const Invocation& invocation, std::string_view option);

// A number with a fixed count of decimals, as the tables show it.
std::string fixedText(double value, int decimals);

// Columns aligned, the first to the left and the rest to the right.
std::string alignedTable(const std::vector<std::vector<std::string>>& rows);

// The log for a command, its failures as the command's.
std::unique_ptr<ActualsLog> openActualsLog(const CommandContext& context, ActualsLog::Use use);

}  // namespace lodewise::command
