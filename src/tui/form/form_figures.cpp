#include "tui/form/form_figures.h"

#include <algorithm>
#include <cctype>


namespace lodewise {

// Each figure's place is the column right after the colon of its label on
// the analysis form; its room runs up to the next frame character or label
// on the row. The change code is the letter or letter pair of the label
// that is highlighted, at the place of that letter on the form.
const std::array<FormFigure, 26> kFormFigures{{
    // field, prompt, row, column, room, blanks, code, code row, code column
    {&TruckRecord::milesPerWeek, "Enter miles per week:", 5, 18, 29, 34, "M", 5, 3},
    {&TruckRecord::fuelPrice, "Enter average fuel price per gallon i.e. 1.07:", 6, 26, 21, 46, "P", 6, 9},
    {&TruckRecord::fuelMileage, "Enter the average fuel mileage i.e 5.3:", 7, 22, 25, 49, "F", 7, 9},
    {&TruckRecord::addlFuelTaxPerMile, "Enter any additional fuel tax (per mile):", 8, 24, 23, 54, "A", 8, 9},
    {&TruckRecord::maintenancePerMile, "Enter maintenance expense (per mile) ex. .21:", 9, 29, 18, 59, "i", 9, 5},
    {&TruckRecord::tirePerMile, "Enter tire expense (per mile) ex. .21:", 10, 27, 20, 54, "T", 10, 3},
    {&TruckRecord::workersCompPerMile, "Enter workers comp. expense (per mile) ex. .21:", 11, 28, 19, 64, "W", 11, 3},
    {&TruckRecord::mealPerWeek, "Enter meal expense (per week) ex. 128.17:", 12, 16, 15, 59, "l", 12, 6},
    {&TruckRecord::coDriverPayPerWeek, "Enter co-driver pay per week:", 13, 21, 10, 56, "o", 13, 4},
    {&TruckRecord::helperPerWeek, "Enter helper expense per week:", 14, 18, 13, 56, "H", 14, 3},
    {&TruckRecord::lodgingPerWeek, "Enter lodging cost per week:", 15, 19, 12, 56, "g", 15, 6},
    {&TruckRecord::miscPerWeek, "Enter miscelaneous expense per week:", 16, 17, 14, 60, "c", 16, 6},
    {&TruckRecord::tractorPaymentPerMonth, "Enter monthly tractor payment:", 5, 70, 10, 59, "r", 5, 55},
    {&TruckRecord::tractorInsurancePerMonth, "Enter tractor insurance per month:", 6, 67, 13, 59, "n", 6, 63},
    {&TruckRecord::basePlatesPerYear, "Enter base plates and permit expenses per annum:", 7, 65, 15, 62, "B", 7, 54},
    {&TruckRecord::highwayTaxPerYear, "Enter hi-way use tax per annum:", 8, 65, 15, 58, "u", 8, 61},
    {&TruckRecord::miscOtherPerMonth, "Enter miscelaneous other expenses per month:", 9, 66, 14, 61, "e", 9, 63},
    {&TruckRecord::stopChargesPerWeek, "Enter stop charges per week:", 12, 66, 14, 58, "S", 12, 54},
    {&TruckRecord::loadedMilesPerWeek, "Enter loaded miles per week:", 13, 67, 13, 58, "Lo", 13, 54},
    {&TruckRecord::emptyMilesPerWeek, "Enter empty miles per week:", 14, 66, 14, 60, "mp", 14, 55},
    {&TruckRecord::fuelSurchargePerYear, "Enter fuel surcharge per annum:", 15, 69, 11, 61, "Fu", 15, 54},
    {&TruckRecord::handlingPer100Lb, "Enter handling charge per 100 pounds:", 15, 41, 13, 61, "Ha", 15, 32},
    {&TruckRecord::accessorialsPerWeek, "Enter accessorials paid per week:", 17, 66, 14, 61, "Ac", 17, 54},
    {&TruckRecord::loadedPayPerMile, "Enter average loaded pay per mile:", 13, 43, 11, 62, "d", 13, 35},
    {&TruckRecord::emptyPayPerMile, "Enter average empty pay per mile:", 14, 42, 12, 62, "Em", 14, 32},
    {&TruckRecord::poundsPerWeek, "Enter pounds of freight handled per week:", 16, 70, 10, 62, "Fr", 16, 54},
}};

namespace {
bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) == std::toupper(static_cast<unsigned char>(y));
         });
}
}  // namespace

bool acceptsValue(const FormFigure& figure, float value) { return acceptsValue(figureFor(figure.field), value); }

const FormFigure* figureByChangeCode(std::string_view code) {
  const auto it = std::find_if(kFormFigures.begin(), kFormFigures.end(),
                               [&](const FormFigure& figure) { return sameIgnoringCase(figure.changeCode, code); });
  return it == kFormFigures.end() ? nullptr : &*it;
}

const FormFigure& formFigureFor(TruckFigure field) {
  // Row for row beside the figures' table, which raises for a field it has not.
  return kFormFigures[static_cast<std::size_t>(&figureFor(field) - kFigureTable.data())];
}

}  // namespace lodewise
