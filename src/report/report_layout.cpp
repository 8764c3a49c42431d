/*
 * Builds the report as a list of lines in print order, then plays a line to the printer channel
 * item by item. Small helpers make the recurring kinds of line: frames, blank lines, labelled
 * figures and boxed totals. Nothing is sent while the lines are built, so the widths of the
 * figures and any line breaks are settled only when writeReportLine hands the items to the
 * channel. Frames and tab columns have to agree, as the sides of a box come from separate lines.
 */
#include "report/report_layout.h"

#include <initializer_list>
#include <utility>

#include "core/cp437.h"

namespace lodewise {

// Converted here because the channel counts bytes as columns: "═" takes three bytes in UTF-8 but
// one in code page 437.
ReportItem ReportItem::text(std::string_view utf8) {
  ReportItem item;
  item.kind = Kind::text;
  item.bytes = cp437::fromUtf8(utf8);
  return item;
}

// The amount stays a number until the channel writes it, so the width of its text is not known
// here.
ReportItem ReportItem::number(float amount) {
  ReportItem item;
  item.kind = Kind::number;
  item.amount = amount;
  return item;
}

// The column counts from 1 and is not checked here; the channel raises an error for one outside
// 1-80 when the line is written.
ReportItem ReportItem::tabTo(int column) {
  ReportItem item;
  item.kind = Kind::tab;
  item.column = column;
  return item;
}

namespace {

// The notice at the foot of the report, after 25 blanks.
constexpr std::string_view kNotice = "lodewise - annual truck cost analysis";

// A frame line from runs of one character: {"═", 69} is 69 of them.
ReportLine frame(std::initializer_list<std::pair<std::string_view, int>> runs) {
  std::string utf8;
  for (const auto& [character, count] : runs)
    for (int i = 0; i < count; ++i) utf8 += character;
  return {ReportItem::text(utf8)};
}

ReportLine text(std::string_view utf8) { return {ReportItem::text(utf8)}; }

// One space rather than no text, so the line sends a blank before its line end.
ReportLine blankLine() { return text(" "); }

// A label and its figure; with a second pair, that one from column 40.
ReportLine figures(std::string_view label, float amount) {
  return {ReportItem::text(label), ReportItem::number(amount)};
}
// The tab leaves 39 columns for the first pair. " Handling charge per 100 pounds:" takes 32 of
// them, so a figure of up to 7 characters keeps both pairs on one line; a longer one makes the tab
// end the line, and the second pair starts at column 40 of the next.
ReportLine figures(std::string_view label, float amount, std::string_view label2, float amount2) {
  return {ReportItem::text(label), ReportItem::number(amount), ReportItem::tabTo(40),
          ReportItem::text(label2), ReportItem::number(amount2)};
}

// A total in its box: the closing side stands at the tabbed column.
ReportLine boxedTotal(std::string_view label, float amount, int closingColumn) {
  // The closing column must be that of the corner in the frame above: 4 blanks, the left corner, a
  // run of 37 and the right corner put it at 43, the column given for the variable expenses.
  return {ReportItem::text(label), ReportItem::number(amount), ReportItem::tabTo(closingColumn),
          ReportItem::text("│")};
}

}  // namespace

std::vector<ReportLine> analysisReportLines(const TruckRecord& r, const AnalysisTotals& t) {
  // The number is printed as stored: all ten characters.
  std::string truckNumber = r.truckNumber.substr(0, TruckRecord::kNumberLength);
  // Shorter numbers are filled up with blanks, so the item has the same width for every truck.
  truckNumber.resize(TruckRecord::kNumberLength, ' ');
  // Made by hand, with the default kind text, because ReportItem::text would convert the stored
  // bytes as if they were UTF-8.
  ReportItem truckNumberItem;
  truckNumberItem.bytes = truckNumber;

  // The rules under the three totals are 80, 80 and 81 characters wide, so the channel breaks each
  // of them and these 66 lines print as 69 rows. A change to a run's count moves the joints after
  // it: the rule under the first total has its second "┼" at 4 + 1 + 15 + 1 + 21 + 1 = 43, right
  // below the side of the box.
  std::vector<ReportLine> lines = {
      blankLine(),
      blankLine(),
      blankLine(),
      frame({{" ", 4}, {"╔", 1}, {"═", 69}, {"╗", 1}}),
      text("    ║                      ZOL LODEWISE ANALYSIS 1.1                      ║"),
      frame({{" ", 1}, {"─", 3}, {"╚", 1}, {"╤", 1}, {"═", 25}, {"╤", 1}, {"═", 42}, {"╝", 1}, {"─", 4}}),
      {ReportItem::text("     │Truck Number:"), truckNumberItem, ReportItem::tabTo(32),
       ReportItem::text("│")},
      frame({{" ", 5}, {"├", 1}, {"─", 25}, {"┴", 1}, {"─", 3}, {"┐", 1}}),
      text("     │Mileage and variable expenses│"),
      frame({{" ", 5}, {"└", 1}, {"─", 29}, {"┘", 1}}),
      blankLine(),
      figures(" Miles per week:", r.milesPerWeek, "Price per gallon:", r.fuelPrice),
      blankLine(),
      figures(" Average fuel mileage:", r.fuelMileage, "Average fuel tax:", r.addlFuelTaxPerMile),
      blankLine(),
      figures(" Maintenance expense per mile:", r.maintenancePerMile,
              "Tire expense per mile:", r.tirePerMile),
      blankLine(),
      figures(" Workers compensation per mile:", r.workersCompPerMile,
              "Meal expense per week:", r.mealPerWeek),
      blankLine(),
      figures(" Co-driver pay per week:", r.coDriverPayPerWeek, "Helper expense per week:", r.helperPerWeek),
      blankLine(),
      figures(" Lodging expense per week:", r.lodgingPerWeek,
              "Miscelaneous expense per week:", r.miscPerWeek),
      blankLine(),
      frame({{" ", 4}, {"┌", 1}, {"─", 37}, {"┐", 1}}),
      boxedTotal("    │Total variable expenses:", t.totalVariableExpenses, 43),
      frame({{"─", 4}, {"┼", 1}, {"─", 15}, {"┬", 1}, {"─", 21}, {"┼", 1}, {"─", 37}}),
      text("    │Fixed expenses │"),
      frame({{" ", 4}, {"└", 1}, {"─", 15}, {"┘", 1}}),
      blankLine(),
      figures(" Tractor payment per month:", r.tractorPaymentPerMonth,
              "Tractor insurance per month:", r.tractorInsurancePerMonth),
      blankLine(),
      figures(" Annual base plates:", r.basePlatesPerYear, "Annual Hi-way use tax:", r.highwayTaxPerYear),
      blankLine(),
      figures(" Monthly fixed miscelaneous expense:", r.miscOtherPerMonth),
      blankLine(),
      frame({{" ", 4}, {"┌", 1}, {"─", 36}, {"┐", 1}}),
      boxedTotal("    │Total fixed expenses:", t.totalFixedExpenses, 42),
      frame({{"─", 4}, {"┼", 1}, {"─", 8}, {"┬", 1}, {"─", 27}, {"┴", 1}, {"─", 38}}),
      text("    │Revenues│"),
      frame({{" ", 4}, {"└", 1}, {"─", 8}, {"┘", 1}}),
      blankLine(),
      figures(" Stop charges per week:", r.stopChargesPerWeek,
              "Loaded miles per week:", r.loadedMilesPerWeek),
      blankLine(),
      figures(" Empty miles per week:", r.emptyMilesPerWeek,
              "Annual fuel surcharge:", r.fuelSurchargePerYear),
      blankLine(),
      figures(" Handling charge per 100 pounds:", r.handlingPer100Lb,
              "Accessorials charges per week:", r.accessorialsPerWeek),
      blankLine(),
      figures(" Pay per loaded mile:", r.loadedPayPerMile, "Pay per empty mile:", r.emptyPayPerMile),
      blankLine(),
      figures(" Pounds of freight handled per week:", r.poundsPerWeek),
      blankLine(),
      frame({{" ", 4}, {"┌", 1}, {"─", 27}, {"┐", 1}}),
      boxedTotal("    │Total revenue:", t.totalRevenue, 33),
      frame({{"─", 4}, {"┼", 1}, {"─", 6}, {"┬", 1}, {"─", 20}, {"┴", 1}, {"─", 48}}),
      text("    │Totals│"),
      frame({{" ", 4}, {"└", 1}, {"─", 6}, {"┘", 1}}),
      blankLine(),
      figures(" Total income:", t.totalRevenue, "Average cost per mile:", t.averageCostPerMile),
      blankLine(),
      figures(" Average cost per month:", t.averageCostPerMonth,
              "Net pre tax earnings:", t.netPreTaxEarnings),
      blankLine(),
      blankLine(),
      blankLine(),
      blankLine(),
      blankLine(),
      text(std::string(25, ' ') + std::string{kNotice}),
  };
  return lines;
}

// The items share the channel's count, so a tab lands according to what the items before it sent.
// The columns come out as laid out only when the channel stands at the start of a line, which the
// closing endLine provides for the next call.
void writeReportLine(PrinterChannel& channel, const ReportLine& line) {
  for (const ReportItem& item : line) {
    switch (item.kind) {
      case ReportItem::Kind::text:
        channel.writeString(item.bytes);
        break;
      case ReportItem::Kind::number:
        channel.writeNumber(item.amount);
        break;
      case ReportItem::Kind::tab:
        channel.tab(item.column);
        break;
    }
  }
  channel.endLine();
}

}  // namespace lodewise
