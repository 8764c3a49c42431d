// The log of loads and fuel through the real binary, against a real
// actuals.db: fuel-card and load-log files as those programs write them,
// the plan beside the actual, --apply and quote.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "cli/run_lodewise.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "cli/small_fleet.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

using ::testing::HasSubstr;

// A fuel card's export: its own column names, MM/DD/YYYY dates, tractor
// diesel, reefer fuel, DEF and a cash advance.
const std::string kFuelCard =
    "Card Number,Unit,Trans. Date,Location Name,Location State/Province,Invoice,Product Code,Quantity,Amount\r\n"
    "xxxx1234,T-100,03/02/2026,PILOT 123,TX,IN1001,ULSD,500,2000.00\r\n"
    "xxxx1234,T-100,03/09/2026,LOVES 456,OK,IN1002,ULSD,300,1300.00\r\n"
    "xxxx1234,T-100,03/09/2026,LOVES 456,OK,IN1003,RFR,20,80.00\r\n"
    "xxxx1234,T-100,03/10/2026,TA 789,KS,IN1004,DEF,10,40.00\r\n"
    "xxxx1234,T-100,03/13/2026,TA 789,KS,IN1005,CADV,,200.00\r\n"
    "xxxx1234,T-100,03/16/2026,TA 789,KS,IN1006,ULSD,77,300.00\r\n";

// A load log kept in a spreadsheet: ISO dates, pay in three columns.
const std::string kLoadLog =
    "Load #,Truck,Pickup Date,Delivery Date,Loaded Miles,Deadhead,Line Haul,Fuel Surcharge,Accessorials\n"
    "L-1,T-100,2026-03-01,2026-03-03,1500,400,2100,250,50\n"
    "L-2,T-100,2026-03-14,2026-03-15,1700,600,2500,300,0\n"
    "L-3,T-100,2026-03-15,2026-03-16,999,99,9999,0,0\n";

// The fixture of these tests: a temporary folder with the small fleet and the two import files.
// The files are only written here, not imported, so a new Logged has no actuals.db and a test can
// check that a refused command leaves none behind.
struct Logged {
  TempFolder folder;
  Logged() {
    writeSmallFleet(folder);
    folder.writeFile("fuel.csv", kFuelCard);
    folder.writeFile("loads.csv", kLoadLog);
  }
  // The arguments are taken by value, so putting -C and the folder in front leaves the caller's
  // list as it was. The --apply test relies on this when it builds its dry run and its real run
  // from the same list.
  ProcessResult run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-C", folder.path()});
    return runLodewise(arguments);
  }
  // The ASSERT macros return from the function they stand in, which is why this one returns void.
  // Tests that need both logs filled call it first.
  void importBoth() const {
    const ProcessResult fuel = run({"fuel", "import", folder.pathOf("fuel.csv")});
    ASSERT_EQ(fuel.status, 0) << fuel.err;
    const ProcessResult loads = run({"loads", "import", folder.pathOf("loads.csv")});
    ASSERT_EQ(loads.status, 0) << loads.err;
  }
};

