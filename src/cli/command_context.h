#pragma once
// What a command works with: its arguments, the folder of the data files,
// standard output and standard error, and what standard output is.

#include <ostream>
#include <stdexcept>
#include <string>

#include "cli/command_line.h"
#include "cli/command_table.h"

namespace lodewise::command {

// Where standard output goes, for the table's width, colours and bars.
struct OutputTerminal {
  bool isTerminal = false;
  int width = 0;        // columns; 0 when not a terminal (no limit)
  bool colour = false;  // a terminal with colours (terminfo), and NO_COLOR not set
  bool utf8 = false;    // the locale's character set is UTF-8
};

struct CommandContext {
  const Invocation& invocation;
  std::string folder;
  std::ostream& out;
  std::ostream& err;
  OutputTerminal terminal;
};

// A command that cannot do what was asked: "lodewise: " and the message go
// to standard error, and the run ends with the status.
class CommandError : public std::runtime_error {
 public:
  explicit CommandError(std::string message, int exitStatus = status::failure)
      : std::runtime_error(std::move(message)), status_(exitStatus) {}
  int exitStatus() const { return status_; }

 private:
  int status_;
};

int runFleet(CommandContext& context);
int runShow(CommandContext& context);
int runReport(CommandContext& context);
int runExport(CommandContext& context);
int runImport(CommandContext& context);
int runFuelAdd(CommandContext& context);
int runLoadsAdd(CommandContext& context);
int runFuelList(CommandContext& context);
int runLoadsList(CommandContext& context);
int runFuelImport(CommandContext& context);
int runLoadsImport(CommandContext& context);
int runActual(CommandContext& context);
int runQuote(CommandContext& context);

}  // namespace lodewise::command
