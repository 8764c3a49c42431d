// fleet, show, report and export through the real binary, over the small
// fleet, their outputs compared byte for byte with reviewed golden files
// (tests/command/golden; LODEWISE_UPDATE_GOLDEN=1 writes them anew).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "report/expected_report.h"
#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

std::string goldenPath(const std::string& name) { return std::string(COMMAND_TEST_DATA) + "/golden/" + name; }

// With LODEWISE_UPDATE_GOLDEN set, even to an empty value, the output replaces the golden file and
// nothing is compared, so such a run says nothing about whether the output is right. The ASSERT
// below leaves this function alone, not the test that called it, so a missing file does not keep
// the caller's loop from its next case.
void expectGolden(const std::string& name, const std::string& actual) {
  if (std::getenv("LODEWISE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(goldenPath(name), std::ios::binary) << actual;
    return;
  }
  std::ifstream in(goldenPath(name), std::ios::binary);
  ASSERT_TRUE(in) << "no golden file " << name;
  std::ostringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << name;
}

class CommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { writeSmallFleet(folder); }

  // The arguments are taken by value because the folder is put in front of them here: {"fleet"}
  // runs as -C FOLDER fleet. Tests that need another folder or a relative path call runLodewise
  // themselves.
  ProcessResult run(std::vector<std::string> arguments, const RunOptions& options = {}) {
    arguments.insert(arguments.begin(), {"-C", folder.path()});
    return runLodewise(arguments, options);
  }

  // The folder's files are as the fixture wrote them, and no other is there.
  void expectFilesUntouched() {
    EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
    EXPECT_EQ(folder.readFile("del.dat"), "2\r\n");
    EXPECT_FALSE(folder.exists("config.dat"));
  }

  // GoogleTest builds a new fixture object for each test, so each has a folder of its own, which
  // SetUp fills before the test's body runs.
  TempFolder folder;
};

TEST_F(CommandsTest, OutputsAreTheReviewedOnes) {
  struct Case {
    std::string golden;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
  };
  // The first two cases differ by their environment alone: LANG=C has a golden file of its own.
  // Options come in both spellings, "--format csv" and "--format=json", so both ways of reading
  // them are covered.
  const std::vector<Case> cases = {
      {"fleet_table.txt", {"fleet"}, {}},
      {"fleet_table_ascii.txt", {"fleet"}, {"LANG=C"}},
      {"fleet_by_net_with_target.txt", {"fleet", "--sort", "net", "--target", "50000"}, {}},
      {"fleet_set.txt", {"fleet", "--set", "fuel_price=4.25", "--set", "loaded_pay_per_mile=1.2"}, {}},
      {"fleet.csv", {"fleet", "--format", "csv", "--target", "50000"}, {}},
      {"fleet.json", {"fleet", "--format=json", "--sort=break-even"}, {}},
      {"fleet_set.json", {"fleet", "--format", "json", "--set", "fuel_price=4.25"}, {}},
      {"show_T-100.txt", {"show", "T-100", "--target", "50000"}, {}},
      {"show_BAD.json", {"show", "BAD", "--format", "json"}, {}},
      {"export.csv", {"export"}, {}},
      {"export.json", {"export", "--format", "json", "--target", "20000"}, {}},
  };
  for (const Case& c : cases) {
    RunOptions options;
    options.environment = c.environment;
    const ProcessResult result = run(c.arguments, options);
    EXPECT_EQ(result.status, 0) << c.golden << ": " << result.err;
    EXPECT_EQ(result.err, "") << c.golden;
    expectGolden(c.golden, result.out);
  }
  // The cases share one folder, so a command that wrote to it would also change what the later
  // cases read.
  expectFilesUntouched();
}

