#include "cli/command_support.h"

#include <cmath>

#include "cli/number_format.h"
#include "core/cp437.h"
#include "core/error.h"
#include "store/file_system.h"
#include "store/posix_file_system.h"
#include "store/truck_index.h"

namespace lodewise::command {

std::vector<TruckRow> truckRows(const std::vector<StoredTruck>& trucks, std::optional<float> target) {
  std::vector<TruckRow> rows;
  rows.reserve(trucks.size());
  for (const StoredTruck& truck : trucks) rows.push_back({truck, computeTruckFigures(truck.record, target)});
  return rows;
}

std::optional<float> targetNet(const Invocation& invocation) {
  if (!invocation.has("--target")) return std::nullopt;
  const std::string text = invocation.value("--target");
  const std::optional<float> value = readPlainNumber(text);
  if (!value) throw CommandError("--target takes a number of dollars a year, not '" + text + "'", status::misuse);
  return value;
}

std::string numberForDisplay(const std::string& stored) { return cp437::toUtf8(stored); }
std::string numberAsStored(const std::string& typed) { return cp437::fromUtf8(typed); }

const StoredTruck& findStoredTruck(const std::vector<StoredTruck>& trucks, const std::string& typed) {
  const std::string key = TruckIndex::keyOf(numberAsStored(typed));
  for (const StoredTruck& truck : trucks)
    if (!key.empty() && TruckIndex::keyOf(truck.record.truckNumber) == key) return truck;
  throw CommandError("no truck numbered '" + typed + "'");
}

std::string csvCell(const ComputedFigure& figure) { return figure.computable() ? exactNumber(figure.value()) : ""; }

Json jsonValue(float value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json jsonValue(const ComputedFigure& figure) { return figure.computable() ? jsonValue(figure.value()) : Json(nullptr); }

void deliver(CommandContext& context, const std::string& text) {
  const std::string path = context.invocation.value("--output");
  if (path.empty() || path == "-") {
    context.out << text;
    return;
  }
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  try {
    PosixFileSystem files(folder);
    writeWholeFile(files, name, text);
  } catch (const ProgramError& error) {
    throw CommandError("cannot write " + path + ": " +
                       (error.detail().empty() ? std::string(errorText(error.number())) : error.detail()));
  }
}

}  // namespace lodewise::command
