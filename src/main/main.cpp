// lodewise: wires the real terminal, the files of the current folder and the
// printer to the program, and gives the terminal back before anything is
// written to standard error.

#include <clocale>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "PRINT/cups_printer.h"
#include "command/run_command_line.h"
#include "console/console.h"
#include "data/posix_file_system.h"
#include "main/shell/program.h"
#include "terminal/ncurses_terminal.h"

int main(int argc, char** argv) {
  using namespace lodewise;
  std::setlocale(LC_ALL, "");
  // A command, --help or --version runs and ends here; otherwise the
  // full-screen program runs in the folder the arguments name.
  std::string folder;
  if (const std::optional<int> status = command::runCommandLine(argc, argv, folder)) return *status;

  RunOutcome outcome;
  try {
    std::optional<NcursesTerminal> terminal;
    try {
      terminal.emplace();
    } catch (const std::runtime_error& notATerminal) {
      std::cerr << notATerminal.what() << '\n';
      return 2;
    }
    Console console(*terminal);
    PosixFileSystem files(folder);
    CupsPrinter printer;
    outcome = runProgram(console, files, printer);
    // Leaving this block restores the terminal.
  } catch (const TerminalShutdown& shutdown) {
    return 128 + shutdown.signal;
  } catch (const std::exception& failure) {
    std::cerr << "lodewise: " << failure.what() << '\n';
    return 1;
  }
  if (!outcome.fatalReport.empty()) std::cerr << outcome.fatalReport << '\n';
  return outcome.exitStatus;
}