TEST_F(CommandsTest, NumbersReadInAnyLocaleWriteAPointAsDecimalMark) {
  // A locale whose decimal mark is a comma, where the system has one.
  const ProcessResult plain = run({"export"});
  // LC_ALL overrides LANG and the single LC_ variables, so the machine's own settings do not hide
  // the locale under test.
  for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
    RunOptions options;
    options.environment = {std::string("LC_ALL=") + locale};
    EXPECT_EQ(run({"export"}, options).out, plain.out) << locale;
  }
}

// BAD has a fuel mileage of 0 and cannot be worked out: it goes last under the four computed keys,
// but first under number, where only the name counts. By net the others are T-7 at 66440 - 133270
// = -66830, Ç-2 at 57080 - 50070 = 7010 and T-100 at 108040 - 70870 = 37170. By cost per mile they
// are T-100 at 70870 / 104000 = 0.681, Ç-2 at 0.963 and T-7 at 1.281.
TEST_F(CommandsTest, SortKeysOrderTheTrucksAscendingWithTheUncomputableLast) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"number", {"BAD", "T-100", "T-7", "Ç-2"}},  // by character code, as the index sorts
      {"net", {"T-7", "Ç-2", "T-100", "BAD"}},
      {"margin", {"T-7", "Ç-2", "T-100", "BAD"}},
      {"cost-per-mile", {"T-100", "Ç-2", "T-7", "BAD"}},
      {"break-even", {"T-100", "Ç-2", "T-7", "BAD"}},
  };
  for (const auto& [key, expected] : cases) {
    const ProcessResult result = run({"fleet", "--format", "csv", "--sort", key});
    ASSERT_EQ(result.status, 0) << key;
    // Lines that do not start with "truck," are passed over, the fleet's own line among them. The
    // prefix is 6 characters long, so the number runs from index 6 to the next comma:
    // "truck,T-7,..." gives "T-7".
    std::vector<std::string> order;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line))
      if (line.starts_with("truck,")) order.push_back(line.substr(6, line.find(',', 6) - 6));
    EXPECT_EQ(order, expected) << key;
  }
}

TEST_F(CommandsTest, ReportIsTheTextF7HandsTheSpooler) {
  const ProcessResult one = run({"report", "T-100"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, knownTruckPaperText());

  // Several: one after the other, a form feed between; a number with
  // trailing blanks is the stored number.
  const ProcessResult two = run({"report", "T-100", "T-100  "});
  EXPECT_EQ(two.out, knownTruckPaperText() + "\f" + knownTruckPaperText());

  const ProcessResult toFile = run({"report", "Ç-2", "T-7", "-o", folder.pathOf("reports.txt")});
  EXPECT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  const std::string both = folder.readFile("reports.txt");
  EXPECT_EQ(both, run({"report", "Ç-2"}).out + "\f" + run({"report", "T-7"}).out);
  // The comparison above would hold even if each run garbled the name in the same way, so the Ç is
  // looked for by itself.
  EXPECT_NE(both.find("Truck Number:Ç-2"), std::string::npos);
}

TEST_F(CommandsTest, FailuresSayWhyWriteNothingAndEndWithStatus1) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
    int status;
  };
  // 1001 copies of a stored truck are one past the limit, and repeats count. As T-100 exists, the
  // count is the one ground for refusal.
  std::vector<std::string> tooMany{"report"};
  tooMany.insert(tooMany.end(), 1001, "T-100");
  // Status 2 goes with arguments wrong in themselves (too many trucks, a bad --target or --set),
  // status 1 with a well-formed command that cannot be carried out. In the -o case the good T-100
  // comes before T-999, so a program that wrote its reports as it went would leave out.txt behind.
  const std::vector<Case> cases = {
      {{"show", "T-999"}, "lodewise: no truck numbered 'T-999'\n", 1},
      {tooMany, "lodewise: report takes at most 1000 trucks at a time, not 1001\n", 2},
      {{"show", "   "}, "lodewise: no truck numbered '   '\n", 1},
      {{"report", "T-100", "T-999", "-o", "out.txt"}, "lodewise: no truck numbered 'T-999'\n", 1},
      {{"report", "BAD"}, "lodewise: truck 'BAD' cannot be worked out: fuel mileage is 0\n", 1},
      {{"fleet", "--target", "lots"}, "lodewise: --target takes a number of dollars a year, not 'lots'\n", 2},
      {{"fleet", "--set", "fuel=4"},
       "lodewise: --set fuel=4: no figure named 'fuel'; the figures are the export's columns from miles_per_week to "
       "pounds_per_week\n",
       2},
      {{"fleet", "--set", "fuel_price=100"}, "lodewise: --set fuel_price=100: 100 is more than 99\n", 2},
      {{"fleet", "--set", "fuel_mileage=0"}, "lodewise: --set fuel_mileage=0: 0 is not more than 0\n", 2},
      {{"export", "-o", "/nonexistent/folder/out.csv"},
       "lodewise: cannot write /nonexistent/folder/out.csv: No such file or directory\n", 1},
  };
  for (const Case& c : cases) {
    RunOptions options;
    // There is no -C here: the program runs inside the folder, so a relative out.txt would land
    // where the check below looks for it.
    options.workingDirectory = folder.path();
    const ProcessResult result = run(c.arguments, options);
    EXPECT_EQ(result.status, c.status) << c.message;
    EXPECT_EQ(result.err, c.message);
    EXPECT_EQ(result.out, "") << c.message;
    EXPECT_FALSE(folder.exists("out.txt")) << c.message;
  }
  expectFilesUntouched();
}

