// lodewise export: every truck's 26 figures and its computed figures, as
// CSV or JSON, in record order. Each truck is read, worked out and written
// in turn, so a file of any number of trucks costs little memory.
#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/figure_columns.h"
#include "cli/number_format.h"
#include "cli/streamed_json.h"
#include "cli/truck_json.h"

namespace lodewise::command {

namespace {

std::vector<std::string> header() {
  std::vector<std::string> names{std::string(kTruckNumberColumn)};
  for (const FigureColumn& column : figureColumns()) names.emplace_back(column.name);
  for (const ComputedColumn& column : computedColumns()) names.emplace_back(column.name);
  names.emplace_back(kMarkedColumn);
  return names;
}

std::vector<std::string> cells(const TruckRow& row) {
  std::vector<std::string> fields{numberForDisplay(row.stored.record.truckNumber)};
  for (const FigureColumn& column : figureColumns()) fields.push_back(exactNumber(row.stored.record.*column.entry->field));
  for (const ComputedColumn& column : computedColumns()) fields.push_back(csvCell(row.figures.*column.member));
  fields.emplace_back(row.stored.markedForDeletion ? "true" : "false");
  return fields;
}

}  // namespace

int runExport(CommandContext& context) {
  const std::optional<float> target = targetNet(context.invocation);
  StoredTruckReader trucks = storedFleetOf(context).truckReader();
  CommandOutput output(context);
  if (context.invocation.value("--format") == "json") {
    StreamedJsonArray array(output, Json{{"trucks", nullptr}}, "trucks");
    trucks.eachTruck([&](const StoredTruck& truck) {
      array.add(truckJson({truck, computeTruckFigures(truck.record, target)}));
    });
    array.finish();
  } else {
    output.write(csvRecord(header()));
    trucks.eachTruck([&](const StoredTruck& truck) {
      output.write(csvRecord(cells({truck, computeTruckFigures(truck.record, target)})));
    });
  }
  output.finish();
  return status::success;
}

}  // namespace lodewise::command
