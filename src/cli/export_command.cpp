// lodewise export: every truck's 26 figures and its computed figures, as
// CSV or JSON, in record order.
#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/figure_columns.h"
#include "cli/number_format.h"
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
  const std::vector<TruckRow> rows = truckRows(StoredFleet(context.folder).readTrucks(), target);
  std::string text;
  if (context.invocation.value("--format") == "json") {
    Json trucks = Json::array();
    for (const TruckRow& row : rows) trucks.push_back(truckJson(row));
    text = jsonText(Json{{"trucks", trucks}});
  } else {
    text = csvRecord(header());
    for (const TruckRow& row : rows) text += csvRecord(cells(row));
  }
  deliver(context, text);
  return status::success;
}

}  // namespace lodewise::command