TEST_F(CommandsTest, TheFleetLineSumsAFleetWhoseTrucksCanAllBeComputed) {
  // T-100, T-7 and Ç-2 without BAD: revenue 108040 + 66440 + 57080, expenses
  // 70870 + 133270 + 50070 over 104000 + 104000 + 52000 miles.
  folder.writeFile("trucknum.dat", smallFleetBytes().substr(0, 3 * TruckRecord::kSize));
  const ProcessResult table = run({"fleet"});
  // The cost per mile is 254210 / 260000 = 0.97773, shown with three decimals here and with more
  // in the CSV below. Were "3 trucks" missing, find would give npos and substr would throw, which
  // fails the test.
  const std::string totals = table.out.substr(table.out.find("3 trucks"));
  EXPECT_EQ(totals,
            "3 trucks\n"
            "Total revenue         231560\n"
            "Total expenses        254210\n"
            "Net pre-tax earnings  -22650\n"
            "Fleet cost per mile    0.978\n");
  const ProcessResult csv = run({"fleet", "--format", "csv"});
  EXPECT_TRUE(csv.out.ends_with("fleet,,,,,,254210,231560,,-22650,,0.97773075,,,,,,,,,,\r\n")) << csv.out;
}

TEST_F(CommandsTest, PrintingWithoutAPrinterSaysSoAndFails) {
  RunOptions options;
  options.environment = {"CUPS_SERVER=127.0.0.1:1"};  // nothing listens there
  const ProcessResult result = run({"report", "T-100", "--print"}, options);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("lodewise: cannot print: there is no printer")) << result.err;
  expectFilesUntouched();
}

TEST_F(CommandsTest, AFolderWithoutTrucksIsAnEmptyFleetAndGetsNoFile) {
  TempFolder empty;
  // run() would put the fixture's folder, which holds trucks, in front, so runLodewise is called
  // directly.
  const ProcessResult fleet = runLodewise({"-C", empty.path(), "fleet", "--format", "json"});
  EXPECT_EQ(fleet.status, 0) << fleet.err;
  EXPECT_NE(fleet.out.find("\"trucks\": []"), std::string::npos) << fleet.out;
  const ProcessResult exported = runLodewise({"-C", empty.path(), "export"});
  EXPECT_EQ(exported.out.find('\n'), exported.out.size() - 1) << "the header alone";
  EXPECT_FALSE(empty.exists("trucknum.dat"));
  EXPECT_FALSE(empty.exists("del.dat"));
}

}  // namespace
}  // namespace lodewise::testing
