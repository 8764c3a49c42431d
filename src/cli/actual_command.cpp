// lodewise actual: each truck's plan beside what the log says it ran in a
// period; with --apply, the truck's miles, fuel price and fuel mileage set
// from the period and saved. lodewise quote: what a load offer would earn.
#include <algorithm>
#include <cmath>
#include <set>

#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "cli/log_dates.h"
#include "cli/log_support.h"
#include "cli/number_format.h"
#include "cli/shown_text.h"
#include "core/compute_analysis.h"
#include "core/figure_table.h"
#include "core/number_text.h"
#include "fleet/plan_against_actual.h"
#include "fleet/truck_update.h"

namespace lodewise::command {

namespace {

using F = ComparedFigure;

// The decimals each figure is shown with in the table.
int decimalsOf(F figure) {
  // Only the table rounds to these decimals; the CSV and JSON forms give the values in single
  // precision.
  switch (figure) {
    case F::milesPerWeek:
    case F::loadedMilesPerWeek:
    case F::emptyMilesPerWeek:
      return 0;
    case F::deadheadPercent:
      return 1;
    case F::milesPerGallon:
      return 2;
    case F::fuelPrice:
    case F::fuelCostPerMile:
    case F::revenuePerMile:
    case F::costPerMile:
      return 3;
    default:
      return 2;
  }
}

// The stored truck is held as a copy with its record number, because applyPeriod needs both to
// save the change.
struct TruckPeriod {
  StoredTruck stored;
  std::string name;  // in the log
  PlanAgainstActual figures;
};

// A figure that could not be worked out is an empty cell here and in CSV, and null in JSON, so it
// cannot be mistaken for a real 0.
std::string cellOf(const Measure& value, int decimals) { return value ? fixedText(*value, decimals) : ""; }
std::string csvOf(const Measure& value) { return value ? exactNumber(static_cast<float>(*value)) : ""; }
Json jsonOf(const Measure& value) {
  if (!value.has_value()) return Json(nullptr);
  return Json(static_cast<float>(value.value_or(0)));
}

// Actual minus plan, so a truck planned at 2500 miles that ran 2300 shows -200. It is taken from
// the unrounded values, and is unknown when either side is.
Measure differenceOf(const Measure& actual, const Measure& plan) {
  if (!actual || !plan) return std::nullopt;
  return *actual - *plan;
}

// A load of the period, with its profit at the truck's planned cost per mile.
struct CostedLoad {
  // Cost and profit are set together, or both stay empty when the plan gives no cost per mile.
  LoadRun load;
  Measure cost;
  Measure profit;
};

std::vector<CostedLoad> costedLoads(const ActualsLog& log, const TruckPeriod& truck, const DatePeriod& period) {
  std::vector<CostedLoad> loads;
  // The cost per mile comes from the plan, not from the period, so one unusual week of expenses
  // does not distort the profit of its loads.
  const Measure costPerMile = truck.figures.plan[F::costPerMile];
  log.eachLoad(truck.name, period, [&](const LoadRun& load) {
    CostedLoad costed{load, std::nullopt, std::nullopt};
    if (costPerMile) {
      // Empty miles cost as much as loaded ones: 400 loaded and 100 empty miles at 1.50 cost 750,
      // so a load paying 900 leaves 150.
      costed.cost = (load.loadedMiles + load.emptyMiles) * *costPerMile;
      costed.profit = load.pay - *costed.cost;
    }
    loads.push_back(std::move(costed));
  });
  // The loads that lost money first; a load whose profit is unknown last.
  std::stable_sort(loads.begin(), loads.end(), [](const CostedLoad& a, const CostedLoad& b) {
    // Profits of 300, -50 and 20 come out as -50, 20, 300. Two loads without a profit compare as
    // equal, and the stable sort then keeps them in the order the log gave.
    if (a.profit && b.profit) return *a.profit < *b.profit;
    return a.profit.has_value() && !b.profit.has_value();
  });
  return loads;
}

std::string periodHeading(const TruckPeriod& truck, const DatePeriod& period) {
  return "Truck " + truck.name + ", " + period.from + " to " + period.to + " (" + fixedText(truck.figures.weeks, 1) +
         " weeks)\n";
}

std::string truckTable(const TruckPeriod& truck, const DatePeriod& period) {
  std::vector<std::vector<std::string>> rows{{"", "Plan", "Actual", "Difference"}};
  for (const ComparedFigureName& name : comparedFigureNames()) {
    const int decimals = decimalsOf(name.figure);
    const Measure& plan = truck.figures.plan[name.figure];
    const Measure& actual = truck.figures.actual[name.figure];
    rows.push_back({std::string(name.label), cellOf(plan, decimals), cellOf(actual, decimals),
                    cellOf(differenceOf(actual, plan), decimals)});
  }
  return periodHeading(truck, period) + alignedTable(rows);
}

std::string loadsTable(const std::vector<CostedLoad>& loads) {
  // Says so in words, since a table with nothing but its heading row could look like a failure.
  if (loads.empty()) return "No loads logged in the period\n";
  std::vector<std::vector<std::string>> rows{{"Date", "Reference", "Loaded", "Empty", "Pay", "Cost", "Profit"}};
  for (const CostedLoad& c : loads)
    rows.push_back({c.load.date, shownText(c.load.reference), fixedText(c.load.loadedMiles, 0), fixedText(c.load.emptyMiles, 0),
                    fixedText(c.load.pay, 2), cellOf(c.cost, 2), cellOf(c.profit, 2)});
  return alignedTable(rows);
}

Json truckJson(const TruckPeriod& truck, const DatePeriod& period) {
  Json object{{"truck_number", truck.name}, {"from", period.from}, {"to", period.to},
              {"weeks", static_cast<float>(truck.figures.weeks)}};
  for (const ComparedFigureName& name : comparedFigureNames()) {
    // An unknown figure keeps its key with a null value, so the objects of all trucks have the
    // same keys. The difference is left to the reader of the JSON to work out.
    object["plan_" + std::string(name.key)] = jsonOf(truck.figures.plan[name.figure]);
    object["actual_" + std::string(name.key)] = jsonOf(truck.figures.actual[name.figure]);
  }
  return object;
}

Json loadsJson(const std::vector<CostedLoad>& loads) {
  Json list = Json::array();
  for (const CostedLoad& c : loads)
    list.push_back(Json{{"date", c.load.date},
                        {"reference", c.load.reference},
                        {"loaded_miles", static_cast<float>(c.load.loadedMiles)},
                        {"empty_miles", static_cast<float>(c.load.emptyMiles)},
                        {"pay", static_cast<float>(c.load.pay)},
                        {"cost", jsonOf(c.cost)},
                        {"profit", jsonOf(c.profit)}});
  return list;
}

// Must stay in step with csvRow: both give the same four leading columns and then walk
// comparedFigureNames with plan before actual. A column added to one needs its partner in the
// other, or the values land under the wrong headings.
std::vector<std::string> csvHeader() {
  std::vector<std::string> header{"truck_number", "from", "to", "weeks"};
  for (const ComparedFigureName& name : comparedFigureNames()) {
    header.push_back("plan_" + std::string(name.key));
    header.push_back("actual_" + std::string(name.key));
  }
  return header;
}

std::vector<std::string> csvRow(const TruckPeriod& truck, const DatePeriod& period) {
  std::vector<std::string> row{truck.name, period.from, period.to, exactNumber(static_cast<float>(truck.figures.weeks))};
  for (const ComparedFigureName& name : comparedFigureNames()) {
    row.push_back(csvOf(truck.figures.plan[name.figure]));
    row.push_back(csvOf(truck.figures.actual[name.figure]));
  }
  return row;
}

// Declared ahead because runActual calls it, while its body stands further down where the unnamed
// namespace is opened again.
int applyPeriod(CommandContext& context, const TruckPeriod& truck, const DatePeriod& period);

}  // namespace

// Options and truck numbers are checked before the log is opened, so a mistyped command fails
// early. The chosen trucks are then paired with their sums from the log, and the result goes
// either to applyPeriod or to one of the three output formats.
int runActual(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const DatePeriod period = periodOf(invocation.value("--from"), invocation.value("--to"));
  const std::string format = invocation.value("--format");
  if (invocation.has("--loads") && format == "csv")
    throw CommandError("--loads goes with --format table or json: the loads are a list of their own", status::misuse);
  if (invocation.has("--apply") && invocation.operands.size() != 1)
    throw CommandError("--apply sets the plan of one truck: give its NUMBER", status::misuse);
  // Weeks may be fractional: a period of 10 days counts as about 1.43 weeks, and the weekly
  // averages depend on that.
  const double weeks = static_cast<double>(daysOf(period)) / 7;

  // The pointers in chosen refer to elements of this vector, so it must outlive them and must not
  // change size.
  const std::vector<StoredTruck> stored = StoredFleet(context.folder).readTrucks();
  std::vector<const StoredTruck*> chosen;
  for (const std::string& typed : invocation.operands) {
    const StoredTruck* truck = findTruckByNumber(stored, typed);
    if (truck == nullptr) throw CommandError("no truck numbered '" + typed + "'");
    chosen.push_back(truck);
  }
  // Has to be noted before the next loop fills chosen, because the emptiness of the list is what
  // tells that no number was typed.
  const bool everyTruck = chosen.empty();
  if (everyTruck)
    for (const StoredTruck& truck : stored) chosen.push_back(&truck);

  const auto log = openActualsLog(context, ActualsLog::Use::read);
  // Keyed by logKeyOf, the name under which the log knows a truck, which need not be the text the
  // user typed.
  std::map<std::string, ActualSums> sums;
  if (everyTruck) {
    // One request covers the whole fleet, and it also brings in trucks that are no longer stored;
    // these are picked out further down.
    sums = log->sumsByTruck(period);
  } else {
    for (const StoredTruck* truck : chosen) sums[logKeyOf(truck->record)] = log->sumsOf(logKeyOf(truck->record), period);
  }
  std::vector<TruckPeriod> trucks;
  std::set<std::string> names;
  for (const StoredTruck* truck : chosen) {
    TruckPeriod entry{*truck, logKeyOf(truck->record), {}};
    // Two spellings that lead to the same log name give one entry, at the place of the first.
    if (!names.insert(entry.name).second) continue;  // the same truck asked for twice
    const auto found = sums.find(entry.name);
    // A truck with nothing logged gets empty sums, so its plan is still shown.
    entry.figures = comparePlanWithActual(truck->record, found == sums.end() ? ActualSums{} : found->second, weeks);
    trucks.push_back(std::move(entry));
  }
  // Exactly one operand was required above and its truck was found, so front() has an element.
  if (invocation.has("--apply")) return applyPeriod(context, trucks.front(), period);

  // Trucks the log still holds for the period though they were purged since.
  std::vector<std::string> gone;
  // With numbers typed, the sums hold just the trucks asked for, so there is nothing to look for.
  if (everyTruck)
    for (const auto& [name, truckSums] : sums)
      if (!names.contains(name)) gone.push_back(name);
  std::string goneLine;
  if (!gone.empty()) {
    goneLine = "Logged in the period but no longer stored:";
    for (const std::string& name : gone) goneLine += " " + name;
    goneLine += "\n";
  }

  // The output is built completely before it is written, so an error while the loads are read
  // leaves no half-written JSON or CSV behind.
  std::string text;
  if (format == "json") {
    Json list = Json::array();
    for (const TruckPeriod& truck : trucks) {
      Json object = truckJson(truck, period);
      if (invocation.has("--loads")) object["loads"] = loadsJson(costedLoads(*log, truck, period));
      list.push_back(std::move(object));
    }
    text = jsonText(list);
    // Sent to the error stream for JSON and CSV, so the main output can still be parsed; the table
    // form carries the line in its own text.
    context.err << goneLine;
  } else if (format == "csv") {
    // The heading is written even when there are no trucks, so a reader of the CSV still finds its
    // columns.
    text = csvRecord(csvHeader());
    for (const TruckPeriod& truck : trucks) text += csvRecord(csvRow(truck, period));
    context.err << goneLine;
  } else {
    for (std::size_t i = 0; i < trucks.size(); ++i) {
      if (i > 0) text += "\n";
      text += truckTable(trucks[i], period);
      if (invocation.has("--loads")) text += "\n" + loadsTable(costedLoads(*log, trucks[i], period));
    }
    if (trucks.empty()) text = "No trucks stored\n";
    if (!goneLine.empty()) text += "\n" + goneLine;
  }
  context.out << text;
  return status::success;
}

namespace {

// The pointer to member lets a single loop check, set and show five different fields of the
// record.
struct AppliedFigure {
  std::string_view label;
  float TruckRecord::*field;
  float value;
};

// Works on a copy of the record and checks every new value before anything is saved, so a refusal
// leaves the stored truck as it was.
int applyPeriod(CommandContext& context, const TruckPeriod& truck, const DatePeriod& period) {
  const FigureSet& actual = truck.figures.actual;
  if (!actual[F::milesPerWeek])
    throw CommandError("truck " + truck.name + ": no loads logged from " + period.from + " to " + period.to +
                       "; nothing was changed");
  // Fuel mileage must be above 0 because the annual fuel cost divides the miles by it.
  if (!actual[F::fuelPrice] || !actual[F::milesPerGallon] || *actual[F::milesPerGallon] <= 0)
    throw CommandError("truck " + truck.name + ": no tractor diesel logged with miles from " + period.from + " to " +
                       period.to + "; nothing was changed");
  // Whole miles as the program rounds (halves to even); the empty miles are
  // what is left, so loaded + empty make the miles per week.
  const float miles = static_cast<float>(roundToWhole(*actual[F::milesPerWeek]));
  // With 2500.4 miles of which 2100.6 loaded, this gives 2500 and 2101, and 399 empty. Rounding
  // the empty 399.8 by itself would give 400, and the sum of 2501 would no longer match the miles
  // per week.
  const float loaded = static_cast<float>(roundToWhole(*actual[F::loadedMilesPerWeek]));
  const std::vector<AppliedFigure> figures{
      {"Miles per week", &TruckRecord::milesPerWeek, miles},
      {"Loaded miles per week", &TruckRecord::loadedMilesPerWeek, loaded},
      {"Empty miles per week", &TruckRecord::emptyMilesPerWeek, miles - loaded},
      {"Fuel price", &TruckRecord::fuelPrice, static_cast<float>(*actual[F::fuelPrice])},
      {"Fuel mileage", &TruckRecord::fuelMileage, static_cast<float>(*actual[F::milesPerGallon])},
  };
  const TruckRecord& before = truck.stored.record;
  TruckRecord changed = before;
  std::vector<std::vector<std::string>> rows{{"", "Old", "New"}};
  for (const AppliedFigure& figure : figures) {
    // The entry is found by its field rather than by its label, so the value is held to the limits
    // of that figure on the form, whatever the label says.
    const FigureEntry* entry = nullptr;
    for (const FigureEntry& e : kFigureTable)
      if (e.field == figure.field) entry = &e;
    if (entry != nullptr && !acceptsValue(*entry, figure.value))
      throw CommandError("truck " + truck.name + ": " + std::string(figure.label) + " " + exactNumber(figure.value) +
                         " is outside what the form takes; nothing was changed");
    // Only the local copy is changed here; if a later figure is refused, the copy is simply
    // dropped.
    changed.*figure.field = figure.value;
    rows.push_back({std::string(figure.label), exactNumber(before.*figure.field), exactNumber(figure.value)});
  }
  // Uses the partial analysis, so a record whose net cannot be worked out shows "not computable"
  // instead of ending the command.
  auto netOf = [](const TruckRecord& record) {
    const PartialAnalysis analysis = computePartialAnalysis(record);
    return analysis.computed(&AnalysisTotals::netPreTaxEarnings) ? exactNumber(analysis.totals.netPreTaxEarnings)
                                                                 : std::string("not computable");
  };
  rows.push_back({"Net pre-tax earnings", netOf(before), netOf(changed)});
  // Printed before the save, so the user sees the old and new values even when the folder turns
  // out to be in use.
  context.out << "Truck " << truck.name << ", plan from " << period.from << " to " << period.to << "\n"
              << alignedTable(rows);
  // Placed after all the checks, so a dry run refuses the same values as a real one.
  if (context.invocation.has("--dry-run")) {
    context.out << "Nothing was saved (--dry-run)\n";
    return status::success;
  }
  // The record as it was read goes along with the changed one. Only a folder in use becomes a
  // status of its own; other errors pass on to the caller, and "Saved" is not printed then.
  try {
    saveChangedTruck(context.folder, truck.stored.recordNumber, before, changed);
  } catch (const FolderInUse& inUse) {
    context.err << inUse.what() << '\n';
    return status::folderInUse;
  }
  context.out << "Saved\n";
  return status::success;
}

}  // namespace

// Prices the offer from the stored plan alone; the log is not read.
int runQuote(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const double loaded = optionNumber(invocation, "--loaded");
  const double empty = optionNumber(invocation, "--empty");
  const double pay = optionNumber(invocation, "--pay");
  // At least one mile is required because the pay per mile and the deadhead percent divide by the
  // total.
  if (loaded < 0 || empty < 0 || loaded + empty <= 0)
    throw CommandError("--loaded and --empty must be miles of 0 or more, not both 0", status::misuse);
  const std::optional<float> target = targetNet(invocation);
  const std::vector<StoredTruck> stored = StoredFleet(context.folder).readTrucks();
  const StoredTruck* truck = findTruckByNumber(stored, invocation.operands.front());
  if (truck == nullptr) throw CommandError("no truck numbered '" + invocation.operands.front() + "'");
  const PartialAnalysis analysis = computePartialAnalysis(truck->record);
  if (!analysis.computed(&AnalysisTotals::averageCostPerMile))
    throw CommandError("truck " + logKeyOf(truck->record) + ": " + notComputedCause(analysis, truck->record) +
                       ", so its cost per mile cannot be worked out");
  const double miles = loaded + empty;
  // 500 loaded and 100 empty miles at 1.50 cost 900, so a pay of 1200 leaves a profit of 300. The
  // same 900 is the break-even pay.
  const double cost = miles * analysis.totals.averageCostPerMile;
  // Stays empty for a move without loaded miles, where the division has no meaning.
  Measure perLoadedMile;
  if (loaded > 0) perLoadedMile = pay / loaded;
  // What the load must pay if every mile of the year earned the same and the year ended at the
  // target. With expenses of 150000, a target of 30000 and 120000 miles, each mile must bring
  // 1.50, so 600 miles need 900. It stays empty when the truck has no annual miles to spread this
  // over.
  Measure needed;
  if (target && analysis.computed(&AnalysisTotals::totalExpenses) && analysis.totals.annualMiles > 0)
    needed = miles * (static_cast<double>(analysis.totals.totalExpenses) + *target) / analysis.totals.annualMiles;

  if (invocation.value("--format") == "json") {
    Json object{{"truck_number", logKeyOf(truck->record)},
                {"loaded_miles", static_cast<float>(loaded)},
                {"empty_miles", static_cast<float>(empty)},
                {"pay", static_cast<float>(pay)},
                {"cost", static_cast<float>(cost)},
                {"profit", static_cast<float>(pay - cost)},
                {"break_even_pay", static_cast<float>(cost)},
                {"pay_per_loaded_mile", jsonOf(perLoadedMile)},
                {"pay_per_mile", static_cast<float>(pay / miles)},
                {"deadhead_percent", static_cast<float>(empty / miles * 100)}};
    // The key appears only when a target was given; null then means that the pay could not be
    // worked out.
    if (target) object["pay_for_target"] = jsonOf(needed);
    context.out << jsonText(object);
    return status::success;
  }
  std::vector<std::vector<std::string>> rows{
      {"Cost", fixedText(cost, 2)},
      {"Profit", fixedText(pay - cost, 2)},
      {"Break-even pay", fixedText(cost, 2)},
      {"Pay per loaded mile", perLoadedMile ? fixedText(*perLoadedMile, 3) : ""},
      {"Pay per mile", fixedText(pay / miles, 3)},
      {"Deadhead percent", fixedText(empty / miles * 100, 1)},
  };
  // The target is part of the label, so the row can be read without the command that produced it.
  if (target) rows.push_back({"Pay for a net of " + exactNumber(*target) + " a year", needed ? fixedText(*needed, 2) : ""});
  context.out << "Truck " << logKeyOf(truck->record) << ": " << fixedText(loaded, 0) << " loaded + "
              << fixedText(empty, 0) << " empty miles for " << fixedText(pay, 2) << "\n"
              << alignedTable(rows);
  return status::success;
}

}  // namespace lodewise::command