// The steps build on one another: the dry run must leave no log, the first import fills it, and
// the second finds the rows of the first as doubles.
TEST(Actuals, ImportsAFuelCardAndALoadLogCountingDoublesAndWhatIsNotFuel) {
  const Logged logged;
  const ProcessResult dry = logged.run({"fuel", "import", logged.folder.pathOf("fuel.csv"), "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // Of the six rows of the card, three are tractor diesel, one reefer fuel and one DEF, which
  // makes 5 purchases; the cash advance is the 1 that is not fuel.
  EXPECT_EQ(dry.out, logged.folder.pathOf("fuel.csv") +
                         ": 5 purchases can be added, 0 skipped as doubles, 1 skipped as not fuel; nothing was "
                         "added (--dry-run)\n");
  // This has to stand before the real import below, which creates the file. A dry run may not
  // leave even an empty log.
  EXPECT_FALSE(logged.folder.exists("actuals.db"));

  const ProcessResult fuel = logged.run({"fuel", "import", logged.folder.pathOf("fuel.csv")});
  EXPECT_EQ(fuel.status, 0) << fuel.err;
  EXPECT_EQ(fuel.out,
            logged.folder.pathOf("fuel.csv") + ": 5 purchases added, 0 skipped as doubles, 1 skipped as not fuel\n");
  // The same file again: the 5 stored purchases are now doubles, while the cash advance, which was
  // not stored, is still counted as not fuel.
  const ProcessResult again = logged.run({"fuel", "import", logged.folder.pathOf("fuel.csv")});
  EXPECT_EQ(again.out,
            logged.folder.pathOf("fuel.csv") + ": 0 purchases added, 5 skipped as doubles, 1 skipped as not fuel\n");
  const ProcessResult loads = logged.run({"loads", "import", logged.folder.pathOf("loads.csv")});
  EXPECT_EQ(loads.out, logged.folder.pathOf("loads.csv") + ": 3 loads added, 0 skipped as doubles\n");

  // Both ends of the period count: the DEF of 10 March is listed and the diesel of 16 March is
  // not. The product codes come out as diesel, reefer and def.
  const ProcessResult list =
      logged.run({"fuel", "list", "T-100", "--from", "2026-03-01", "--to", "2026-03-10", "--format", "csv"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out,
            "date,truck_number,product,gallons,amount,state,reference\r\n"
            "2026-03-02,T-100,diesel,500,2000,TX,IN1001\r\n"
            "2026-03-09,T-100,diesel,300,1300,OK,IN1002\r\n"
            "2026-03-09,T-100,reefer,20,80,OK,IN1003\r\n"
            "2026-03-10,T-100,def,10,40,KS,IN1004\r\n");
  // The pickup date places a load in the period. L-2 is picked up on 14 March and delivered on the
  // 15th, so by delivery date only L-1 would be listed; L-3 is picked up a day too late.
  const ProcessResult loadList = logged.run({"loads", "list", "--from", "2026-03-01", "--to", "2026-03-14", "--format", "json"});
  const auto rows = nlohmann::json::parse(loadList.out);
  ASSERT_EQ(rows.size(), 2u);
  // 2100 + 250 + 50 = 2400.
  EXPECT_EQ(rows[0]["pay"], 2400);  // line haul, surcharge and accessorials
  EXPECT_EQ(rows[1]["reference"], "L-2");
}

// Compares the JSON figures with values worked out by hand, then looks in the printed table for
// the same net figures and for the order of the loads.
TEST(Actuals, ThePlanBesideTheActualMatchesTheHandWorkedFigures) {
  const Logged logged;
  logged.importBoth();
  // The 14 days from the 1st to the 14th, both counted, make exactly 2 weeks. They leave out L-3
  // and the diesel of 16 March, whose odd amounts would upset the sums below if they were let in.
  const ProcessResult actual =
      logged.run({"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-14", "--format", "json"});
  ASSERT_EQ(actual.status, 0) << actual.err;
  const auto trucks = nlohmann::json::parse(actual.out);
  ASSERT_EQ(trucks.size(), 1u);
  const auto& t = trucks[0];
  EXPECT_EQ(t["truck_number"], "T-100");
  EXPECT_EQ(t["from"], "2026-03-01");
  EXPECT_EQ(t["to"], "2026-03-14");
  EXPECT_EQ(t["weeks"], 2);
  // The worked-example truck (revenue 108040, expenses 70870 a year) over
  // two weeks: 4200 miles for 5200, diesel 800 gal for 3300, other fuel 120.
  const std::vector<std::pair<std::string, double>> expected{
      {"plan_miles_per_week", 2000},       {"actual_miles_per_week", 2100},
      {"plan_deadhead_percent", 20},       {"actual_deadhead_percent", 23.809524},
      {"plan_fuel_price", 1.25},           {"actual_fuel_price", 4.125},
      {"plan_miles_per_gallon", 5},        {"actual_miles_per_gallon", 5.25},
      {"plan_fuel_cost_per_mile", 0.25},   {"actual_fuel_cost_per_mile", 0.8142857},
      {"plan_revenue", 4155.3846},         {"actual_revenue", 5200},
      {"plan_revenue_per_mile", 1.0388462}, {"actual_revenue_per_mile", 1.2380952},
      {"plan_expenses", 2725.7692},        {"actual_expenses", 5175.7692},
      {"plan_cost_per_mile", 0.6814423},   {"actual_cost_per_mile", 1.232326},
      {"plan_net", 1429.6154},             {"actual_net", 24.230769},
  };
  // The plan's yearly sums are scaled by 2/52: 108040 becomes 4155.38. The actual ones come from
  // the logs: 1000 empty of 4200 miles is 23.81 percent, 3300 / 800 is 4.125 a gallon, 4200 / 800
  // is 5.25 miles a gallon, and (3300 + 120) / 4200 is .8142857 a mile.
  for (const auto& [key, value] : expected) {
    // t is const, and operator[] of a const JSON object has no defined result for a key that is
    // absent, so the key is looked for first.
    ASSERT_TRUE(t.contains(key)) << key;
    // A figure that cannot be told is null, and get<double> throws on null; this stops with the
    // key's name instead.
    ASSERT_TRUE(t[key].is_number()) << key;
    // The tolerance is relative above 1 and absolute below: about .01 for 5175.7692, but 2e-6 for
    // .25. The expected values are rounded by hand, so an exact comparison would fail.
    EXPECT_NEAR(t[key].get<double>(), value, 2e-6 * std::max(1.0, std::abs(value))) << key;
  }

  const ProcessResult table = logged.run({"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-14", "--loads"});
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_THAT(table.out, HasSubstr("Truck T-100, 2026-03-01 to 2026-03-14 (2.0 weeks)\n"));
  // The difference is taken before rounding: 24.2308 - 1429.6154 = -1405.3846, shown as -1405.38.
  // Subtracting the two rounded columns would give -1405.39.
  EXPECT_THAT(table.out, HasSubstr("Net                    1429.62    24.23    -1405.38\n"));
  // Each load at the planned .6814423 a mile: L-1 1900 miles cost 1294.74,
  // L-2 2300 miles cost 1567.32; the smaller profit first.
  const auto first = table.out.find("L-1");
  const auto second = table.out.find("L-2");
  // find gives npos, the largest value, for text that is absent; a missing L-1 is stopped here,
  // before the two positions are compared.
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_THAT(table.out, HasSubstr("1294.74"));
  // The profit of L-2, where the line before looks for the cost of L-1.
  EXPECT_THAT(table.out, HasSubstr("1232.68"));
}

// Logs a load but no fuel, so the miles and the pay are known and whatever rests on gallons or
// fuel money is not. The same gap is then checked in the three output formats.
TEST(Actuals, FiguresTheLogCannotTellAreLeftOutInTheTableAndNullInJson) {
  const Logged logged;
  ASSERT_EQ(logged.run({"loads", "add", "T-100", "--date", "2026-03-02", "--loaded", "900", "--empty", "100",
                        "--pay", "1500", "--reference", "X1"})
                .status,
            0);
  const ProcessResult json =
      logged.run({"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-07", "--format", "json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const auto t = nlohmann::json::parse(json.out)[0];
  // The expenses and the net are in this list too: without the fuel money the actual costs are
  // incomplete, and a net worked out from them would look better than it was.
  for (const char* key : {"actual_fuel_price", "actual_miles_per_gallon", "actual_fuel_cost_per_mile",
                          "actual_expenses", "actual_cost_per_mile", "actual_net"})
    EXPECT_TRUE(t[key].is_null()) << key;
  // 900 loaded and 100 empty miles over the 7 days from the 1st to the 7th, which is one week.
  EXPECT_EQ(t["actual_miles_per_week"], 1000);
  const ProcessResult csv = logged.run({"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-07", "--format", "csv"});
  // After the week count the cells come in pairs, plan then actual: miles 2000 and 1000, loaded
  // 1600 and 900, empty 400 and 100, deadhead 20 and 10. The fuel price 1.25 and the mileage 5 are
  // each followed by an empty cell for the actual.
  EXPECT_THAT(csv.out, HasSubstr("\r\nT-100,2026-03-01,2026-03-07,1,2000,1000,1600,900,400,100,20,10,1.25,,5,,"));
  // Dividing by zero gallons in floating point gives inf or nan, which a spreadsheet could not
  // read as an empty cell.
  EXPECT_THAT(csv.out, ::testing::Not(HasSubstr("inf")));
  EXPECT_THAT(csv.out, ::testing::Not(HasSubstr("nan")));
  const ProcessResult table = logged.run({"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-07"});
  // The line break right after the planned price shows that the row ends there, without a
  // placeholder or trailing blanks where the actual would stand.
  EXPECT_THAT(table.out, HasSubstr("\nFuel price               1.250\n"));
}

// Puts one bad row between good ones and checks the message, the exit status and that the good
// rows were not kept.
TEST(Actuals, ABadRowIsNamedByLineAndColumnAndNothingOfTheFileIsStored) {
  struct Case {
    const char* what;
    std::string row;  // the third data row, on line 4
    std::string message;
  };
  const std::string head = "Unit,Date,Gallons,Amount,Invoice\n";
  const std::string good = "T-100,2026-03-02,100,400,A1\nT-100,2026-03-03,100,410,A2\n";
  const Case cases[] = {
      {"a truck not stored", "T-999,2026-03-04,100,400,A3", ":4: Unit: no stored truck numbered 'T-999'"},
      {"a date that cannot be read", "T-100,2026-02-30,100,400,A3", ":4: Date: '2026-02-30' is not a date"},
      {"a number that cannot be read", "T-100,2026-03-04,1o0,400,A3", ":4: Gallons: '1o0' is not a number"},
      {"a missing cell", "T-100,2026-03-04,100,,A3", ":4: Amount: no number"},
      {"a short row", "T-100,2026-03-04,100", ":4: 3 fields where the header has 5"},
      // A cell with an escape sequence is shown escaped, never sent to the terminal.
      {"a control character", "T-100\x1b[2J,2026-03-04,100,400,A3",
       ":4: Unit: no stored truck numbered 'T-100\\033[2J'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder for each case, so that the check for actuals.db speaks of this import alone.
    const Logged logged;
    // One more good row follows the bad one, so rows on both sides of the problem must be missing
    // from the log.
    logged.folder.writeFile("bad.csv", head + good + c.row + "\nT-100,2026-03-05,100,420,A4\n");
    const ProcessResult result = logged.run({"fuel", "import", logged.folder.pathOf("bad.csv")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr(logged.folder.pathOf("bad.csv") + c.message));
    // The closing line for the whole file comes in addition to the message that names the row.
    EXPECT_THAT(result.err, HasSubstr("lodewise: " + logged.folder.pathOf("bad.csv") + ": nothing was added"));
    EXPECT_FALSE(logged.folder.exists("actuals.db"));
  }
}

// First the order of day and month, then columns with unfamiliar names: in both halves the import
// refuses to guess and succeeds once an option tells it.
TEST(Actuals, DatesThatCouldBeReadTwoWaysNeedTheirFormat) {
  const Logged logged;
  // No day or month here is above 12, so nothing in the file settles the order: 03/04 could be 4
  // March or 3 April.
  logged.folder.writeFile("eu.csv", "Unit,Date,Gallons,Amount\nT-100,03/04/2026,100,400\nT-100,05/04/2026,50,200\n");
  const ProcessResult refused = logged.run({"fuel", "import", logged.folder.pathOf("eu.csv")});
  EXPECT_EQ(refused.status, 1);
  EXPECT_THAT(refused.err, HasSubstr(":2: Date: '03/04/2026' and every other date of the file could be read month "
                                     "first or day first; give --date-format"));
  const ProcessResult read =
      logged.run({"fuel", "import", logged.folder.pathOf("eu.csv"), "--date-format", "DD/MM/YYYY"});
  EXPECT_EQ(read.status, 0) << read.err;
  // Read day first, the dates are 3 and 5 April and both fall in this period. Month first they
  // would be 4 March and 4 May, both outside it.
  const ProcessResult list = logged.run({"fuel", "list", "--from", "2026-04-01", "--to", "2026-04-30", "--format", "csv"});
  EXPECT_THAT(list.out, HasSubstr("\r\n2026-04-03,T-100,"));
  EXPECT_THAT(list.out, HasSubstr("\r\n2026-04-05,T-100,"));
  // A column under a name of its own, with --map.
  logged.folder.writeFile("odd.csv", "Rig,When,Gal,Paid\nT-100,2026-05-02,10,40\n");
  const ProcessResult unmapped = logged.run({"fuel", "import", logged.folder.pathOf("odd.csv")});
  EXPECT_THAT(unmapped.err, HasSubstr("no column for truck (looked for truck, truck number, unit"));
  // The names given to --map are matched in any letter case: when finds the column When, and GAL
  // finds Gal.
  const ProcessResult mapped = logged.run({"fuel", "import", logged.folder.pathOf("odd.csv"), "--map", "truck=Rig",
                                           "--map", "date=when", "--map", "gallons=GAL", "--map", "amount=Paid"});
  EXPECT_EQ(mapped.status, 0) << mapped.err;
}

// Rows are stored as they are read; a problem found later, even at the end
// of the file (dates that could be read both ways), takes them all back,
// from a file or standard input, into a log with rows or a new one.
TEST(Actuals, AProblemFoundLateTakesBackEveryRowStoredBeforeIt) {
  const std::string head = "Unit,Date,Product,Gallons,Amount,Invoice\n";
  std::string manyThenBad = head;
  for (int i = 0; i < 300; ++i) manyThenBad += "T-100,2026-04-01,ULSD,100,400,G" + std::to_string(i) + "\n";
  manyThenBad += "T-100,2026-04-02,ULSD,100,400x,B\nT-100,2026-04-03,ULSD,100,400,G-last\n";
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> messages;  // in this order
  };
  // In the second case the first row has two problems, and the doubt about the dates must be told
  // before its bad amount. In the third, 25/02/2026 can only be day first; it counts although its
  // row is a cash advance, and the file is refused at that line.
  const Case cases[] = {
      {"a bad row after 300 good ones", manyThenBad, {":302: Amount: '400x' is not a number"}},
      {"dates in doubt, told at a row with a problem of its own",
       head + "T-100,03/04/2026,ULSD,100,x,A1\nT-100,04/05/2026,ULSD,100,400,A2\nT-100,05/06/2026,DEF,10,40,A3\n",
       {":2: Date: '03/04/2026' and every other date of the file could be read month first or day first",
        ":2: Amount: 'x' is not a number"}},
      {"the day first in a row that is not fuel",
       head + "T-100,03/02/2026,ULSD,100,400,A1\nT-100,25/02/2026,CADV,,200,A2\nT-100,03/04/2026,ULSD,100,400,A3\n",
       {":3: Date: '25/02/2026' has the day first; give --date-format DD/MM/YYYY"}},
  };
  // The wide period takes in the dates of these files, so two listings compared as text show
  // whether a row was added or lost.
  auto listed = [](const Logged& logged) {
    return logged.run({"fuel", "list", "--from", "2000-01-01", "--to", "2099-12-31", "--format", "csv"}).out;
  };
  for (const Case& c : cases) {
    // The three loops run each file in four settings: from a file or standard input, into an
    // existing log or none.
    for (const bool fromStandardInput : {false, true}) {
      for (const bool logBefore : {false, true}) {
        SCOPED_TRACE(std::string(c.what) + (fromStandardInput ? ", standard input" : ", a file") +
                     (logBefore ? ", a log with rows" : ", no log"));
        const Logged logged;
        if (logBefore) {
          ASSERT_EQ(logged.run({"fuel", "import", logged.folder.pathOf("fuel.csv")}).status, 0);
        }
        // Taken after the optional import and before the bad one, so it is the state that the
        // failed import must bring back. Listing does not create actuals.db, as the check for its
        // absence below needs.
        const std::string before = listed(logged);
        logged.folder.writeFile("bad.csv", c.file);
        RunOptions options;
        std::vector<std::string> arguments{"-C", logged.folder.path(), "fuel", "import", logged.folder.pathOf("bad.csv")};
        // The same bytes are sent as input and the path, the last argument, becomes a dash. The
        // messages then say standard input where the path stood, hence the name chosen below.
        if (fromStandardInput) {
          options.input = c.file;
          arguments.back() = "-";
        }
        const ProcessResult result = runLodewise(arguments, options);
        EXPECT_EQ(result.status, 1);
        const std::string name = fromStandardInput ? "standard input" : logged.folder.pathOf("bad.csv");
        // Each search starts where the message before was found, so messages in the wrong order
        // fail. When one is not found the position stays, and the next is still looked for.
        std::size_t at = 0;
        for (const std::string& message : c.messages) {
          const std::size_t found = result.err.find(name + message, at);
          EXPECT_NE(found, std::string::npos) << message << "\n" << result.err;
          at = found == std::string::npos ? at : found;
        }
        EXPECT_THAT(result.err, HasSubstr("lodewise: " + name + ": nothing was added"));
        // With no log before, an import from a file must leave no actuals.db. In the other
        // settings the listing has to be the same as before.
        if (!logBefore && !fromStandardInput) {
          EXPECT_FALSE(logged.folder.exists("actuals.db"));
        } else {
          EXPECT_EQ(listed(logged), before);
        }
      }
    }
  }
}

// Runs the same --apply first as a trial and then for real, comparing the truck file's bytes
// around each, and ends with a period that has nothing to apply.
TEST(Actuals, ApplySetsThePlanFromThePeriodThroughTheTruckSaveAndItsDryRunChangesNothing) {
  const Logged logged;
  logged.importBoth();
  // The bytes of the truck file before either run; the trial and the later check of the other
  // records are both measured against them.
  const std::string before = logged.folder.readFile("trucknum.dat");
  const std::vector<std::string> apply{"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-14", "--apply"};
  std::vector<std::string> dry = apply;
  dry.push_back("--dry-run");
  const ProcessResult trial = logged.run(dry);
  EXPECT_EQ(trial.status, 0) << trial.err;
  // The new plan is the period's weekly average: 4200 miles over 2 weeks give 2100.
  EXPECT_THAT(trial.out, HasSubstr("Miles per week          2000    2100\n"));
  // 400 + 600 empty miles over the same 2 weeks give 500 a week.
  EXPECT_THAT(trial.out, HasSubstr("Empty miles per week     400     500\n"));
  EXPECT_THAT(trial.out, HasSubstr("Fuel price              1.25   4.125\n"));
  EXPECT_THAT(trial.out, HasSubstr("Fuel mileage               5    5.25\n"));
  EXPECT_THAT(trial.out, HasSubstr("Nothing was saved (--dry-run)"));
  EXPECT_EQ(logged.folder.readFile("trucknum.dat"), before);

  const ProcessResult applied = logged.run(apply);
  EXPECT_EQ(applied.status, 0) << applied.err;
  EXPECT_THAT(applied.out, HasSubstr("Saved\n"));
  const auto shown = nlohmann::json::parse(logged.run({"show", "T-100", "--format", "json"}).out);
  // dump without arguments writes no blank after the colon, which the texts below depend on.
  // Searching the whole text finds a field at whatever depth it is nested. The opening quote keeps
  // miles_per_week from matching the end of loaded_miles_per_week.
  const std::string text = shown.dump();
  EXPECT_THAT(text, HasSubstr("\"miles_per_week\":2100"));
  // 1500 + 1700 loaded miles over 2 weeks are 1600 a week, which happens to be the planned figure
  // already.
  EXPECT_THAT(text, HasSubstr("\"loaded_miles_per_week\":1600"));
  EXPECT_THAT(text, HasSubstr("\"empty_miles_per_week\":500"));
  EXPECT_THAT(text, HasSubstr("\"fuel_price\":4.125"));
  EXPECT_THAT(text, HasSubstr("\"fuel_mileage\":5.25"));
  // Only that record changed; the others are as they were, byte for byte.
  const std::string after = logged.folder.readFile("trucknum.dat");
  // The sizes are compared first, so that a record added or lost shows as such. T-100 is the first
  // record; what follows its kSize bytes must be untouched.
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(TruckRecord::kSize), before.substr(TruckRecord::kSize));
  // A period without loads changes nothing.
  const ProcessResult nothing =
      logged.run({"actual", "T-100", "--from", "2025-01-01", "--to", "2025-01-31", "--apply"});
  EXPECT_EQ(nothing.status, 1);
  EXPECT_THAT(nothing.err, HasSubstr("no loads logged from 2025-01-01 to 2025-01-31; nothing was changed"));
  // Compared with the file as the successful --apply left it, not with the first state.
  EXPECT_EQ(logged.folder.readFile("trucknum.dat"), after);
}

// The full-screen program holds trucknum.dat for its run: --apply waits its
// turn as a second copy does, while the log, which is not the program's
// one-copy file, is written all the same.
TEST(Actuals, WhileTheProgramRunsApplyIsRefusedAndTheLogIsStillWritten) {
  const Logged logged;
  logged.importBoth();
  PosixFileSystem running(logged.folder.path());
  // The test's own process takes the files here as the full-screen program would, and held lives
  // to the end of the test, so the commands below meet them in use.
  RunFiles held = RunFiles::take(running);
  ASSERT_EQ(held.claim, RunFiles::Claim::taken);
  const std::string before = logged.folder.readFile("trucknum.dat");
  const ProcessResult apply =
      logged.run({"actual", "T-100", "--from", "2026-03-01", "--to", "2026-03-14", "--apply"});
  // A status of its own: refused data gives 1 and a misused command 2 in these tests.
  EXPECT_EQ(apply.status, 3);
  EXPECT_THAT(apply.err, HasSubstr(std::string{kFilesInUseMessage}));
  EXPECT_EQ(logged.folder.readFile("trucknum.dat"), before);
  // Run while the files are still held, which shows that logging a load does not wait for them.
  const ProcessResult add = logged.run({"loads", "add", "T-100", "--date", "2026-03-05", "--loaded", "10", "--empty",
                                        "0", "--pay", "20", "--reference", "L-9"});
  EXPECT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "T-100: load of 2026-03-05 logged\n");
}

// Checks the quote for a load of 800 loaded and 200 empty miles at 1000, where the pay per mile is
// a round 1.
TEST(Actuals, QuoteWorksALoadOutAtThePlannedCostPerMile) {
  const Logged logged;
  const ProcessResult quote = logged.run({"quote", "T-100", "--loaded", "800", "--empty", "200", "--pay", "1000",
                                          "--target", "52000", "--format", "json"});
  ASSERT_EQ(quote.status, 0) << quote.err;
  const auto q = nlohmann::json::parse(quote.out);
  // 1000 miles at .6814423; the target: (70870 + 52000) / 104000 a mile.
  EXPECT_NEAR(q["cost"].get<double>(), 681.4423, 1e-3);
  // The pay of 1000 less the cost of 681.4423. The pay that breaks even is the cost itself,
  // 681.4423.
  EXPECT_NEAR(q["profit"].get<double>(), 318.5577, 1e-3);
  EXPECT_NEAR(q["break_even_pay"].get<double>(), 681.4423, 1e-3);
  // Only the loaded miles count here, 1000 / 800 = 1.25; the next figure divides by the 1000 miles
  // driven, giving 1.
  EXPECT_NEAR(q["pay_per_loaded_mile"].get<double>(), 1.25, 1e-6);
  EXPECT_NEAR(q["pay_per_mile"].get<double>(), 1.0, 1e-6);
  EXPECT_NEAR(q["deadhead_percent"].get<double>(), 20, 1e-6);
  // 122870 / 104000 is 1.1814423 a mile, times 1000 miles.
  EXPECT_NEAR(q["pay_for_target"].get<double>(), 1181.4423, 1e-3);
}

TEST(Actuals, RowsOfATruckPurgedSinceStayAndAreNamedOnALastLine) {
  const Logged logged;
  logged.importBoth();
  // Logged while T-7 is still stored, because a row for an unknown truck number is refused.
  ASSERT_EQ(logged.run({"fuel", "add", "T-7", "--date", "2026-03-05", "--gallons", "50", "--amount", "200"}).status, 0);
  // T-7 purged: the truck file without its record.
  const std::string trucks = logged.folder.readFile("trucknum.dat");
  // T-7 is the second record: the first is kept, the bytes from kSize up to twice kSize are left
  // out, and the rest moves up.
  logged.folder.writeFile("trucknum.dat", trucks.substr(0, TruckRecord::kSize) + trucks.substr(2 * TruckRecord::kSize));
  logged.folder.writeFile("del.dat", "");
  const ProcessResult actual = logged.run({"actual", "--from", "2026-03-01", "--to", "2026-03-14"});
  EXPECT_EQ(actual.status, 0) << actual.err;
  // ends_with rather than a search, since the note has to be the last line of the output.
  EXPECT_TRUE(actual.out.ends_with("\nLogged in the period but no longer stored: T-7\n")) << actual.out;
  // The log can still be listed by the number of a truck that is no longer in the truck file.
  const ProcessResult list = logged.run({"fuel", "list", "T-7", "--from", "2026-03-01", "--to", "2026-03-14", "--format", "csv"});
  EXPECT_THAT(list.out, HasSubstr("2026-03-05,T-7,diesel,50,200"));
}

// 13 weeks are 91 days with today counted, so the period starts 90 days ago. Loads on both ends
// and one just before the start pin this down.
TEST(Actuals, TheDefaultPeriodIsThe13WeeksUpToToday) {
  const Logged logged;
  // Gives the local calendar date a number of days back in the form the commands take.
  auto dayText = [](int daysAgo) {
    const std::time_t when = std::time(nullptr) - static_cast<std::time_t>(daysAgo) * 86400;
    std::tm local{};
    ::localtime_r(&when, &local);
    // A date as YYYY-MM-DD needs 10 characters and the closing zero, so 16 are enough.
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
  };
  for (const int daysAgo : {0, 90, 91}) {
    // The pay is one more than the age in days, 1, 91 and 92, so the sum tells which loads were
    // counted: with the oldest included it would be 184 instead of 92.
    ASSERT_EQ(logged.run({"loads", "add", "T-100", "--date", dayText(daysAgo), "--loaded", "100", "--empty", "0",
                          "--pay", std::to_string(daysAgo + 1)})
                  .status,
              0);
  }
  const auto t = nlohmann::json::parse(logged.run({"actual", "T-100", "--format", "json"}).out)[0];
  EXPECT_EQ(t["to"], dayText(0));
  EXPECT_EQ(t["from"], dayText(90));
  EXPECT_EQ(t["weeks"], 13);
  EXPECT_EQ(t["actual_revenue"], 1 + 91);  // today's and the one of 90 days ago, not 91
}

// Gives commands with a missing, malformed or contradictory option and checks the exit status and
// the reason given.
TEST(Actuals, CommandsThatAreMisusedSayWhy) {
  const Logged logged;
  struct Case {
    std::vector<std::string> arguments;
    // 2 when the command line itself is wrong, 1 when it is well formed but names a truck that is
    // not stored.
    int status;
    std::string message;
  };
  const Case cases[] = {
      {{"fuel", "add", "T-100", "--gallons", "1", "--amount", "1"}, 2, "lodewise: --date is needed"},
      {{"fuel", "add", "T-100", "--date", "3/2/26", "--gallons", "1", "--amount", "1"}, 2, "not a date as YYYY-MM-DD"},
      {{"fuel", "add", "T-100", "--date", "2026-03-02", "--gallons", "x", "--amount", "1"}, 2, "--gallons x: not a number"},
      {{"fuel", "add", "T-100", "--date", "2026-03-02", "--gallons", "1", "--amount", "1", "--product", "oil"}, 2,
       "--product takes diesel, reefer or def"},
      {{"loads", "add", "NOPE", "--date", "2026-03-02", "--loaded", "1", "--empty", "1", "--pay", "1"}, 1,
       "lodewise: no truck numbered 'NOPE'"},
      {{"actual", "--from", "2026-03-10", "--to", "2026-03-01"}, 2, "--from 2026-03-10 is after --to 2026-03-01"},
      {{"actual", "--apply"}, 2, "--apply sets the plan of one truck"},
      {{"actual", "T-100", "--dry-run"}, 2, "--dry-run goes only with --apply"},
  };
  // The cases share one folder, as a refused command leaves nothing behind for the next; the last
  // check confirms that for the log.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1]);
    const ProcessResult result = logged.run(c.arguments);
    EXPECT_EQ(result.status, c.status);
    EXPECT_THAT(result.err, HasSubstr(c.message));
  }
  EXPECT_FALSE(logged.folder.exists("actuals.db"));
}

// The files as the spreadsheets and fuel cards of other locales write them:
// each is read to the same purchases.
TEST(Actuals, ImportsReadTheCsvOfEverySpreadsheetAndFuelCard) {
  struct Case {
    const char* what;
    std::string file;
    std::vector<std::string> options;
  };
  // The one listing that the files below must lead to. It is written with decimal points and
  // without trailing zeros however the file spelled its numbers: 2.048,50 and $2,048.50 both
  // become 2048.5.
  const std::string stored =
      "date,truck_number,product,gallons,amount,state,reference\r\n"
      "2026-03-02,T-100,diesel,512.25,2048.5,TX,IN1001\r\n"
      "2026-03-09,T-100,def,10,1234.5,OK,IN1002\r\n";
  // Semicolons or tabs imply decimal commas here and commas imply decimal points, unless an option
  // says otherwise. The first file also has a quoted semicolon that must not split its cell, and
  // the tab file writes 10 gallons as 1,0E1.
  const Case cases[] = {
      {"a European fuel card: semicolons, decimal commas, BOM, CR LF, euro cells, a cleared row",
       "\xEF\xBB\xBF" "Unit;Trans. Date;State;Invoice;Product;Quantity;Amount\r\n"
       "T-100;02.03.2026;TX;IN1001;ULSD;512,25;2.048,50 \xE2\x82\xAC\r\n"
       ";;;;;;\r\n"
       "T-100;09.03.2026;OK;\"IN1002\";\"DEF; bulk\";10;\"1 234,50 \xE2\x82\xAC\"\r\n",
       {"--date-format", "DD.MM.YYYY"}},
      {"tabs with decimal commas", "Unit\tDate\tState\tInvoice\tProduct\tGallons\tAmount\n"
                                   "T-100\t2026-03-02\tTX\tIN1001\tULSD\t512,25\t2048,5\n"
                                   "T-100\t2026-03-09\tOK\tIN1002\tDEF\t1,0E1\t1234,50\n",
       {}},
      {"currency cells with thousands groups", "Unit,Date,State,Invoice,Product,Gallons,Amount\r\n"
                                               "T-100,2026-03-02,TX,IN1001,ULSD,512.25,\"$2,048.50\"\r\n"
                                               "T-100,2026-03-09,OK,IN1002,DEF,10,\"$1,234.50\"\r\n"
                                               ",,,,,,\r\n",
       {}},
      {"semicolons with decimal points, said outright", "Unit;Date;State;Invoice;Product;Gallons;Amount\n"
                                                         "T-100;2026-03-02;TX;IN1001;ULSD;512.25;2048.50\n"
                                                         "T-100;2026-03-09;OK;IN1002;DEF;10;1234.5\n",
       {"--decimal-point"}},
      {"commas with decimal commas, said outright", "Unit,Date,State,Invoice,Product,Gallons,Amount\n"
                                                     "T-100,2026-03-02,TX,IN1001,ULSD,\"512,25\",\"2048,50\"\n"
                                                     "T-100,2026-03-09,OK,IN1002,DEF,10,\"1.234,5\"\n",
       {"--decimal-comma"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Logged logged;
    logged.folder.writeFile("card.csv", c.file);
    std::vector<std::string> arguments{"fuel", "import", logged.folder.pathOf("card.csv")};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const ProcessResult result = logged.run(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    // The zeros matter as well: the cleared rows, which hold nothing but separators, are passed
    // over without being counted as doubles or as not fuel.
    EXPECT_EQ(result.out, logged.folder.pathOf("card.csv") +
                              ": 2 purchases added, 0 skipped as doubles, 0 skipped as not fuel\n");
    EXPECT_EQ(logged.run({"fuel", "list", "--from", "2026-03-01", "--to", "2026-03-31", "--format", "csv"}).out,
              stored);
  }
}

// The load log gets the same reading of numbers as the fuel card, here with two pay columns
// instead of three.
TEST(Actuals, ALoadLogComesFromStandardInputWithDecimalCommas) {
  const Logged logged;
  RunOptions options;
  options.input =
      "Load;Truck;Pickup Date;Loaded Miles;Deadhead;Line Haul;Fuel Surcharge\r\n"
      "L-1;T-100;2026-03-01;1.500;400;\"2.100,50 \xE2\x82\xAC\";249,50\r\n";
  // Called directly because Logged::run has no way to pass standard input; -C and the folder must
  // therefore be given here.
  const ProcessResult result = runLodewise({"-C", logged.folder.path(), "loads", "import", "-"}, options);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "standard input: 1 load added, 0 skipped as doubles\n");
  const auto rows = nlohmann::json::parse(
      logged.run({"loads", "list", "--from", "2026-03-01", "--to", "2026-03-01", "--format", "json"}).out);
  ASSERT_EQ(rows.size(), 1u);
  // With semicolons the point groups thousands, so 1.500 is fifteen hundred miles, not one and a
  // half.
  EXPECT_EQ(rows[0]["loaded_miles"], 1500);
  // 2100.50 + 249.50 = 2350; the missing accessorials column adds nothing.
  EXPECT_EQ(rows[0]["pay"], 2350);
}

// A file that is no CSV of the kind, or a number of the other convention,
// is named where it shows; nothing is stored.
TEST(Actuals, ACellOrFileTheReaderRefusesIsNamedAndNothingIsStored) {
  struct Case {
    const char* what;
    std::string file;
    std::string message;
  };
  const Case cases[] = {
      {"a decimal point where the semicolons give a comma",
       "Unit;Date;Gallons;Amount\nT-100;2026-03-02;100;400\nT-100;2026-03-03;100;1,234.50\n",
       ":3: Amount: '1,234.50' is not a number"},
      {"a quote never closed", "Unit,Date,Gallons,Amount\nT-100,2026-03-02,100,400\nT-100,\"2026-03-03,100,400\n",
       ":3: a quoted field is never closed"},
      {"a row with no end", "Unit,Date,Gallons,Amount\nT-100,2026-03-02,100,400\n" + std::string(100000, 'x'),
       ":3: more than 65536 bytes without the end of a row; the file was read no further"},
      {"a header only", "\xEF\xBB\xBF\r\n", ": empty file: the first line must be the header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Logged logged;
    logged.folder.writeFile("bad.csv", c.file);
    const ProcessResult result = logged.run({"fuel", "import", logged.folder.pathOf("bad.csv")});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr(logged.folder.pathOf("bad.csv") + c.message));
    EXPECT_THAT(result.err, HasSubstr("lodewise: " + logged.folder.pathOf("bad.csv") + ": nothing was added"));
    EXPECT_FALSE(logged.folder.exists("actuals.db"));
  }
  // A new folder for the two options that contradict each other; this is a misuse of the command,
  // so the status is 2 and not 1.
  const Logged logged;
  const ProcessResult both =
      logged.run({"fuel", "import", logged.folder.pathOf("fuel.csv"), "--decimal-comma", "--decimal-point"});
  EXPECT_EQ(both.status, 2);
  EXPECT_THAT(both.err, HasSubstr("lodewise: --decimal-comma and --decimal-point cannot both be given"));
}

// A file of many bad rows is told by its first problems, in the order of
// the file whichever check found them, and the count of the rest.
TEST(Actuals, ManyBadRowsAreToldByTheFirstFiftyAndTheCountOfTheRest) {
  // Two kinds of problem, 400 rows each, make 800 problems; the first 50 are told and the other
  // 750 counted.
  const Logged logged;
  std::string file = "Unit,Date,Gallons,Amount\n";
  for (int i = 0; i < 400; ++i) file += "T-100,2026-03-02,lots,400\n";  // lines 2 to 401: a number
  for (int i = 0; i < 400; ++i) file += "T-100,2026-03-02\n";           // lines 402 to 801: a short row
  logged.folder.writeFile("bad.csv", file);
  const ProcessResult result = logged.run({"fuel", "import", logged.folder.pathOf("bad.csv")});
  EXPECT_EQ(result.status, 1);
  const std::string path = logged.folder.pathOf("bad.csv");
  EXPECT_THAT(result.err, ::testing::StartsWith(path + ":2: Gallons: 'lots' is not a number"));
  EXPECT_THAT(result.err, HasSubstr(path + ":51: Gallons"));
  EXPECT_THAT(result.err, ::testing::Not(HasSubstr(path + ":52:")));
  EXPECT_THAT(result.err, ::testing::Not(HasSubstr("fields where the header has")));
  EXPECT_THAT(result.err, HasSubstr(path + ": and 750 more problems\n"));
  EXPECT_FALSE(logged.folder.exists("actuals.db"));
}

}  // namespace
}  // namespace lodewise::testing
