// lodewise fleet: a row per truck with its figures, then the fleet's
// totals; with --set, every truck worked out again with figures replaced,
// and its change in net. Nothing is saved.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>

#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/figure_columns.h"
#include "cli/fleet_table.h"
#include "cli/number_format.h"
#include "cli/streamed_json.h"
#include "cli/truck_json.h"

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

// A record with --set's figures in it.
TruckRecord replaced(TruckRecord record, const std::vector<Replacement>& set) {
  for (const Replacement& r : set) record.*r.column->entry->field = r.value;
  return record;
}

// A stored truck as the fleet lists it, with its figures: with --set, its
// figures replaced and its change in net.
struct ListedTruck {
  FleetRow row;
  TruckFigures figures;
};

ListedTruck listedTruck(const StoredTruck& stored, const std::vector<Replacement>& set,
                        std::optional<float> target) {
  if (set.empty()) return {FleetRow{stored, {}}, computeTruckFigures(stored.record, target)};
  const TruckFigures before = computeTruckFigures(stored.record, target);
  FleetRow row{stored, {}};
  row.stored.record = replaced(stored.record, set);
  TruckFigures after = computeTruckFigures(row.stored.record, target);
  row.netChange = difference(after.netPreTaxEarnings, before.netPreTaxEarnings);
  return {row, after};
}

// The fleet's sums, taken a row at a time in the order of the listing: the
// totals, and the sum of the changes in net, which is not computable from
// the first truck whose change is not.
class FleetSums {
 public:
  void add(const FleetRow& row, const TruckFigures& figures) {
    totals_.add(figures);
    if (changeFailure_) return;
    if (!row.netChange.computable()) {
      changeFailure_ = "truck " + numberForDisplay(row.stored.record.truckNumber) + ": " + row.netChange.reason();
      return;
    }
    change_ += row.netChange.value();
  }
  FleetTotals totals() const { return totals_.totals(); }
  ComputedFigure totalChange() const {
    return changeFailure_ ? ComputedFigure::notComputable(*changeFailure_)
                          : ComputedFigure::of(static_cast<float>(change_));
  }

 private:
  FleetTotalsSum totals_;
  double change_ = 0;
  std::optional<std::string> changeFailure_;
};

// The figure a --sort key orders by.
const ComputedFigure& sortFigure(const TruckFigures& figures, const std::string& key) {
  if (key == "net") return figures.netPreTaxEarnings;
  if (key == "margin") return figures.marginPercent;
  if (key == "cost-per-mile") return figures.averageCostPerMile;
  return figures.breakEvenPayPerLoadedMile;
}

// The record numbers in the order of the listing. Ascending; trucks whose
// figure cannot be computed last; ties in record order. Only a key and the
// record number of each truck are kept: a number is compared as it is
// stored, and a figure is worked out once.
std::vector<int> listingOrder(StoredTruckReader& trucks, const std::string& key, const std::vector<Replacement>& set,
                              std::optional<float> target) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(trucks.count()));
  if (key == "number") {
    struct Keyed {
      std::array<char, TruckRecord::kNumberLength> number;
      std::uint8_t length;
      int recordNumber;
      std::string_view view() const { return {number.data(), length}; }
    };
    std::vector<Keyed> keys;
    keys.reserve(static_cast<std::size_t>(trucks.count()));
    trucks.eachNumber([&](int recordNumber, std::string_view number) {
      Keyed keyed{{}, static_cast<std::uint8_t>(number.size()), recordNumber};
      std::copy(number.begin(), number.end(), keyed.number.begin());
      keys.push_back(keyed);
    });
    // string_view compares through char_traits<char>: by unsigned character
    // code, a key that is the start of another first.
    std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) { return a.view() < b.view(); });
    for (const Keyed& keyed : keys) order.push_back(keyed.recordNumber);
    return order;
  }
  struct Keyed {
    std::optional<float> value;  // none: not computable
    int recordNumber;
  };
  std::vector<Keyed> keys;
  keys.reserve(static_cast<std::size_t>(trucks.count()));
  trucks.eachTruck([&](const StoredTruck& stored) {
    const TruckFigures figures = computeTruckFigures(replaced(stored.record, set), target);
    const ComputedFigure& figure = sortFigure(figures, key);
    keys.push_back({figure.computable() ? std::optional<float>(figure.value()) : std::nullopt, stored.recordNumber});
  });
  std::stable_sort(keys.begin(), keys.end(), [](const Keyed& a, const Keyed& b) {
    if (!a.value || !b.value) return a.value.has_value() && !b.value.has_value();
    return *a.value < *b.value;
  });
  for (const Keyed& keyed : keys) order.push_back(keyed.recordNumber);
  return order;
}

