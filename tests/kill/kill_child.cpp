// One saving path of the whole program over a real folder, for the test
// that kills it with SIGKILL while it saves.
//
// Usage: kill_child FOLDER PATH PAUSE
// Drives the program to the saving key of PATH, says so on descriptor 3,
// waits for a byte on descriptor 4, then presses the key with every file
// operation of the program slowed by PAUSE microseconds, and says on
// descriptor 3 when the save is over. Ends when descriptor 4 gives one
// more byte or is closed: 0 then, 1 when the program failed, 2 on wrong
// usage or a broken pipe.

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>

#include "store/posix_file_system.h"
#include "harness/fake_printer.h"
#include "harness/faulty_file_system.h"
#include "harness/program_harness.h"
#include "kill/kill_paths.h"

namespace {

using namespace lodewise;
using namespace lodewise::testing;

bool tell(char what) {
  for (;;) {
    if (::write(kToTestDescriptor, &what, 1) == 1) return true;
    if (errno != EINTR) return false;
  }
}

// False when the test has closed its end.
bool awaitTheTest() {
  char byte = 0;
  for (;;) {
    const ssize_t got = ::read(kFromTestDescriptor, &byte, 1);
    if (got >= 0) return got == 1;
    if (errno != EINTR) return false;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER PATH PAUSE\n", argv[0]);
    return 2;
  }
  try {
    const KillPath kill = killPathNamed(argv[2]);
    const std::chrono::microseconds pause{std::stoll(argv[3])};
    PosixFileSystem posix(argv[1]);
    FaultyFileSystem files(posix);
    FakePrinter printer;
    ProgramHarness program(files, printer);
    program.press(kill.path.toSavingKey);
    if (!tell(kAtSavingKey) || !awaitTheTest()) return 2;
    files.slowDown(pause);
    program.press(kill.path.savingKey);
    files.slowDown(std::chrono::microseconds{0});
    if (!tell(kSaveOver)) return 2;
    awaitTheTest();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
}
