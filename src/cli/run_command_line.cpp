/*
 * Takes the program's arguments to an exit status, or to no status when the full-screen program
 * should start. Parsing comes first, then the requests that need no folder, then the folder check,
 * and only then the command itself. Exceptions derived from std::exception that are thrown while
 * the folder is checked or the command runs end here as one line on standard error and a status.
 */
#include "cli/run_command_line.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <langinfo.h>
#include <vector>

#include "cli/command_context.h"
#include "cli/command_line.h"
#include "cli/help_text.h"
#include "cli/shown_text.h"
#include "core/error.h"

namespace lodewise::command {

namespace {

OutputTerminal standardOutput(const std::function<bool()>& terminalHasColours) {
  OutputTerminal terminal;
  terminal.isTerminal = ::isatty(STDOUT_FILENO) == 1;
  if (terminal.isTerminal) {
    winsize size{};
    // A failed ioctl or a reported width of 0 columns falls back to 80. When output is not a
    // terminal, the width keeps the default of OutputTerminal.
    terminal.width = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 ? size.ws_col : 80;
    // Colour only where the terminal shows it, and never against NO_COLOR.
    const char* noColour = std::getenv("NO_COLOR");
    terminal.colour = (noColour == nullptr || *noColour == '\0') && terminalHasColours();
  }
  // nl_langinfo answers for the locale in force, so setlocale has to run before this for a UTF-8
  // environment to be seen.
  terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  return terminal;
}

// The folder must be there, whatever the mode: the full-screen program
// would otherwise start in a folder it cannot use.
void checkFolder(const std::string& folder) {
  // stat follows symbolic links, so a link to a folder passes as a folder.
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0)
    throw CommandError("cannot use the folder " + folder + ": " + std::strerror(errno));
  if (!S_ISDIR(status.st_mode)) throw CommandError("cannot use the folder " + folder + ": not a folder");
}

// The last return takes every name not tested above it, so a new command needs its own line here
// or it would run as an import. Two-word commands arrive as one name with a blank, such as "fuel
// add".
int runCommand(const Invocation& invocation, CommandContext& context) {
  const std::string_view name = invocation.command->name;
  if (name == "fleet") return runFleet(context);
  if (name == "show") return runShow(context);
  if (name == "report") return runReport(context);
  if (name == "export") return runExport(context);
  if (name == "fuel add") return runFuelAdd(context);
  if (name == "fuel list") return runFuelList(context);
  if (name == "fuel import") return runFuelImport(context);
  if (name == "loads add") return runLoadsAdd(context);
  if (name == "loads list") return runLoadsList(context);
  if (name == "loads import") return runLoadsImport(context);
  if (name == "actual") return runActual(context);
  if (name == "quote") return runQuote(context);
  return runImport(context);
}

std::string programErrorText(const ProgramError& error) {
  std::string text(errorText(error.number()));
  if (!error.detail().empty()) text += " (" + error.detail() + ")";
  return text;
}

}  // namespace

// Messages name files, truck numbers and cells as they were given or found:
// each goes through shownText, so that nothing in them reaches the terminal
// as a control character.
std::optional<int> runCommandLine(int argc, const char* const* argv, std::string& folder,
                                  const std::function<bool()>& terminalHasColours) {
  // The program name is skipped; with argc 0 there is none, and the range is empty.
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  Invocation invocation;
  try {
    invocation = parseCommandLine(arguments);
  } catch (const UsageError& misuse) {
    std::cerr << "lodewise: " << shownText(misuse.what()) << '\n' << usageText();
    return status::misuse;
  }
  // Help, version and the listing are answered before checkFolder, so they work even when the
  // folder given cannot be used.
  if (invocation.help) {
    std::cout << helpText() << std::flush;
    return status::success;
  }
  if (invocation.version) {
    std::cout << versionText() << std::flush;
    return status::success;
  }
  if (invocation.listInterface) {
    std::cout << interfaceListing() << std::flush;
    return status::success;
  }

  try {
    checkFolder(invocation.folder);
    // Set only after the check, so a refused folder leaves the caller's string as it was.
    folder = invocation.folder;
    // This also guards runCommand, which dereferences the command pointer.
    if (invocation.command == nullptr) return std::nullopt;
    CommandContext context{invocation, invocation.folder, std::cout, std::cerr, standardOutput(terminalHasColours)};
    const int exitStatus = runCommand(invocation, context);
    // Buffered text may fail only when it is written out, on a full disk for instance. Flushing
    // before the test lets such a loss replace the command's own status.
    std::cout.flush();
    if (!std::cout) throw CommandError("cannot write to standard output");
    return exitStatus;
  } catch (const CommandError& failure) {
    std::cerr << "lodewise: " << shownText(failure.what()) << '\n';
    return failure.exitStatus();
  } catch (const ProgramError& failure) {
    std::cerr << "lodewise: " << shownText(programErrorText(failure)) << '\n';
    return status::failure;
  } catch (const std::exception& failure) {
    std::cerr << "lodewise: " << shownText(failure.what()) << '\n';
    return status::failure;
  }
}

}  // namespace lodewise::command
