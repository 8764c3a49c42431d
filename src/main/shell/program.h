#pragma once
// The whole program over its three edges: the console, the folder's files
// and the printer. main() wires the real ones; tests wire fakes.

#include <string>

#include "console/console.h"
#include "data/file_system.h"

namespace lodewise {

class PrinterDevice;

// The exit status of a run refused because another copy holds the folder.
inline constexpr int kFolderInUseStatus = 3;

struct RunOutcome {
  int exitStatus = 0;
  // What main writes to standard error: the first line of the fatal error
  // report, or why the run was refused (another copy holds the folder).
  // Empty after a normal exit.
  std::string fatalReport;
};

RunOutcome runProgram(Console& console, FileSystem& files, PrinterDevice& printer);

// Thrown by the exit to end the run from wherever it is called.
struct ProgramExit {
  int status = 0;
};

}  // namespace lodewise
