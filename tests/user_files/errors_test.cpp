// A data file the program cannot use ends the run with the fatal report in
// its usual form, and the line under it names the file and the system's
// reason, on the screen and on standard error. No report goes without the
// module it arose in.

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "core/error.h"
#include "harness/as_unprivileged_user.h"
#include "harness/faulty_program.h"
#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

struct Unusable {
  const char* name;
  std::function<void(const TempFolder&)> make;
  const char* firstWords;  // the error's text
  std::string cause;
  bool asUser = false;  // needs permission bits to hold
};

const Unusable kUnusable[] = {
    {"truck file a folder", [](const TempFolder& f) { ::mkdir(f.pathOf("trucknum.dat").c_str(), 0755); },
     "Path/File access error", "trucknum.dat: Is a directory"},
    {"truck file a pipe", [](const TempFolder& f) { ::mkfifo(f.pathOf("trucknum.dat").c_str(), 0644); },
     "Path/File access error", "trucknum.dat: Is a pipe, not a file"},
    {"colour file a folder", [](const TempFolder& f) { ::mkdir(f.pathOf("config.dat").c_str(), 0755); },
     "Path/File access error", "config.dat: Is a directory"},
    {"truck file unreadable",
     [](const TempFolder& f) {
       f.writeFile("trucknum.dat", threeTrucks());
       ::chmod(f.pathOf("trucknum.dat").c_str(), 0);
     },
     "Permission denied", "trucknum.dat: Permission denied", true},
    {"truck file a link in a circle",
     [](const TempFolder& f) {
       ::symlink("loop.dat", f.pathOf("trucknum.dat").c_str());
       ::symlink("trucknum.dat", f.pathOf("loop.dat").c_str());
     },
     "Path/File access error", "trucknum.dat: Too many levels of symbolic links"},
};

void PrintTo(const Unusable& unusable, std::ostream* out) { *out << unusable.name; }

class UnusableFile : public ::testing::TestWithParam<Unusable> {};

TEST_P(UnusableFile, TheFatalReportNamesTheFileAndWhy) {
  const Unusable& unusable = GetParam();
  TempFolder folder;
  unusable.make(folder);
  const auto check = [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    const std::string first = std::string{unusable.firstWords} + " in module LODEWISE at address ";
    EXPECT_EQ(program.row(2).substr(0, first.size()), first) << program.row(2);
    EXPECT_EQ(program.row(3).substr(0, unusable.cause.size()), unusable.cause) << program.row(3);
    EXPECT_EQ(program.row(5).substr(0, 31), "Hit any key to return to system");
    program.press(" ");
    ASSERT_TRUE(program.ended());
    const std::string report = program.outcome().fatalReport;
    EXPECT_EQ(report.substr(0, first.size()), first) << report;
    EXPECT_NE(report.find("\n" + unusable.cause), std::string::npos) << report;
  };
  if (unusable.asUser) {
    asUnprivilegedUser({&folder}, check);
  } else {
    check();
  }
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableFile, ::testing::ValuesIn(kUnusable), testNameOf<Unusable>);

// The folder itself cannot be opened for the lock: the report names the
// module and the folder.
TEST(UnusableFileTest, AFolderThatCannotBeOpenedIsNamedInTheReport) {
  TempFolder parent;
  const std::string folder = parent.pathOf("data");
  ASSERT_EQ(::mkdir(folder.c_str(), 0), 0);
  asUnprivilegedUser({&parent}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder, printer);
    program.press(" ");
    ASSERT_TRUE(program.ended());
    const std::string report = program.outcome().fatalReport;
    EXPECT_EQ(report.substr(0, 39), "Permission denied in module LODEWISE at") << report;
    EXPECT_NE(report.find("\n" + folder + ": Permission denied"), std::string::npos) << report;
  });
}

// An error of a work file beside the data names that file, not the data
// file it works for: the user is told which file to look at.
TEST(FileAtFaultTest, ErrorsNameTheWorkFileThatFailed) {
  struct Case {
    const char* name;
    std::function<void(const TempFolder&)> make;
    FileOp op;
    const char* file;  // the file whose operation fails
    const char* keys;  // from the start
    int row;
    int column;
    // The fatal report gives the cause in the system's words, here the
    // fault's own.
    std::string says;
  };
  const Case cases[] = {
      {"the journal of a save cannot be made", [](const TempFolder&) {}, FileOp::open, "trucknum.dat-journal",
       "2<Enter>T100<Enter><F6>P<Enter>2<Enter><F10>", 4, 7, "Save failed: trucknum.dat-journal: Disk full"},
      {"the journal of a colour cannot be written", [](const TempFolder&) {}, FileOp::writeAt, "config.dat-journal",
       "3<Enter>2<Enter>w<Enter>", 2, 3, "The color could not be saved: config.dat-journal: Disk full"},
      {"set-aside marks cannot be put back",
       [](const TempFolder& f) {
         f.writeFile("trucknum.bak", truckFileOf({"A1", "Z9"}));
         f.writeFile("del.bak", "2\r\n");
       },
       FileOp::rename, "del.bak", "", 3, 1, "del.bak: injected fault"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", threeTrucks());
    folder.writeFile("config.dat", defaultColours());
    c.make(folder);
    FakePrinter printer;
    FaultyProgram program(folder.path(), printer);
    program.files().failNth(c.op, 1, err::diskFull, c.file);
    program.press(c.keys);
    ASSERT_EQ(program.files().faultsRaised(), 1);
    EXPECT_EQ(program.textAt(c.row, c.column, static_cast<int>(c.says.size())), c.says) << program.row(c.row);
    EXPECT_EQ(folder.readFile("trucknum.dat"), threeTrucks());
  }
}

}  // namespace
}  // namespace lodewise::testing
