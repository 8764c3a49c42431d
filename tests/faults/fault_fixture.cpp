/*
 * Provides the key paths on which the program saves something, and judges what a run leaves when a
 * file operation of such a save fails. Every path splits its keys just before the one that saves.
 * referenceRun plays a path undisturbed and keeps the files before and after, the final screen and
 * the number of file operations per name. expectHonestOutcome then holds another run of the same
 * path against that reference: the files must be old or new, and the screen must tell the truth
 * about them.
 */
#include "faults/fault_fixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "core/figure_table.h"
#include "core/number_text.h"
#include "harness/worked_example.h"

namespace lodewise::testing {

namespace fs = std::filesystem;

namespace {

// referenceRun counts only the operations listed here, so one that is left out would be missing
// from the reference without any test failing.
constexpr std::array kAllOperations{FileOp::open,   FileOp::readAt, FileOp::writeAt, FileOp::truncate,
                                    FileOp::sync,   FileOp::size,   FileOp::exists,  FileOp::rename,
                                    FileOp::remove, FileOp::syncFolder};

// Gives nullopt for an absent file, which keeps it apart from an empty one when contents are
// compared.
std::optional<std::string> fileIn(const Folder& files, const std::string& name) {
  const auto found = files.find(name);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

// A file's content for a failure message: its size, and the bytes when they are few.
std::string describe(const std::optional<std::string>& bytes) {
  if (!bytes) return "absent";
  std::ostringstream text;
  text << bytes->size() << " bytes";
  if (bytes->size() <= 24) {
    text << " \"";
    for (const char c : *bytes) {
      // Without the cast a byte above 127 could be negative and print as more than two hex digits.
      // Byte 0xe9 gives \xe9, four characters and the ending nul, which fits in hex.
      const auto u = static_cast<unsigned char>(c);
      if (u >= 32 && u < 127) {
        text << c;
      } else {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", u);
        text << hex;
      }
    }
    text << '"';
  }
  return text.str();
}

// Builds every path over one truck file. The numbers must hold T100 as the second entry, because
// the keys look it up by name while the purge list names it by its record number, 2.
std::vector<SavingPath> pathsOver(const std::vector<std::string>& numbers) {
  // T100 is record 2 in every truck file used here.
  const std::string trucks = truckFileOf(numbers);
  const std::string scheme = schemeBytes(defaultColourScheme());
  const Folder standard{{"trucknum.dat", trucks}, {"config.dat", scheme}};
  // The list already holds a mark for record 3, so Marking adds to an existing del.dat, while
  // FirstMarking starts from the standard folder, which has none.
  Folder marked = standard;
  marked["del.dat"] = "3\r\n";
  Folder toPurge = standard;
  toPurge["del.dat"] = "2\r\n";

  const std::string newTruck = "1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1"));
  // Fuel price of T100 changed to 2, in memory only until the save.
  const std::string changed = "2<Enter>T100<Enter><F6>P<Enter>2<Enter>";
  // Option 2 (background) to Brown.
  const std::string colourChanged = "3<Enter>2<Enter>w<Enter>";

  // An empty retry means that saving again is not tried for the path; retriedFile is the file
  // compared after a retry, so the two are given together.
  const auto path = [](std::string name, const Folder& files, std::string toSavingKey, std::string savingKey,
                       std::string retry = {}, std::string retriedFile = {}) {
    SavingPath p;
    p.name = std::move(name);
    p.files = files;
    p.toSavingKey = std::move(toSavingKey);
    p.savingKey = std::move(savingKey);
    p.retry = std::move(retry);
    p.retriedFile = std::move(retriedFile);
    return p;
  };
  std::vector<SavingPath> paths{
      path("NewTruckF10", standard, newTruck, "<F10>", "<F10>", "trucknum.dat"),
      path("NewTruckF8", standard, newTruck, "<F8>", "<F8>", "trucknum.dat"),
      path("ChangeF10", standard, changed, "<F10>", "<F10>", "trucknum.dat"),
      path("ChangeF8", standard, changed, "<F8>", "<F8>", "trucknum.dat"),
      // The menu writes count.dat, the screen makes CONFIG.BAK.
      path("ColourScreenEntry", standard, "3", "<Enter>", "<F10>3<Enter>", "CONFIG.BAK"),
      // The Enter that opens a colour prompt counts it in count.dat.
      path("ColourPrompt", standard, "3<Enter>2", "<Enter>"),
      path("ColourAccepted", standard, "3<Enter>2<Enter>w", "<Enter>", "<Enter>w<Enter>", "config.dat"),
      path("ColourF10", standard, colourChanged, "<F10>"),
      // F9 leaves the screen whatever happens: a restore that fails is only told.
      path("ColourF9", standard, colourChanged, "<F9>"),
      path("Marking", marked, "4<Enter>T100", "<Enter>", "T100<Enter>", "del.dat"),
      path("FirstMarking", standard, "4<Enter>T100", "<Enter>", "T100<Enter>", "del.dat"),
      path("Purge", toPurge, "5<Enter>", "Y"),
  };
  // This applies to Purge, which must therefore stay the last entry: its Y answers the question at
  // the exit, and the program is expected to end even after a failure message.
  paths.back().endsProgram = true;
  return paths;
}

}  // namespace