// Each row of the listing in its order, with its figures.
using EachRow = std::function<void(const std::function<void(const FleetRow&, const TruckFigures&)>&)>;

void writeFleetCsv(CommandOutput& output, const EachRow& eachRow, bool withChange) {
  std::vector<std::string> header{"row", std::string(kTruckNumberColumn), std::string(kMarkedColumn)};
  for (const ComputedColumn& column : computedColumns()) header.emplace_back(column.name);
  if (withChange) header.emplace_back("net_change");
  output.write(csvRecord(header));
  FleetSums sums;
  std::vector<std::string> fields;
  eachRow([&](const FleetRow& row, const TruckFigures& figures) {
    fields = {"truck", numberForDisplay(row.stored.record.truckNumber), row.stored.markedForDeletion ? "true" : "false"};
    for (const ComputedColumn& column : computedColumns()) fields.push_back(csvCell(figures.*column.member));
    if (withChange) fields.push_back(csvCell(row.netChange));
    output.write(csvRecord(fields));
    sums.add(row, figures);
  });
  const FleetTotals fleet = sums.totals();
  // The fleet's line: its sums in the columns they sum, the others empty.
  fields = {"fleet", "", ""};
  for (const ComputedColumn& column : computedColumns()) {
    const std::string_view name = column.name;
    if (name == "total_revenue") fields.push_back(csvCell(fleet.totalRevenue));
    else if (name == "total_expenses") fields.push_back(csvCell(fleet.totalExpenses));
    else if (name == "net_pre_tax_earnings") fields.push_back(csvCell(fleet.netPreTaxEarnings));
    else if (name == "average_cost_per_mile") fields.push_back(csvCell(fleet.costPerMile));
    else fields.emplace_back();
  }
  if (withChange) fields.push_back(csvCell(sums.totalChange()));
  output.write(csvRecord(fields));
}

// The whole document but for its trucks, which are written one by one in
// the place of "trucks".
Json fleetDocument(const FleetSums& sums, const std::vector<Replacement>& set) {
  const FleetTotals fleet = sums.totals();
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
    totals["net_change"] = jsonValue(sums.totalChange());
  }
  document["trucks"] = nullptr;
  document["fleet"] = totals;
  return document;
}

void writeFleetJson(CommandOutput& output, const EachRow& eachRow, const std::vector<Replacement>& set) {
  // The sums come after the trucks: they are known once the trucks are written.
  FleetSums sums;
  StreamedJsonArray trucks(output, fleetDocument(sums, set), "trucks");
  eachRow([&](const FleetRow& row, const TruckFigures& figures) {
    Json truck = truckJson({row.stored, figures});
    if (!set.empty()) truck["net_change"] = jsonValue(row.netChange);
    trucks.add(truck);
    sums.add(row, figures);
  });
  trucks.finish(fleetDocument(sums, set));
}

void writeFleetTable(CommandOutput& output, const EachRow& eachRow, FleetTableOptions options) {
  FleetTable table(std::move(options));
  FleetSums sums;
  eachRow([&](const FleetRow& row, const TruckFigures& figures) {
    table.measure(row, figures);
    sums.add(row, figures);
  });
  output.write(table.top());
  eachRow([&](const FleetRow& row, const TruckFigures& figures) { output.write(table.line(row, figures)); });
  output.write(table.bottom(sums.totals(), sums.totalChange()));
}

}  // namespace

int runFleet(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const std::optional<float> target = targetNet(invocation);
  const std::vector<Replacement> set = replacements(invocation);

  // No row is kept: the order is worked out from a key per truck, and each
  // pass over the listing reads the trucks again in that order and works
  // out their figures, so a file of the most trucks lodewise reads costs
  // little memory.
  StoredTruckReader trucks = storedFleetOf(context).truckReader();
  const std::vector<int> order = listingOrder(trucks, invocation.value("--sort"), set, target);
  const EachRow eachRow = [&](const std::function<void(const FleetRow&, const TruckFigures&)>& take) {
    trucks.eachTruckAt(order, [&](const StoredTruck& stored) {
      const ListedTruck listed = listedTruck(stored, set, target);
      take(listed.row, listed.figures);
    });
  };

  const std::string format = invocation.value("--format");
  CommandOutput output(context);
  if (format == "csv") {
    writeFleetCsv(output, eachRow, !set.empty());
  } else if (format == "json") {
    writeFleetJson(output, eachRow, set);
  } else {
    FleetTableOptions options;
    options.terminal = context.terminal;
    options.target = target;
    for (const Replacement& r : set) options.replacements.push_back(r.text);
    writeFleetTable(output, eachRow, std::move(options));
  }
  output.finish();
  return status::success;
}

}  // namespace lodewise::command
