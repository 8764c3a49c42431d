#pragma once
// What several commands share: the stored trucks with their figures, a
// truck found by its number, --target, and writing the finished output.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_context.h"
#include "cli/csv_number.h"
#include "cli/json.h"
#include "store/output_file.h"
#include "fleet/stored_fleet.h"
#include "core/truck_figures.h"

namespace lodewise::command {

struct TruckRow {
  StoredTruck stored;
  TruckFigures figures;
};

// The stored trucks, each with its figures.
std::vector<TruckRow> truckRows(const std::vector<StoredTruck>& trucks, std::optional<float> targetNet);

// The convention of a CSV file's numbers that --decimal-comma or
// --decimal-point asks for (a misuse when both are given); nothing when
// neither is, for the one that goes with the separator found.
std::optional<DecimalMark> markGiven(const Invocation& invocation);

// --target as a number; a misuse when it is not one.
std::optional<float> targetNet(const Invocation& invocation);

// A truck number as the user types and reads it (UTF-8) and as it is
// stored (code page 437).
std::string numberForDisplay(const std::string& stored);
std::string numberAsStored(const std::string& typed);

// The first truck (in record order) whose number is `typed` as stored:
// trailing blanks do not count. A failure naming the number when none is.
const StoredTruck& findTruckNumbered(const std::vector<StoredTruck>& trucks, const std::string& typed);
StoredTruck findTruckNumbered(StoredTruckReader& trucks, const std::string& typed);

// A figure's cell in CSV (empty when it cannot be computed) and in JSON (null).
std::string csvCell(const ComputedFigure& figure);
Json jsonValue(const ComputedFigure& figure);
Json jsonValue(float value);

// A command's output, to standard output or, with -o FILE, to the file (as
// output_file.h writes it: all of it or nothing); "-" is standard output
// too. It is given in pieces as it is made, so no output, however many
// trucks it covers, is held whole in memory. Made once the command knows it
// will succeed: the file is opened here (a FIFO waits for its reader).
class CommandOutput {
 public:
  explicit CommandOutput(CommandContext& context);
  CommandOutput(const CommandOutput&) = delete;
  CommandOutput& operator=(const CommandOutput&) = delete;
  ~CommandOutput();

  void write(std::string_view piece);
  // The output complete: a file takes it now. Left out (an exception on the
  // way), a file stays as it was.
  void finish();

 private:
  CommandContext& context_;
  std::string path_;
  std::unique_ptr<OutputFile> file_;
};

// The whole output at once.
void deliver(CommandContext& context, std::string_view text);

// The stored trucks of the command's folder; what was found beside them
// and not believed is told on standard error, shown as the command line
// shows text from outside (see shown_text.h).
StoredFleet storedFleetOf(const CommandContext& context);

}  // namespace lodewise::command
