// lodewise fleet: a row per truck with its figures, then the fleet's
// totals; with --set, every truck worked out again with figures replaced,
// and its change in net. Nothing is saved.
#include <algorithm>
#include <cmath>

#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/figure_columns.h"
#include "cli/fleet_table.h"
#include "cli/number_format.h"
#include "cli/streamed_json.h"
#include "cli/truck_json.h"
#include "store/truck_index.h"

namespace lodewise::command {

namespace {

struct Replacement {
  const FigureColumn* column;
  float value;
  std::string text;  // FIELD=VALUE as given
};

std::vector<Replacement> replacements(const Invocation& invocation) {
  std::vector<Replacement> list;
  for (const std::string& assignment : invocation.values("--set")) {
    const auto equals = assignment.find('=');
    const std::string name = assignment.substr(0, equals);
    const FigureColumn* column = findFigureColumn(name);
    if (equals == std::string::npos || column == nullptr)
      throw CommandError("--set " + assignment + ": no figure named '" + name +
                             "'; the figures are the export's columns from miles_per_week to pounds_per_week",
                         status::misuse);
    const FigureReading reading = readFigureText(*column->entry, assignment.substr(equals + 1));
    if (!reading.value) throw CommandError("--set " + assignment + ": " + reading.reason, status::misuse);
    list.push_back({column, *reading.value, assignment});
  }
  return list;
}

ComputedFigure difference(const ComputedFigure& after, const ComputedFigure& before) {
  if (!after.computable()) return after;
  if (!before.computable()) return before;
  return ComputedFigure::of(static_cast<float>(static_cast<double>(after.value()) - before.value()));
}

ComputedFigure sumOfChanges(const std::vector<FleetRow>& rows) {
  double total = 0;
  for (const FleetRow& row : rows) {
    if (!row.netChange.computable())
      return ComputedFigure::notComputable("truck " + numberForDisplay(row.stored.record.truckNumber) + ": " +
                                           row.netChange.reason());
    total += row.netChange.value();
  }
  return ComputedFigure::of(static_cast<float>(total));
}

// The figure a --sort key orders by.
const ComputedFigure& sortFigure(const TruckFigures& figures, const std::string& key) {
  if (key == "net") return figures.netPreTaxEarnings;
  if (key == "margin") return figures.marginPercent;
  if (key == "cost-per-mile") return figures.averageCostPerMile;
  return figures.breakEvenPayPerLoadedMile;
}

// Ascending; trucks whose figure cannot be computed last; ties in record
// order. Each truck's key is worked out once, and only the key is kept.
void sortRows(std::vector<FleetRow>& rows, const std::string& key, std::optional<float> target) {
  struct Keyed {
    std::string number;          // for "number"
    std::optional<float> value;  // for the others; none: not computable
    std::size_t at;
  };
  std::vector<Keyed> keys;
  keys.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    Keyed keyed{{}, {}, i};
    if (key == "number") {
      keyed.number = TruckIndex::keyOf(rows[i].stored.record.truckNumber);
    } else {
      const TruckFigures figures = computeTruckFigures(rows[i].stored.record, target);
      const ComputedFigure& figure = sortFigure(figures, key);
      if (figure.computable()) keyed.value = figure.value();
    }
    keys.push_back(std::move(keyed));
  }
  if (key == "number") {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.number < b.number; });
  } else {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
      if (!a.value || !b.value) return a.value.has_value() && !b.value.has_value();
      return *a.value < *b.value;
    });
  }
  std::vector<FleetRow> sorted;
  sorted.reserve(rows.size());
  for (const Keyed& keyed : keys) sorted.push_back(std::move(rows[keyed.at]));
  rows = std::move(sorted);
}

TruckRow rowFigures(const FleetRow& row, std::optional<float> target) {
  return {row.stored, computeTruckFigures(row.stored.record, target)};
}

