#include "core/figure_table.h"

#include <algorithm>
#include <cctype>

#include "core/error.h"
#include "core/number_text.h"

namespace lodewise {

// Rows are in entry order. Each figure's place is the column right after the
// colon of its label on the analysis form; its room runs up to the next frame
// character or label on the row. The change code is the letter or letter pair
// of the label that is highlighted, at the place of that letter on the form.
const std::array<FigureEntry, 26> kFigureTable{{
    // field, prompt, > 0, bound, row, column, room, blanks, code, code row, code column
    {&TruckRecord::milesPerWeek, "Enter miles per week:", true, 9999, 5, 18, 29, 34, "M", 5, 3},
    {&TruckRecord::fuelPrice, "Enter average fuel price per gallon i.e. 1.07:", true, 99, 6, 26, 21, 46,
     "P", 6, 9},
    {&TruckRecord::fuelMileage, "Enter the average fuel mileage i.e 5.3:", true, 99, 7, 22, 25, 49, "F", 7,
     9},
    {&TruckRecord::addlFuelTaxPerMile, "Enter any additional fuel tax (per mile):", false, 999, 8, 24, 23, 54,
     "A", 8, 9},
    {&TruckRecord::maintenancePerMile, "Enter maintenance expense (per mile) ex. .21:", false, 999, 9, 29, 18,
     59, "i", 9, 5},
    {&TruckRecord::tirePerMile, "Enter tire expense (per mile) ex. .21:", false, 999, 10, 27, 20, 54, "T",
     10, 3},
    {&TruckRecord::workersCompPerMile, "Enter workers comp. expense (per mile) ex. .21:", false, 999, 11, 28,
     19, 64, "W", 11, 3},
    {&TruckRecord::mealPerWeek, "Enter meal expense (per week) ex. 128.17:", false, 9999, 12, 16, 15, 59,
     "l", 12, 6},
    {&TruckRecord::coDriverPayPerWeek, "Enter co-driver pay per week:", false, 99999, 13, 21, 10, 56, "o", 13,
     4},
    {&TruckRecord::helperPerWeek, "Enter helper expense per week:", false, 99999, 14, 18, 13, 56, "H", 14,
     3},
    {&TruckRecord::lodgingPerWeek, "Enter lodging cost per week:", false, 99999, 15, 19, 12, 56, "g", 15, 6},
    {&TruckRecord::miscPerWeek, "Enter miscelaneous expense per week:", false, 99999, 16, 17, 14, 60, "c",
     16, 6},
    {&TruckRecord::tractorPaymentPerMonth, "Enter monthly tractor payment:", false, 99999, 5, 70, 10, 59, "r",
     5, 55},
    {&TruckRecord::tractorInsurancePerMonth, "Enter tractor insurance per month:", false, 99999, 6, 67, 13,
     59, "n", 6, 63},
    {&TruckRecord::basePlatesPerYear, "Enter base plates and permit expenses per annum:", false, 99999, 7, 65,
     15, 62, "B", 7, 54},
    {&TruckRecord::highwayTaxPerYear, "Enter hi-way use tax per annum:", false, 999999, 8, 65, 15, 58, "u", 8,
     61},
    {&TruckRecord::miscOtherPerMonth, "Enter miscelaneous other expenses per month:", false, 99999, 9, 66, 14,
     61, "e", 9, 63},
    {&TruckRecord::stopChargesPerWeek, "Enter stop charges per week:", false, 99999, 12, 66, 14, 58, "S", 12,
     54},
    {&TruckRecord::loadedMilesPerWeek, "Enter loaded miles per week:", false, 9999, 13, 67, 13, 58, "Lo", 13,
     54},
    {&TruckRecord::emptyMilesPerWeek, "Enter empty miles per week:", false, 9999, 14, 66, 14, 60, "mp", 14,
     55},
    {&TruckRecord::fuelSurchargePerYear, "Enter fuel surcharge per annum:", false, 999999, 15, 69, 11, 61,
     "Fu", 15, 54},
    {&TruckRecord::handlingPer100Lb, "Enter handling charge per 100 pounds:", false, 9999, 15, 41, 13, 61,
     "Ha", 15, 32},
    {&TruckRecord::accessorialsPerWeek, "Enter accessorials paid per week:", false, 99999, 17, 66, 14, 61,
     "Ac", 17, 54},
    {&TruckRecord::loadedPayPerMile, "Enter average loaded pay per mile:", false, 9999, 13, 43, 11, 62, "d",
     13, 35},
    {&TruckRecord::emptyPayPerMile, "Enter average empty pay per mile:", false, 9999, 14, 42, 12, 62, "Em",
     14, 32},
    {&TruckRecord::poundsPerWeek, "Enter pounds of freight handled per week:", false, 2999999, 16, 70, 10,
     62, "Fr", 16, 54},
}};

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}
}  // namespace

bool acceptsValue(const FigureEntry& figure, float value) {
  const bool tooSmall = figure.mustBePositive && value <= 0;
  return !tooSmall && value <= figure.upperBound;
}

bool milesAgree(const TruckRecord& record) {
  const double sum = static_cast<double>(record.loadedMilesPerWeek) + record.emptyMilesPerWeek;
  return roundToWhole(sum) == static_cast<double>(record.milesPerWeek);
}

const FigureEntry* figureByChangeCode(std::string_view code) {
  const auto it = std::find_if(kFigureTable.begin(), kFigureTable.end(),
                               [&](const FigureEntry& figure) { return sameIgnoringCase(figure.changeCode, code); });
  return it == kFigureTable.end() ? nullptr : &*it;
}

const FigureEntry& figureFor(TruckFigure field) {
  const auto it = std::find_if(kFigureTable.begin(), kFigureTable.end(),
                               [&](const FigureEntry& figure) { return figure.field == field; });
  // Every entered figure has its row in the table.
  if (it == kFigureTable.end()) raiseError(err::subscriptOutOfRange);
  return *it;
}

}  // namespace lodewise