// The files the user's data lives in, as opposed to the work files of a visit.
Folder dataFiles(const Folder& files) {
  Folder kept;
  for (const auto& [name, bytes] : files)
    if (name == "trucknum.dat" || name == "config.dat" || name == "del.dat") kept.emplace(name, bytes);
  return kept;
}

// The name is noted before the call is passed on, here and in the methods below, so an operation
// that throws still leaves its name for referenceRun to count by.
std::unique_ptr<File> NameLog::open(std::string_view name, OpenMode mode) {
  names_.emplace(name);
  return inner_.open(name, mode);
}

bool NameLog::exists(std::string_view name) {
  names_.emplace(name);
  return inner_.exists(name);
}

void NameLog::remove(std::string_view name) {
  names_.emplace(name);
  inner_.remove(name);
}

void NameLog::rename(std::string_view from, std::string_view to) {
  // Both names are noted, since the new one may appear in no other call.
  names_.emplace(from);
  names_.emplace(to);
  inner_.rename(from, to);
}

Folder readFolder(const std::string& path) {
  Folder files;
  for (const auto& entry : fs::directory_iterator(path)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    files.emplace(entry.path().filename().string(),
                  std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  return files;
}

void writeFolder(const std::string& path, const Folder& files) {
  // Only the files in the map are written; others already in the folder stay as they are.
  for (const auto& [name, bytes] : files) {
    std::ofstream out(fs::path(path) / name, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + name);
  }
}

std::string figureAnswers(const TruckRecord& truck) {
  std::string keys;
  // The answers follow the order of kFigureTable, which has to be the order in which the program
  // asks for the figures of a new truck.
  for (const FigureEntry& figure : kFigureTable) keys += formatFileNumber(truck.*figure.field) + "<Enter>";
  return keys;
}

std::string schemeBytes(const ColourScheme& scheme) {
  std::string bytes;
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    // Each entry becomes two bytes, the low one first: 260, or 0x0104, is written as 04 01. The
    // unsigned type keeps the shift from carrying a sign into the high byte.
    const auto value = static_cast<std::uint16_t>(scheme.entry(i));
    bytes += static_cast<char>(value & 0xFFu);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

std::string truckFileOf(const std::vector<std::string>& numbers) {
  std::string file;
  for (const std::string& number : numbers) file += workedExampleTruck(number).encode();
  return file;
}

bool isScratchFile(std::string_view name) {
  // .name.new: a whole-file write's work file; trucknum.bak: the purge's
  // new file; del.bak: the marks set aside while the purge replaces the file.
  return name.starts_with('.') || name == "trucknum.bak" || name == "del.bak";
}

std::vector<SavingPath> savingPaths() { return pathsOver({"A1", "T100", "Z9"}); }

std::vector<SavingPath> savingPathsNearPageEnd() {
  std::vector<std::string> numbers{"A1", "T100", "Z9"};
  while (numbers.size() < 34) numbers.push_back("P" + std::to_string(numbers.size() + 1));
  return pathsOver(numbers);
}

ProgramRun::ProgramRun(const std::string& folder, const Folder& startFiles) : posix(folder), folder_(folder) {
  writeFolder(folder, startFiles);
}

std::string ProgramRun::screen() const {
  std::string text;
  // The line break after each row keeps a search of the text from matching across two rows.
  for (int row = 1; row <= 25; ++row) text += program.row(row) + "\n";
  return text;
}

Snapshot ProgramRun::snapshot() const {
  Snapshot shot;
  shot.screen = screen();
  shot.files = readFolder(folder_);
  shot.ended = program.ended();
  // The outcome is read only once the program has ended; until then the snapshot keeps its initial
  // exit status and report.
  if (shot.ended) {
    shot.exitStatus = program.outcome().exitStatus;
    shot.fatalReport = program.outcome().fatalReport;
  }
  return shot;
}

// Plays the path with no fault of its own making and records what a good save looks like.
Reference referenceRun(const SavingPath& path) {
  TempFolder folder;
  ProgramRun run(folder.path(), path.files);
  run.press(path.toSavingKey);
  Reference reference;
  // The files are read and the counts reset between the two presses. The operations counted are
  // thus those of the saving key alone, and before includes whatever the earlier keys wrote, such
  // as CONFIG.BAK on the colour paths.
  reference.before = readFolder(folder.path());
  run.files.resetCounts();
  run.press(path.savingKey);
  reference.after = run.snapshot();
  // The modes of one name stay in the order of the opens, which lets onlyReads look up the nth
  // open of a file.
  for (const auto& [name, mode] : run.files.opens()) reference.openModes[name].push_back(mode);

  // The folder's own operations (syncFolder) count under the empty name.
  std::set<std::string> names = run.named.names();
  names.insert("");

  for (const FileOp op : kAllOperations) {
    const int total = run.files.count(op);
    if (total == 0) continue;
    reference.operations[op] = total;
    int named = 0;
    for (const std::string& name : names) {
      // The names come from the whole run, so some may have no operation since the reset; those
      // are left out of the map.
      if (const int n = run.files.count(op, name); n > 0) {
        reference.operationsOn[{op, name}] = n;
        named += n;
      }
    }
    // Every operation must be found under some name, or the sweep would miss it.
    EXPECT_GE(named, total) << fileOpName(op) << ": some operations are on files this test does not know";
  }
  return reference;
}

// Names are gathered from all three folders, so a file that vanished or newly appeared is checked
// too. Being absent is right if it was absent before or is after a save: a purged del.dat may be
// whole or gone, but not cut short. Each file is judged alone, so one may be old while another is
// new.
void expectWhole(const Folder& before, const Folder& after, const Folder& now) {
  std::set<std::string> names;
  for (const Folder* files : {&before, &after, &now})
    for (const auto& entry : *files) names.insert(entry.first);
  for (const std::string& name : names) {
    if (isScratchFile(name)) continue;
    const auto was = fileIn(before, name);
    const auto saved = fileIn(after, name);
    const auto is = fileIn(now, name);
    EXPECT_TRUE(is == was || is == saved) << name << " is " << describe(is) << ", neither as before ("
                                          << describe(was) << ") nor as after a save (" << describe(saved)
                                          << ")";
  }
}

std::vector<std::string> scratchFilesIn(const Folder& files) {
  std::vector<std::string> names;
  for (const auto& entry : files)
    if (isScratchFile(entry.first)) names.push_back(entry.first);
  return names;
}

// Tells whether the nth operation of a kind on a name, counted from 1, leaves the files unchanged.
bool onlyReads(const Reference& reference, FileOp op, const std::string& name, int nth) {
  switch (op) {
    case FileOp::readAt:
    case FileOp::size:
    case FileOp::exists:
      return true;
    case FileOp::open: {
      const auto modes = reference.openModes.find(name);
      // An open the reference does not know is taken as one that may change something.
      if (modes == reference.openModes.end() || nth < 1 || nth > static_cast<int>(modes->second.size()))
        return false;
      // Opening counts as reading only if the file was there before the saving key, as otherwise
      // the open may have to create it.
      return modes->second[static_cast<std::size_t>(nth - 1)] != OpenMode::createNew &&
             fileIn(reference.before, name).has_value();
    }
    default:
      return false;
  }
}

Folder afterNextStart(const std::string& folder) {
  FakePrinter printer;
  {
    // The inner scope ends the program before the folder is read, so the result holds what a start
    // and its shutdown leave. The printer is declared outside because the harness refers to it.
    ProgramHarness program(folder, printer);
    program.start();
  }
  return readFolder(folder);
}

// Follows a run on from the saving key: first the screen and files as they stand, then the message
// dismissed, then, where the path allows it, a second save with the fault lifted. The result says
// how the user learned of the failure, if there was anything to tell.
Told expectHonestOutcome(ProgramRun& run, const SavingPath& path, const Reference& reference,
                         std::string_view errorText, const std::function<void()>& liftFault, bool mayEnd,
                         bool filesAtNextStart) {
  // This local name stands in for the function in all the checks below, and testing:: reaches the
  // real one. With filesAtNextStart the checks are skipped here, leaving the files to be judged
  // after another start, as by afterNextStart.
  const auto expectWhole = [&](const Folder& before, const Folder& after, const Folder& now) {
    if (!filesAtNextStart) testing::expectWhole(before, after, now);
  };
  const Snapshot now = run.snapshot();
  expectWhole(reference.before, reference.after.files, now.files);
  // A screen equal to the reference claims success. Old files would pass the check above, so here
  // the data files must be exactly those of a finished save; work files are not compared.
  if (now.screen == reference.after.screen) {
    // The user sees a save that went well: it must have.
    EXPECT_EQ(dataFiles(now.files), dataFiles(reference.after.files))
        << "the screen says the save went well, but the files are not as a save leaves them";
    return Told::nothingWasWrong;
  }
  EXPECT_NE(now.screen.find(errorText), std::string::npos)
      << "the screen does not name \"" << errorText << "\":\n"
      << now.screen;
  if (now.screen.find("Hit any key to return to system") != std::string::npos) {
    EXPECT_TRUE(mayEnd) << "a failed save ends the run:\n" << now.screen;
    // The fatal message waits for a key, so the exit status and the report can be checked only
    // after this press.
    run.press(path.dismiss);
    const Snapshot ended = run.snapshot();
    EXPECT_TRUE(ended.ended);
    EXPECT_NE(ended.fatalReport.find(errorText), std::string::npos) << ended.fatalReport;
    EXPECT_NE(ended.exitStatus, 0);
    expectWhole(reference.before, reference.after.files, ended.files);
    return Told::byTheFatalReport;
  }
  EXPECT_FALSE(now.ended) << "the program ended: " << now.fatalReport;
  // The expectation above does not stop the function, and an ended program can take no more keys.
  if (now.ended) return Told::onTheScreen;

  // A real fault can fail more than one step of a save, each with its message.
  for (int message = 0; message < 3 && !run.program.ended() && run.screenShows(errorText); ++message)
    run.press(path.dismiss);
  const Snapshot dismissed = run.snapshot();
  if (path.endsProgram) {
    EXPECT_TRUE(dismissed.ended) << "the exit did not end after the message and a key:\n" << dismissed.screen;
    EXPECT_EQ(dismissed.exitStatus, 0) << dismissed.fatalReport;
  } else {
    EXPECT_FALSE(dismissed.ended) << "the program ended: " << dismissed.fatalReport;
  }
  expectWhole(reference.before, reference.after.files, dismissed.files);

  // Saving again needs a fault that can be lifted, a path with retry keys and a program still
  // running.
  if (liftFault && !path.retry.empty() && !dismissed.ended) {
    // Once the disk works again, saving again gives what one save gives: the
    // failed attempt left nothing behind that the next one adds to.
    liftFault();
    run.press(path.retry);
    const Folder retried = readFolder(run.folder());
    // Only the retried file is compared, and with the result of a single save: a new truck stored
    // by both attempts would make trucknum.dat one record too long and fail here.
    const auto again = fileIn(retried, path.retriedFile);
    const auto once = fileIn(reference.after.files, path.retriedFile);
    EXPECT_TRUE(again == once) << path.retriedFile << " after saving again (" << path.retry << ") is "
                               << describe(again) << "; one save gives " << describe(once);
  }
  return Told::onTheScreen;
}

}  // namespace lodewise::testing
