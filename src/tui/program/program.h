#pragma once
// The whole program over its three edges: the console, the folder's files
// and the printer. main() wires the real ones; tests wire fakes.

#include <string>

#include "tui/console/console.h"
#include "store/file_system.h"
#include "store/run_files.h"

namespace lodewise {

class PrinterDevice;

// The exit status of a run refused because another copy holds its files.
inline constexpr int kFolderInUseStatus = 3;

struct RunOutcome {
  int exitStatus = 0;
  // What main writes to standard error: the fatal error report's first line
  // and the line that names the file and the cause, or why the run was
  // refused (another copy holds its files). Empty after a normal exit.
  std::string fatalReport;
};

// Over files already taken for the run (RunFiles::take), so that a refused
// run never touched the console: main takes them before the terminal starts.
RunOutcome runProgram(Console& console, RunFiles& run, PrinterDevice& printer);
// Takes the files itself, then runs.
RunOutcome runProgram(Console& console, FileSystem& files, PrinterDevice& printer);

// Why a run was refused, for standard error; empty when it was not.
std::string refusalOf(const RunFiles& run);

// Thrown by the exit to end the run from wherever it is called.
struct ProgramExit {
  int status = 0;
};

}  // namespace lodewise
