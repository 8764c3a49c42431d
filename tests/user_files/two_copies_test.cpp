// One copy of the program per data file: a second copy that reaches the
// same trucknum.dat or config.dat by any way (the same folder, a symbolic
// link, a hard link, a bind mount) is refused, and refused before it touches
// its terminal; once the first copy ends, the second can start.

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "report/printer_device.h"
#include "harness/scripted_terminal.h"
#include "tui/program/program.h"
#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

struct Sharing {
  const char* name;
  // Makes `second` reach the data of `first`; false with the reason in
  // `why` where the machine does not allow it.
  std::function<bool(const TempFolder& first, const TempFolder& second, std::string& why)> make;
};

const Sharing kSharings[] = {
    {"the same folder", nullptr},
    {"a symbolic link to its truck file",
     [](const TempFolder& first, const TempFolder& second, std::string&) {
       return ::symlink(first.pathOf("trucknum.dat").c_str(), second.pathOf("trucknum.dat").c_str()) == 0;
     }},
    {"a hard link to its truck file",
     [](const TempFolder& first, const TempFolder& second, std::string&) {
       return ::link(first.pathOf("trucknum.dat").c_str(), second.pathOf("trucknum.dat").c_str()) == 0;
     }},
    {"a symbolic link to its colour file alone",
     [](const TempFolder& first, const TempFolder& second, std::string&) {
       return ::symlink(first.pathOf("config.dat").c_str(), second.pathOf("config.dat").c_str()) == 0;
     }},
    {"a bind mount of its folder",
     [](const TempFolder& first, const TempFolder& second, std::string& why) {
       if (::mount(first.path().c_str(), second.path().c_str(), nullptr, MS_BIND, nullptr) == 0) return true;
       why = std::string("no bind mount here: ") + std::strerror(errno);
       return false;
     }},
};

void PrintTo(const Sharing& sharing, std::ostream* out) { *out << sharing.name; }

class TwoCopies : public ::testing::TestWithParam<Sharing> {};

TEST_P(TwoCopies, TheSecondIsRefusedWithoutTouchingItsTerminal) {
  const Sharing& sharing = GetParam();
  TempFolder first;
  TempFolder second;
  first.writeFile("trucknum.dat", threeTrucks());
  first.writeFile("config.dat", defaultColours());
  bool mounted = false;
  if (sharing.make) {
    std::string why;
    if (!sharing.make(first, second, why)) {
      if (!why.empty()) GTEST_SKIP() << why;
      FAIL() << "cannot set up " << sharing.name;
    }
    mounted = std::string_view{sharing.name}.find("mount") != std::string_view::npos;
  }
  const std::string secondFolder = sharing.make ? second.path() : first.path();
  {
    FakePrinter printer;
    ProgramHarness running(first.path(), printer);
    running.start();

    const Folder before = readFolder(secondFolder);
    ScriptedTerminal terminal;
    Console console(terminal);
    PosixFileSystem files(secondFolder);
    FakePrinter otherPrinter;
    const RunOutcome refused = runProgram(console, files, otherPrinter);
    EXPECT_EQ(refused.exitStatus, kFolderInUseStatus);
    EXPECT_EQ(refused.fatalReport, kFilesInUseMessage);
    EXPECT_EQ(terminal.presents, 0) << "the refused copy drew on its terminal";
    EXPECT_EQ(console.screen().rowText(1), std::string(80, ' '));
    EXPECT_EQ(readFolder(secondFolder), before) << "the refused copy made or changed a file";
  }
  // The first copy has ended: its locks went with it.
  FakePrinter printer;
  ProgramHarness later(secondFolder, printer);
  later.press("");
  EXPECT_EQ(later.textAt(9, 36, 9), "MAIN MENU");
  if (mounted) ::umount(second.path().c_str());
}

INSTANTIATE_TEST_SUITE_P(Sharings, TwoCopies, ::testing::ValuesIn(kSharings), testNameOf<Sharing>);

}  // namespace
}  // namespace lodewise::testing
