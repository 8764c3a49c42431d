/*
 * Turns typed text into trucks and numbers for the commands that use the log, and formats what
 * they print. Input that is refused leaves as a CommandError, which runCommandLine prints and
 * turns into an exit status. The functions keep no state between calls.
 */
#include "cli/log_support.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cli/command_support.h"
#include "cli/number_format.h"
#include "fleet/plan_against_actual.h"
#include "store/truck_index.h"

namespace lodewise::command {

std::string logKeyOf(const TruckRecord& record) { return actualsTruckName(record); }

// Both sides pass through TruckIndex::keyOf, so they are compared in one form. The first match in
// stored order wins, and the pointer is good only while the vector stays unchanged.
const StoredTruck* findTruckByNumber(const std::vector<StoredTruck>& trucks, std::string_view typed) {
  const std::string key = TruckIndex::keyOf(numberAsStored(std::string(typed)));
  if (key.empty()) return nullptr;
  for (const StoredTruck& truck : trucks)
    if (TruckIndex::keyOf(truck.record.truckNumber) == key) return &truck;
  return nullptr;
}

double optionNumber(const Invocation& invocation, std::string_view option) {
  const std::string text = invocation.value(option);
  if (!invocation.has(option)) throw CommandError(std::string(option) + " is needed", status::misuse);
  const std::optional<float> value = readPlainNumber(text);
  if (!value) throw CommandError(std::string(option) + " " + text + ": not a number", status::misuse);
  return *value;
}

// A value that rounds to zero loses its minus: -0.004 with two decimals prints as "-0.00" and
// becomes "0.00", while "-0.50" keeps its sign because of the 5.
std::string fixedText(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string result = text;
  if (result.starts_with("-") && result.find_first_not_of("-0.") == std::string::npos) result.erase(0, 1);
  return result;
}

std::string alignedTable(const std::vector<std::vector<std::string>>& rows) {
  std::vector<std::size_t> widths;
  auto width = [](const std::string& text) {
    // UTF-8: one column per character.
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
      return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
  };
  for (const auto& row : rows) {
    // Rows may differ in length; a short row just has no cells in the later columns.
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    for (std::size_t i = 0; i < row.size(); ++i) widths[i] = std::max(widths[i], width(row[i]));
  }
  std::string out;
  for (const auto& row : rows) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
      const std::string pad(widths[i] - width(row[i]), ' ');
      if (i > 0) line += "  ";
      // With rows {"12", "5"} and {"7", "130"} the widths are 2 and 3, giving "12    5" and "7
      // 130".
      line += i == 0 ? row[i] + pad : pad + row[i];
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::unique_ptr<ActualsLog> openActualsLog(const CommandContext& context, ActualsLog::Use use) {
  try {
    return std::make_unique<ActualsLog>(context.folder, use);
  } catch (const ActualsError& error) {
    throw CommandError(error.what());
  }
}

}  // namespace lodewise::command
