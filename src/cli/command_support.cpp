#include "cli/command_support.h"

#include <cmath>

#include "cli/number_format.h"
#include "core/cp437.h"
#include "core/error.h"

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

const StoredTruck& findTruckNumbered(const std::vector<StoredTruck>& trucks, const std::string& typed) {
  if (const StoredTruck* truck = findStoredTruck(trucks, numberAsStored(typed))) return *truck;
  throw CommandError("no truck numbered '" + typed + "'");
}

std::string csvCell(const ComputedFigure& figure) { return figure.computable() ? exactNumber(figure.value()) : ""; }

Json jsonValue(float value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json jsonValue(const ComputedFigure& figure) { return figure.computable() ? jsonValue(figure.value()) : Json(nullptr); }

CommandOutput::CommandOutput(CommandContext& context) : context_(context) {
  const std::string path = context.invocation.value("--output");
  if (path.empty() || path == "-") return;
  path_ = path;
  try {
    file_ = std::make_unique<OutputFile>(path);
  } catch (const OutputFileError& error) {
    throw CommandError("cannot write " + path + ": " + error.what());
  }
}

CommandOutput::~CommandOutput() = default;

void CommandOutput::write(std::string_view piece) {
  if (!file_) {
    context_.out << piece;
    return;
  }
  try {
    file_->write(piece);
  } catch (const OutputFileError& error) {
    throw CommandError("cannot write " + path_ + ": " + error.what());
  }
}

void CommandOutput::finish() {
  if (!file_) return;
  try {
    file_->finish();
  } catch (const OutputFileError& error) {
    throw CommandError("cannot write " + path_ + ": " + error.what());
  }
}

void deliver(CommandContext& context, std::string_view text) {
  CommandOutput output(context);
  output.write(text);
  output.finish();
}

}  // namespace lodewise::command
