/*
 * Supplies the steps that several commands share: reading common options, finding a truck by its
 * typed number, pairing trucks with their figures, and sending out the result. Truck numbers are
 * converted from UTF-8 to code page 437 before a lookup, while messages quote what was typed.
 * Output goes through CommandOutput, which is constructed first, written to any number of times
 * and then finished; its file errors are turned into CommandError with the path added. Before a
 * file is opened, its path is compared with the names lodewise itself uses in the data folder.
 */
#include "cli/command_support.h"

#include <sys/stat.h>

#include "store/colour_scheme.h"
#include "store/deletion_list.h"
#include "store/journal.h"
#include "store/truck_file.h"

#include <cmath>

#include "cli/number_format.h"
#include "cli/shown_text.h"
#include "core/cp437.h"
#include "core/error.h"

namespace lodewise::command {

// Each row holds its own copy of the truck, so the rows stay valid after the input vector is gone.
std::vector<TruckRow> truckRows(const std::vector<StoredTruck>& trucks, std::optional<float> target) {
  std::vector<TruckRow> rows;
  rows.reserve(trucks.size());
  for (const StoredTruck& truck : trucks) rows.push_back({truck, computeTruckFigures(truck.record, target)});
  return rows;
}

// has() is asked first because value() returns an empty string for a missing option as well as for
// "--target=", and only the missing one means no target.
std::optional<float> targetNet(const Invocation& invocation) {
  if (!invocation.has("--target")) return std::nullopt;
  const std::string text = invocation.value("--target");
  const std::optional<float> value = readPlainNumber(text);
  if (!value) throw CommandError("--target takes a number of dollars a year, not '" + text + "'", status::misuse);
  return value;
}

StoredFleet storedFleetOf(const CommandContext& context) {
  std::ostream& err = context.err;
  // The callback refers to the stream itself and not to the context, so that stream must stay
  // alive for as long as messages may be reported.
  return StoredFleet(context.folder, [&err](std::string_view message) {
    err << "lodewise: " << shownText(message) << '\n';
  });
}

std::string numberForDisplay(const std::string& stored) { return cp437::toUtf8(stored); }
std::string numberAsStored(const std::string& typed) { return cp437::fromUtf8(typed); }

// The result is a reference, so the caller must keep the vector alive and unchanged while using
// it; the overload that takes a reader returns a truck of its own.
const StoredTruck& findTruckNumbered(const std::vector<StoredTruck>& trucks, const std::string& typed) {
  if (const StoredTruck* truck = findStoredTruck(trucks, numberAsStored(typed))) return *truck;
  throw CommandError("no truck numbered '" + typed + "'");
}

StoredTruck findTruckNumbered(StoredTruckReader& trucks, const std::string& typed) {
  if (std::optional<StoredTruck> truck = trucks.findTruck(numberAsStored(typed))) return std::move(*truck);
  throw CommandError("no truck numbered '" + typed + "'");
}

std::string csvCell(const ComputedFigure& figure) { return figure.computable() ? exactNumber(figure.value()) : ""; }

// JSON has no notation for infinity or NaN, so such a value becomes null.
Json jsonValue(float value) { return std::isfinite(value) ? Json(value) : Json(nullptr); }

Json jsonValue(const ComputedFigure& figure) { return figure.computable() ? jsonValue(figure.value()) : Json(nullptr); }

namespace {

// The files of the folder that are the program's own: its data, its work
// files and their journals. An output written over one would be read back
// as trucks, colours or marks.
std::vector<std::string> ownFileNames() {
  std::vector<std::string> names{std::string(kTruckFileName), std::string(kColourFileName),
                                 std::string(kDeletionListName), "actuals.db", "count.dat", "CONFIG.BAK",
                                 "trucknum.bak"};
  // The count is taken before the loop because the loop appends to the same vector. Testing
  // names.size() instead would never end, as each pass adds a name; the 7 names here become 14.
  const std::size_t dataNames = names.size();
  for (std::size_t i = 0; i < dataNames; ++i) names.push_back(journalNameFor(names[i]));
  return names;
}

// Refuses an output that would land on one of the folder's own files,
// whatever name or link reaches it: the same file is the same device and
// inode; a file not there yet is the same name in the same folder.
void refuseOwnFile(const std::string& folder, const std::string& path) {
  std::string target;
  try {
    target = outputTarget(path);
  } catch (const OutputFileError&) {
    return;  // told when the file is opened
  }
  struct stat output {};
  // stat follows symbolic links, so a link to a data file shows that file's device and inode.
  const bool exists = ::stat(target.c_str(), &output) == 0;
  const auto slash = target.rfind('/');
  // "out.csv" gives ".", "/out.csv" gives "/", and "/tmp/out.csv" gives "/tmp".
  const std::string targetFolder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
  const std::string targetBase = slash == std::string::npos ? target : target.substr(slash + 1);
  struct stat outputFolder {}, dataFolder {};
  const bool sameFolder = ::stat(targetFolder.c_str(), &outputFolder) == 0 &&
                          ::stat(folder.c_str(), &dataFolder) == 0 && outputFolder.st_dev == dataFolder.st_dev &&
                          outputFolder.st_ino == dataFolder.st_ino;
  for (const std::string& name : ownFileNames()) {
    struct stat own {};
    // An existing output is compared by identity alone, which catches hard links under other
    // names. One not there yet has no inode, so its folder and base name have to match instead.
    const bool same = exists ? ::stat((folder + "/" + name).c_str(), &own) == 0 && own.st_dev == output.st_dev &&
                                   own.st_ino == output.st_ino
                             : sameFolder && targetBase == name;
    if (same)
      throw CommandError("cannot write " + path + ": it is " + name +
                         ", one of lodewise's own files in the folder; nothing was written");
  }
}

}  // namespace

CommandOutput::CommandOutput(CommandContext& context) : context_(context) {
  const std::string path = context.invocation.value("--output");
  // Returning here leaves file_ null, which is how write and finish know that the output goes to
  // the context's stream.
  if (path.empty() || path == "-") return;
  path_ = path;
  // This must come before the OutputFile is made, so that one of the folder's own files is refused
  // before it is opened.
  refuseOwnFile(context.folder, path);
  try {
    file_ = std::make_unique<OutputFile>(path);
  } catch (const OutputFileError& error) {
    throw CommandError("cannot write " + path + ": " + error.what());
  }
}

CommandOutput::~CommandOutput() = default;

void CommandOutput::write(std::string_view piece) {
  if (!file_) {
    context_.out << piece;
    return;
  }
  try {
    file_->write(piece);
  } catch (const OutputFileError& error) {
    throw CommandError("cannot write " + path_ + ": " + error.what());
  }
}

// Completion is a call of its own because it can fail and has to throw, which a destructor cannot
// usefully do.
void CommandOutput::finish() {
  if (!file_) return;
  try {
    file_->finish();
  } catch (const OutputFileError& error) {
    throw CommandError("cannot write " + path_ + ": " + error.what());
  }
}

void deliver(CommandContext& context, std::string_view text) {
  CommandOutput output(context);
  output.write(text);
  output.finish();
}

std::optional<DecimalMark> markGiven(const Invocation& invocation) {
  const bool comma = invocation.has("--decimal-comma");
  const bool point = invocation.has("--decimal-point");
  // The parser accepts both options together, so the conflict is caught here; without this test
  // the comma would silently win.
  if (comma && point) throw CommandError("--decimal-comma and --decimal-point cannot both be given", status::misuse);
  if (comma) return DecimalMark::comma;
  if (point) return DecimalMark::point;
  return std::nullopt;
}

}  // namespace lodewise::command
