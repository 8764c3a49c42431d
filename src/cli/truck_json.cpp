/*
 * Builds a truck's JSON object by walking two column tables, where each column supplies the key
 * and a member pointer, applied to the stored record or to the computed figures.
 */
#include "cli/truck_json.h"

#include "cli/figure_columns.h"

namespace lodewise::command {

Json truckJson(const TruckRow& row) {
  Json truck = Json::object();
  truck[std::string(kTruckNumberColumn)] = numberForDisplay(row.stored.record.truckNumber);
  for (const FigureColumn& column : figureColumns())
    truck[std::string(column.name)] = jsonValue(row.stored.record.*column.entry->field);
  for (const ComputedColumn& column : computedColumns())
    truck[std::string(column.name)] = jsonValue(row.figures.*column.member);
  truck[std::string(kMarkedColumn)] = row.stored.markedForDeletion;
  return truck;
}

}  // namespace lodewise::command
