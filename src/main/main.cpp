// lodewise: wires the real terminal, the files of the current folder and the
// printer to the program, and gives the terminal back before anything is
// written to standard error.

#include <clocale>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "PRINT/cups_printer.h"
#include "console/console.h"
#include "data/posix_file_system.h"
#include "main/shell/program.h"
#include "terminal/ncurses_terminal.h"

int main() {
  using namespace lodewise;
  std::setlocale(LC_ALL, "");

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
    PosixFileSystem files;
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
