/*
 * Ties each figure's column name and label to the member that holds it, so that code can walk
 * columns instead of naming members. The input figures are joined at start-up from kNames, which
 * has the words, and kFigureTable, which has the order; the computed figures are one literal
 * table. runExport walks both lists for its header and again for each truck's cells, so their
 * order is the column order of the CSV. Callers get views of these tables or pointers into them,
 * not copies.
 */
#include "cli/figure_columns.h"

#include <array>

namespace lodewise::command {

namespace {

// The join with the figure table goes by field, a pointer to a member of TruckRecord; name and
// label are only carried along.
struct NamedFigure {
  std::string_view name;
  std::string_view label;
  TruckFigure field;
};

// The names and labels by field; the order is the figure table's.
constexpr std::array<NamedFigure, 26> kNames{{
    {"miles_per_week", "Miles per week", &TruckRecord::milesPerWeek},
    {"fuel_price", "Fuel price per gallon", &TruckRecord::fuelPrice},
    {"fuel_mileage", "Fuel mileage", &TruckRecord::fuelMileage},
    {"addl_fuel_tax_per_mile", "Additional fuel tax per mile", &TruckRecord::addlFuelTaxPerMile},
    {"maintenance_per_mile", "Maintenance per mile", &TruckRecord::maintenancePerMile},
    {"tire_per_mile", "Tires per mile", &TruckRecord::tirePerMile},
    {"workers_comp_per_mile", "Workers comp. per mile", &TruckRecord::workersCompPerMile},
    {"meal_per_week", "Meals per week", &TruckRecord::mealPerWeek},
    {"co_driver_pay_per_week", "Co-driver pay per week", &TruckRecord::coDriverPayPerWeek},
    {"helper_per_week", "Helper per week", &TruckRecord::helperPerWeek},
    {"lodging_per_week", "Lodging per week", &TruckRecord::lodgingPerWeek},
    {"misc_per_week", "Miscellaneous per week", &TruckRecord::miscPerWeek},
    {"tractor_payment_per_month", "Tractor payment per month", &TruckRecord::tractorPaymentPerMonth},
    {"tractor_insurance_per_month", "Tractor insurance per month", &TruckRecord::tractorInsurancePerMonth},
    {"base_plates_per_year", "Base plates and permits per year", &TruckRecord::basePlatesPerYear},
    {"highway_tax_per_year", "Highway use tax per year", &TruckRecord::highwayTaxPerYear},
    {"misc_other_per_month", "Other expenses per month", &TruckRecord::miscOtherPerMonth},
    {"stop_charges_per_week", "Stop charges per week", &TruckRecord::stopChargesPerWeek},
    {"loaded_miles_per_week", "Loaded miles per week", &TruckRecord::loadedMilesPerWeek},
    {"empty_miles_per_week", "Empty miles per week", &TruckRecord::emptyMilesPerWeek},
    {"fuel_surcharge_per_year", "Fuel surcharge per year", &TruckRecord::fuelSurchargePerYear},
    {"handling_per_100_lb", "Handling per 100 pounds", &TruckRecord::handlingPer100Lb},
    {"accessorials_per_week", "Accessorials per week", &TruckRecord::accessorialsPerWeek},
    {"loaded_pay_per_mile", "Loaded pay per mile", &TruckRecord::loadedPayPerMile},
    {"empty_pay_per_mile", "Empty pay per mile", &TruckRecord::emptyPayPerMile},
    {"pounds_per_week", "Pounds of freight per week", &TruckRecord::poundsPerWeek},
}};

// Finds, for each entry of kFigureTable, the row of kNames with the same member pointer, so the
// rows of kNames may stand in any order. An entry without such a row would keep a blank column,
// and the export follows each column's entry pointer; a new figure therefore needs a row in both
// tables and larger array sizes.
std::array<FigureColumn, 26> makeFigureColumns() {
  std::array<FigureColumn, 26> columns{};
  for (std::size_t i = 0; i < kFigureTable.size(); ++i) {
    // Must stay a reference: the column keeps this address, and a copy would be gone after the
    // loop pass.
    const FigureEntry& entry = kFigureTable[i];
    for (const NamedFigure& named : kNames)
      if (named.field == entry.field) columns[i] = FigureColumn{named.name, named.label, &entry};
  }
  return columns;
}

// Filled during static initialisation, as makeFigureColumns is not constexpr; static initialisers
// in other files must not rely on it.
const std::array<FigureColumn, 26> kFigureColumns = makeFigureColumns();

// Moving a row moves its name and its values together in the export. The row for rateForTargetNet
// is listed whether or not a target is given. Fewer than 19 rows would still compile and leave
// blank columns at the end.
const std::array<ComputedColumn, 19> kComputedColumns{{
    {"annual_fuel_cost", "Annual fuel cost", &TruckFigures::annualFuelCost},
    {"total_variable_expenses", "Total variable expenses", &TruckFigures::totalVariableExpenses},
    {"total_fixed_expenses", "Total fixed expenses", &TruckFigures::totalFixedExpenses},
    {"total_expenses", "Total expenses", &TruckFigures::totalExpenses},
    {"total_revenue", "Total revenue", &TruckFigures::totalRevenue},
    {"loaded_revenue", "Revenue from loaded miles", &TruckFigures::loadedRevenue},
    {"net_pre_tax_earnings", "Net pre-tax earnings", &TruckFigures::netPreTaxEarnings},
    {"average_cost_per_month", "Average cost per month", &TruckFigures::averageCostPerMonth},
    {"average_cost_per_mile", "Average cost per mile", &TruckFigures::averageCostPerMile},
    {"annual_miles", "Annual miles", &TruckFigures::annualMiles},
    {"annual_loaded_miles", "Annual loaded miles", &TruckFigures::annualLoadedMiles},
    {"variable_cost_per_mile", "Variable cost per mile", &TruckFigures::variableCostPerMile},
    {"fixed_cost_per_mile", "Fixed cost per mile", &TruckFigures::fixedCostPerMile},
    {"fuel_cost_per_mile", "Fuel cost per mile", &TruckFigures::fuelCostPerMile},
    {"revenue_per_mile", "Revenue per mile", &TruckFigures::revenuePerMile},
    {"profit_per_mile", "Profit per mile", &TruckFigures::profitPerMile},
    {"margin_percent", "Margin (%)", &TruckFigures::marginPercent},
    {"break_even_pay_per_loaded_mile", "Break-even pay per loaded mile", &TruckFigures::breakEvenPayPerLoadedMile},
    {"rate_for_target_net", "Pay per loaded mile for the target net", &TruckFigures::rateForTargetNet},
}};

}  // namespace

std::span<const FigureColumn> figureColumns() { return kFigureColumns; }
std::span<const ComputedColumn> computedColumns() { return kComputedColumns; }

// Matches the exact name, case included, among the input figures only: "fuel_price" is found,
// while the label "Fuel price per gallon" and the computed "annual_miles" give nullptr. The
// pointer stays valid while the program runs.
const FigureColumn* findFigureColumn(std::string_view name) {
  for (const FigureColumn& column : kFigureColumns)
    if (column.name == name) return &column;
  return nullptr;
}

}  // namespace lodewise::command
