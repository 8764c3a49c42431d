// SQLite is loaded only by the commands that use the log of loads and
// fuel, and a library that cannot be loaded is told as the log's error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kFuel = "Unit,Date,Gallons,Amount\nT-100,2026-03-02,500,2000.00\n";

// The dynamic loader names on standard error every library it loads.
ProcessResult runTellingLibraries(const TempFolder& folder, std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"-C", folder.path()});
  RunOptions options;
  options.environment = {"LD_DEBUG=files"};
  return runLodewise(arguments, options);
}

TEST(LogLibrary, OnlyTheLogsCommandsLoadSqlite) {
  TempFolder folder;
  writeSmallFleet(folder);
  folder.writeFile("fuel.csv", kFuel);
  ASSERT_EQ(runLodewise({"-C", folder.path(), "fuel", "import", folder.pathOf("fuel.csv")}).status, 0);
  struct Case {
    std::vector<std::string> arguments;
    bool loadsSqlite;
  };
  const std::vector<Case> cases = {
      {{"--version"}, false},
      {{"fleet"}, false},
      {{"export", "--format", "csv"}, false},
      {{"fuel", "list", "--from", "2026-03-01", "--to", "2026-03-31"}, true},
  };
  for (const Case& c : cases) {
    const ProcessResult run = runTellingLibraries(folder, c.arguments);
    EXPECT_EQ(run.status, 0) << c.arguments.front() << ": " << run.err;
    if (c.loadsSqlite)
      EXPECT_THAT(run.err, HasSubstr("libsqlite3.so.0")) << c.arguments.front();
    else
      EXPECT_THAT(run.err, Not(HasSubstr("libsqlite3"))) << c.arguments.front();
  }
}

TEST(LogLibrary, ALibraryThatCannotBeLoadedIsTheLogsErrorAndTouchesNothing) {
  TempFolder folder;
  writeSmallFleet(folder);
  // Found first on the library path: not a library at all.
  folder.writeFile("libsqlite3.so.0", "not a library\n");
  folder.writeFile("fuel.csv", kFuel);
  RunOptions options;
  options.environment = {"LD_LIBRARY_PATH=" + folder.path()};
  const ProcessResult run = runLodewise({"-C", folder.path(), "fuel", "import", folder.pathOf("fuel.csv")}, options);
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, HasSubstr("lodewise: "));
  EXPECT_THAT(run.err, HasSubstr("actuals.db"));
  EXPECT_THAT(run.err, HasSubstr("cannot load libsqlite3.so.0 (the log's database library, package libsqlite3-0)"));
  EXPECT_FALSE(folder.exists("actuals.db"));
  // The rest of the program does not need it.
  const ProcessResult fleet = runLodewise({"-C", folder.path(), "fleet"}, options);
  EXPECT_EQ(fleet.status, 0) << fleet.err;
}

}  // namespace
}  // namespace lodewise::testing
