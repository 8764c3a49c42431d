// lodewise show NUMBER: one truck, its 26 figures, the six totals of the
// form and the figures worked out from them, as text or JSON.
#include <algorithm>

#include "cli/command_support.h"
#include "cli/figure_columns.h"
#include "cli/truck_json.h"
#include "core/number_text.h"

namespace lodewise::command {

namespace {

// The six totals the analysis form shows, then the figures per truck.
constexpr std::array<std::string_view, 6> kFormTotals{
    "total_variable_expenses", "total_fixed_expenses",   "total_revenue",
    "net_pre_tax_earnings",    "average_cost_per_month", "average_cost_per_mile"};
// The order here is the order of the printed lines, and each name must match a ComputedColumn's
// name exactly, since column() looks it up by that text.
constexpr std::array<std::string_view, 11> kTruckFigures{
    "annual_miles",     "annual_loaded_miles", "variable_cost_per_mile", "fixed_cost_per_mile",
    "fuel_cost_per_mile", "revenue_per_mile",  "profit_per_mile",        "margin_percent",
    "break_even_pay_per_loaded_mile", "rate_for_target_net", "annual_fuel_cost"};

// The name must be one that computedColumns() holds, because the result of the search is
// dereferenced directly.
const ComputedColumn& column(std::string_view name) {
  const auto columns = computedColumns();
  return *std::find_if(columns.begin(), columns.end(), [&](const ComputedColumn& c) { return c.name == name; });
}

// Figures as the form shows them: at most 7 significant digits.
std::string shown(float value) { return formatFileNumber(value); }

// A figure that cannot be computed shows its reason in place of a number; value() is asked only
// when there is one.
std::string shown(const ComputedFigure& figure) {
  return figure.computable() ? shown(figure.value()) : "not computable: " + figure.reason();
}

// Collects label and value pairs until a section is complete, since the column of the values
// depends on the longest label in it.
struct Lines {
  std::vector<std::pair<std::string, std::string>> entries;
  std::string text;

  void heading(const std::string& title) {
    // Writes the previous section first, so that each section is aligned by its own labels and
    // stands before the new title.
    flush();
    text += (text.empty() ? "" : "\n") + title + "\n";
  }
  void add(std::string label, std::string value) { entries.emplace_back(std::move(label), std::move(value)); }
  // With labels of 4 and 7 characters the width is 7: the first gets 7 - 4 + 2 = 5 blanks, the
  // second 2, and both values start in the same column.
  void flush() {
    std::size_t width = 0;
    for (const auto& [label, value] : entries) width = std::max(width, label.size());
    for (const auto& [label, value] : entries)
      text += "  " + label + std::string(width - label.size() + 2, ' ') + value + "\n";
    entries.clear();
  }
};

std::string showText(const TruckRow& row, std::optional<float> target) {
  Lines lines;
  std::string title = "Truck " + numberForDisplay(row.stored.record.truckNumber);
  if (row.stored.markedForDeletion) title += " (marked for deletion)";
  lines.heading(title);
  lines.heading("Figures");
  for (const FigureColumn& figure : figureColumns())
    lines.add(std::string(figure.label), shown(row.stored.record.*figure.entry->field));
  lines.heading("Totals");
  for (std::string_view name : kFormTotals)
    lines.add(std::string(column(name).label), shown(row.figures.*column(name).member));
  lines.heading("Per mile and break-even");
  for (std::string_view name : kTruckFigures) {
    const ComputedColumn& c = column(name);
    std::string label(c.label);
    if (name == "rate_for_target_net") {
      // Without a target there is no rate to show, so the line is left out; with one, the label
      // carries the amount.
      if (!target) continue;
      label = "Pay per loaded mile for a net of " + shown(*target);
    }
    lines.add(label, shown(row.figures.*c.member));
  }
  // No heading follows the last section, so its entries would be lost without this call.
  lines.flush();
  return lines.text;
}

}  // namespace

int runShow(CommandContext& context) {
  const std::optional<float> target = targetNet(context.invocation);
  // One pass under the data lock, given up before anything is written.
  const StoredTruck truck = [&] {
    // The reader lives only inside the lambda, which returns the truck by value, so the record
    // outlasts it.
    StoredTruckReader trucks = storedFleetOf(context).truckReader(StoredTruckReader::Passes::onePass);
    return findTruckNumbered(trucks, context.invocation.operands.front());
  }();
  // The target goes into the computation here, and showText gets it again only for the label and
  // to decide whether the line appears.
  const TruckRow row{truck, computeTruckFigures(truck.record, target)};
  if (context.invocation.value("--format") == "json") {
    deliver(context, jsonText(truckJson(row)));
  } else {
    deliver(context, showText(row, target));
  }
  return status::success;
}

}  // namespace lodewise::command
