// lodewise: wires the real terminal, the files of the current folder and the
// printer to the program, and gives the terminal back before anything is
// written to standard error.

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>

#include "report/cups_printer.h"
#include "cli/run_command_line.h"
#include "tui/console/console.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "tui/program/program.h"
#include "tui/terminal/ncurses_terminal.h"
#include "tui/terminal/terminfo_entry.h"

int main(int argc, char** argv) {
  using namespace lodewise;
  std::setlocale(LC_ALL, "");
  // A file-size limit makes a write fail with EFBIG, a full disk as far as
  // a save is concerned, instead of ending the program in the middle of it.
  std::signal(SIGXFSZ, SIG_IGN);
  // A command, --help or --version runs and ends here; otherwise the
  // full-screen program runs in the folder the arguments name.
  std::string folder;
  const auto terminalHasColours = [] { return terminfoHasColours(std::getenv("TERM")); };
  if (const std::optional<int> status = command::runCommandLine(argc, argv, folder, terminalHasColours))
    return *status;

  RunOutcome outcome;
  try {
    try {
      NcursesTerminal::open();
    } catch (const std::runtime_error& notATerminal) {
      std::cerr << "lodewise: " << notATerminal.what() << '\n';
      return 2;
    }
    // Until the terminal is taken over below, whatever ends the run gives it
    // back as it was.
    const struct GiveBackUntilTaken {
      ~GiveBackUntilTaken() { NcursesTerminal::giveBackOpened(); }
    } giveBack;
    PosixFileSystem files(folder);
    // The files are taken before the terminal: a copy refused because
    // another one holds them leaves the terminal as it found it.
    RunFiles run = RunFiles::take(files);
    if (run.claim == RunFiles::Claim::inUse) {
      NcursesTerminal::giveBackOpened();
      std::cerr << "lodewise: " << refusalOf(run) << '\n';
      return kFolderInUseStatus;
    }
    std::optional<NcursesTerminal> terminal;
    try {
      terminal.emplace();
    } catch (const std::runtime_error& notATerminal) {
      std::cerr << "lodewise: " << notATerminal.what() << '\n';
      return 2;
    }
    Console console(*terminal);
    CupsPrinter printer;
    outcome = runProgram(console, run, printer);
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
