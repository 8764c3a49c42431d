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
      return ComputedFigure::notComputable("truck " + numberForDisplay(row.truck.stored.record.truckNumber) + ": " +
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

// Ascending; trucks whose figure cannot be computed last; ties in record order.
void sortRows(std::vector<FleetRow>& rows, const std::string& key) {
  if (key == "number") {
    std::stable_sort(rows.begin(), rows.end(), [](const FleetRow& a, const FleetRow& b) {
      return TruckIndex::keyOf(a.truck.stored.record.truckNumber) < TruckIndex::keyOf(b.truck.stored.record.truckNumber);
    });
    return;
  }
  std::stable_sort(rows.begin(), rows.end(), [&](const FleetRow& a, const FleetRow& b) {
    const ComputedFigure& x = sortFigure(a.truck.figures, key);
    const ComputedFigure& y = sortFigure(b.truck.figures, key);
    if (!x.computable() || !y.computable()) return x.computable() && !y.computable();
    return x.value() < y.value();
  });
}

std::string fleetCsv(const std::vector<FleetRow>& rows, const FleetTotals& fleet, bool withChange,
                     const ComputedFigure& totalChange) {
  std::vector<std::string> header{"row", std::string(kTruckNumberColumn), std::string(kMarkedColumn)};
  for (const ComputedColumn& column : computedColumns()) header.emplace_back(column.name);
  if (withChange) header.emplace_back("net_change");
  std::string text = csvRecord(header);
  for (const FleetRow& row : rows) {
    std::vector<std::string> fields{"truck", numberForDisplay(row.truck.stored.record.truckNumber),
                                    row.truck.stored.markedForDeletion ? "true" : "false"};
    for (const ComputedColumn& column : computedColumns()) fields.push_back(csvCell(row.truck.figures.*column.member));
    if (withChange) fields.push_back(csvCell(row.netChange));
    text += csvRecord(fields);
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
  return text + csvRecord(fields);
}

std::string fleetJson(const std::vector<FleetRow>& rows, const FleetTotals& fleet, const std::vector<Replacement>& set,
                      const ComputedFigure& totalChange) {
  Json trucks = Json::array();
  for (const FleetRow& row : rows) {
    Json truck = truckJson(row.truck);
    if (!set.empty()) truck["net_change"] = jsonValue(row.netChange);
    trucks.push_back(truck);
  }
  Json totals{{"trucks", fleet.trucks},
              {"total_revenue", jsonValue(fleet.totalRevenue)},
              {"total_expenses", jsonValue(fleet.totalExpenses)},
              {"net_pre_tax_earnings", jsonValue(fleet.netPreTaxEarnings)},
              {"cost_per_mile", jsonValue(fleet.costPerMile)}};
  Json result = Json::object();
  if (!set.empty()) {
    Json replaced = Json::object();
    for (const Replacement& r : set) replaced[std::string(r.column->name)] = r.value;
    result["set"] = replaced;
    totals["net_change"] = jsonValue(totalChange);
  }
  result["trucks"] = trucks;
  result["fleet"] = totals;
  return jsonText(result);
}

}  // namespace

int runFleet(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const std::optional<float> target = targetNet(invocation);
  const std::vector<Replacement> set = replacements(invocation);

  std::vector<FleetRow> rows;
  for (const StoredTruck& stored : StoredFleet(context.folder).readTrucks()) {
    FleetRow row{{stored, computeTruckFigures(stored.record, target)}, {}};
    if (!set.empty()) {
      TruckRecord changed = stored.record;
      for (const Replacement& r : set) changed.*r.column->entry->field = r.value;
      TruckFigures after = computeTruckFigures(changed, target);
      row.netChange = difference(after.netPreTaxEarnings, row.truck.figures.netPreTaxEarnings);
      row.truck.stored.record = changed;
      row.truck.figures = std::move(after);
    }
    rows.push_back(std::move(row));
  }
  sortRows(rows, invocation.value("--sort"));

  std::vector<TruckFigures> figures;
  for (const FleetRow& row : rows) figures.push_back(row.truck.figures);
  const FleetTotals fleet = computeFleetTotals(figures);
  const ComputedFigure totalChange = sumOfChanges(rows);

  const std::string format = invocation.value("--format");
  if (format == "csv") {
    deliver(context, fleetCsv(rows, fleet, !set.empty(), totalChange));
  } else if (format == "json") {
    deliver(context, fleetJson(rows, fleet, set, totalChange));
  } else {
    FleetTableOptions options;
    options.terminal = context.terminal;
    options.target = target;
    for (const Replacement& r : set) options.replacements.push_back(r.text);
    deliver(context, fleetTable(rows, fleet, totalChange, options));
  }
  return status::success;
}

}  // namespace lodewise::command
