// lodewise fuel add, loads add, fuel list and loads list: one row of the
// log of loads and fuel added by hand, and the rows of a period shown.
#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "cli/log_dates.h"
#include "cli/log_support.h"
#include "cli/number_format.h"
#include "cli/shown_text.h"

namespace lodewise::command {

namespace {

// The add commands need a truck that is in the fleet, where listedTruck also takes a number no
// longer stored. It is returned as a copy because the vector it is found in ends with this call.
StoredTruck storedTruck(const CommandContext& context) {
  const std::vector<StoredTruck> trucks = StoredFleet(context.folder).readTrucks();
  const StoredTruck* truck = findTruckByNumber(trucks, context.invocation.operands.front());
  if (truck == nullptr) throw CommandError("no truck numbered '" + context.invocation.operands.front() + "'");
  return *truck;
}

// Used by both add commands. isoDate checks the calendar too, so 2026-02-30 is refused as a misuse
// just as 3/2/2026 is.
std::string dateOption(const Invocation& invocation) {
  if (!invocation.has("--date")) throw CommandError("--date is needed", status::misuse);
  const std::string text = invocation.value("--date");
  const auto date = isoDate(text);
  if (!date) throw CommandError("--date " + text + ": not a date as YYYY-MM-DD", status::misuse);
  return *date;
}

// The callers add a single row, so a count of 1 means it was new, and anything else is told as a
// double. Both outcomes return success: a script may repeat an add without seeing a failure.
int reportAdded(CommandContext& context, const std::string& truck, std::string_view what, const AddedRows& added) {
  if (added.added == 1) {
    context.out << truck << ": " << what << " logged\n";
  } else {
    context.out << truck << ": " << what << " is already in the log; nothing was added\n";
  }
  return status::success;
}

// The truck a list is of: a stored one by its number, or a number the log
// may still hold for a truck purged since.
std::string listedTruck(const CommandContext& context) {
  if (context.invocation.operands.empty()) return {};
  const std::string& typed = context.invocation.operands.front();
  const std::vector<StoredTruck> trucks = StoredFleet(context.folder).readTrucks();
  // Added and imported rows carry logKeyOf of their truck, so a stored truck is looked up by that
  // key and not by the number as typed.
  if (const StoredTruck* truck = findTruckByNumber(trucks, typed)) return logKeyOf(truck->record);
  // Only blanks at the end are dropped: "12 " becomes "12", while leading blanks and case stay as
  // typed. The test for empty keeps back() from being called on an empty string.
  std::string key = typed;
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

// One body serves both lists: `each` is the log's member function that visits the rows, and
// `cells` and `json` turn a row into output. The header and `cells` must agree in order and
// number, since nothing here compares them.
template <class Row>
int listRows(CommandContext& context, const std::vector<std::string>& header,
             void (ActualsLog::*each)(const std::string&, const DatePeriod&, const std::function<void(const Row&)>&) const,
             std::vector<std::string> (*cells)(const Row&), Json (*json)(const Row&)) {
  // The dates are settled before the log is opened, so a bad --from or --to ends the command
  // first.
  const DatePeriod period = periodOf(context.invocation.value("--from"), context.invocation.value("--to"));
  const std::string truck = listedTruck(context);
  const std::string format = context.invocation.value("--format");
  const auto log = openActualsLog(context, ActualsLog::Use::read);
  std::string text;
  std::vector<std::vector<std::string>> table{header};
  Json list = Json::array();
  // The CSV header goes in before any row is seen, so a period without rows still gives a file
  // with its column names.
  if (format == "csv") text = csvRecord(header);
  ((*log).*each)(truck, period, [&](const Row& row) {
    // Rows are gathered, not printed: output is written once after the last row, so an exception
    // on the way leaves no partial list.
    if (format == "csv") {
      text += csvRecord(cells(row));
    } else if (format == "json") {
      list.push_back(json(row));
    } else {
      // A table is for a terminal: what came from a file is shown escaped.
      std::vector<std::string> shown = cells(row);
      for (std::string& cell : shown) cell = shownText(cell);
      table.push_back(std::move(shown));
    }
  });
  if (format == "json") {
    text = jsonText(list);
  } else if (format != "csv") {
    // The table starts with the header as its first row, so a size of 1 means no row was found.
    // The message shows the period's own dates, which include any default that periodOf filled in.
    text = table.size() == 1 ? "Nothing logged from " + period.from + " to " + period.to + "\n" : alignedTable(table);
  }
  context.out << text;
  return status::success;
}

// The log holds the numbers as the files and options gave them, read as
// the program reads figures (single precision): shown in that precision.
std::string exactText(double value) { return exactNumber(static_cast<float>(value)); }

// The cells follow the header given in runFuelList; a column moved or added here must be moved or
// added there.
std::vector<std::string> fuelCells(const FuelPurchase& row) {
  return {row.date, row.truck, std::string(productName(row.product)), exactText(row.gallons), exactText(row.amount),
          row.state, row.reference};
}

// The casts give JSON the same precision as exactText gives the cells. A 512.3 read in single
// precision is held as 512.29998779296875 in a double, and narrowing returns the float nearest
// 512.3.
Json fuelJson(const FuelPurchase& row) {
  return Json{{"date", row.date},           {"truck_number", row.truck},   {"product", std::string(productName(row.product))},
              {"gallons", static_cast<float>(row.gallons)}, {"amount", static_cast<float>(row.amount)},        {"state", row.state},
              {"reference", row.reference}};
}

// Pay is a single figure here: the import has already added the fuel surcharge and accessorials to
// it before storing.
std::vector<std::string> loadCells(const LoadRun& row) {
  return {row.date, row.truck, exactText(row.loadedMiles), exactText(row.emptyMiles), exactText(row.pay),
          row.reference};
}

Json loadJson(const LoadRun& row) {
  return Json{{"date", row.date},
              {"truck_number", row.truck},
              {"loaded_miles", static_cast<float>(row.loadedMiles)},
              {"empty_miles", static_cast<float>(row.emptyMiles)},
              {"pay", static_cast<float>(row.pay)},
              {"reference", row.reference}};
}

}  // namespace

// The options are checked first, then the truck is found, and only then is the log opened for
// writing, so a mistyped option or an unknown truck leaves the log untouched.
int runFuelAdd(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  FuelPurchase row;
  row.date = dateOption(invocation);
  row.gallons = optionNumber(invocation, "--gallons");
  row.amount = optionNumber(invocation, "--amount");
  row.state = invocation.value("--state");
  row.reference = invocation.value("--reference");
  // Without the option the row keeps the product that a new FuelPurchase starts with.
  if (invocation.has("--product")) {
    const auto product = productNamed(invocation.value("--product"));
    if (!product)
      throw CommandError("--product takes diesel, reefer or def, not '" + invocation.value("--product") + "'",
                         status::misuse);
    row.product = *product;
  }
  row.truck = logKeyOf(storedTruck(context).record);
  const auto log = openActualsLog(context, ActualsLog::Use::write);
  return reportAdded(context, row.truck, "fuel purchase of " + row.date, log->addFuel(std::vector{row}));
}

int runLoadsAdd(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  LoadRun row;
  row.date = dateOption(invocation);
  row.loadedMiles = optionNumber(invocation, "--loaded");
  row.emptyMiles = optionNumber(invocation, "--empty");
  row.pay = optionNumber(invocation, "--pay");
  row.reference = invocation.value("--reference");
  // Zero is accepted, as for a run with no empty miles; the import applies the same limit to its
  // rows.
  if (row.loadedMiles < 0 || row.emptyMiles < 0) throw CommandError("miles cannot be below 0", status::misuse);
  row.truck = logKeyOf(storedTruck(context).record);
  const auto log = openActualsLog(context, ActualsLog::Use::write);
  return reportAdded(context, row.truck, "load of " + row.date, log->addLoads(std::vector{row}));
}

int runFuelList(CommandContext& context) {
  return listRows<FuelPurchase>(context, {"date", "truck_number", "product", "gallons", "amount", "state", "reference"},
                                &ActualsLog::eachFuel, fuelCells, fuelJson);
}

int runLoadsList(CommandContext& context) {
  return listRows<LoadRun>(context, {"date", "truck_number", "loaded_miles", "empty_miles", "pay", "reference"},
                           &ActualsLog::eachLoad, loadCells, loadJson);
}

}  // namespace lodewise::command