void writeFleetCsv(CommandOutput& output, const std::vector<FleetRow>& rows, std::optional<float> target,
                   const FleetTotals& fleet, bool withChange, const ComputedFigure& totalChange) {
  std::vector<std::string> header{"row", std::string(kTruckNumberColumn), std::string(kMarkedColumn)};
  for (const ComputedColumn& column : computedColumns()) header.emplace_back(column.name);
  if (withChange) header.emplace_back("net_change");
  output.write(csvRecord(header));
  for (const FleetRow& row : rows) {
    const TruckFigures figures = computeTruckFigures(row.stored.record, target);
    std::vector<std::string> fields{"truck", numberForDisplay(row.stored.record.truckNumber),
                                    row.stored.markedForDeletion ? "true" : "false"};
    for (const ComputedColumn& column : computedColumns()) fields.push_back(csvCell(figures.*column.member));
    if (withChange) fields.push_back(csvCell(row.netChange));
    output.write(csvRecord(fields));
  }
  // The fleet's line: its sums in the columns they sum, the others empty.
  std::vector<std::string> fields{"fleet", "", ""};
  for (const ComputedColumn& column : computedColumns()) {
    const std::string_view name = column.name;
    if (name == "total_revenue") fields.push_back(csvCell(fleet.totalRevenue));
    else if (name == "total_expenses") fields.push_back(csvCell(fleet.totalExpenses));
    else if (name == "net_pre_tax_earnings") fields.push_back(csvCell(fleet.netPreTaxEarnings));
    else if (name == "average_cost_per_mile") fields.push_back(csvCell(fleet.costPerMile));
    else fields.emplace_back();
  }
  if (withChange) fields.push_back(csvCell(totalChange));
  output.write(csvRecord(fields));
}

void writeFleetJson(CommandOutput& output, const std::vector<FleetRow>& rows, std::optional<float> target,
                    const FleetTotals& fleet, const std::vector<Replacement>& set, const ComputedFigure& totalChange) {
  Json totals{{"trucks", fleet.trucks},
              {"total_revenue", jsonValue(fleet.totalRevenue)},
              {"total_expenses", jsonValue(fleet.totalExpenses)},
              {"net_pre_tax_earnings", jsonValue(fleet.netPreTaxEarnings)},
              {"cost_per_mile", jsonValue(fleet.costPerMile)}};
  Json document = Json::object();
  if (!set.empty()) {
    Json replaced = Json::object();
    for (const Replacement& r : set) replaced[std::string(r.column->name)] = r.value;
    document["set"] = replaced;
    totals["net_change"] = jsonValue(totalChange);
  }
  document["trucks"] = nullptr;  // its place: the trucks are written one by one
  document["fleet"] = totals;
  StreamedJsonArray trucks(output, std::move(document), "trucks");
  for (const FleetRow& row : rows) {
    Json truck = truckJson(rowFigures(row, target));
    if (!set.empty()) truck["net_change"] = jsonValue(row.netChange);
    trucks.add(truck);
  }
  trucks.finish();
}

}  // namespace

int runFleet(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const std::optional<float> target = targetNet(invocation);
  const std::vector<Replacement> set = replacements(invocation);

  // Only the stored trucks are kept (and with --set each one's change in
  // net): the figures are worked out again where they are needed, so a file
  // of the most trucks lodewise reads costs little memory.
  std::vector<FleetRow> rows;
  for (StoredTruck& stored : StoredFleet(context.folder).readTrucks()) {
    FleetRow row{std::move(stored), {}};
    if (!set.empty()) {
      const TruckFigures before = computeTruckFigures(row.stored.record, target);
      for (const Replacement& r : set) row.stored.record.*r.column->entry->field = r.value;
      const TruckFigures after = computeTruckFigures(row.stored.record, target);
      row.netChange = difference(after.netPreTaxEarnings, before.netPreTaxEarnings);
    }
    rows.push_back(std::move(row));
  }
  sortRows(rows, invocation.value("--sort"), target);

  FleetTotalsSum sum;
  for (const FleetRow& row : rows) sum.add(computeTruckFigures(row.stored.record, target));
  const FleetTotals fleet = sum.totals();
  const ComputedFigure totalChange = sumOfChanges(rows);

  const std::string format = invocation.value("--format");
  CommandOutput output(context);
  if (format == "csv") {
    writeFleetCsv(output, rows, target, fleet, !set.empty(), totalChange);
  } else if (format == "json") {
    writeFleetJson(output, rows, target, fleet, set, totalChange);
  } else {
    FleetTableOptions options;
    options.terminal = context.terminal;
    options.target = target;
    for (const Replacement& r : set) options.replacements.push_back(r.text);
    output.write(fleetTable(rows, fleet, totalChange, options));
  }
  output.finish();
  return status::success;
}

}  // namespace lodewise::command
