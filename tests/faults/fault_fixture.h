#pragma once
// The program's saving paths for fault tests: each is a folder of files to
// start from, the keys that lead up to its saving key, and that key. A run
// drives the whole program over a FaultyFileSystem, so a test can fail any
// operation the save makes, or put a real fault (a file-size limit, a full
// or read-only file system) under it just before the key.
//
// What every faulty save must give: each file byte for byte as it was before
// the key or as a successful save leaves it, never a part; and either the
// screen of a successful save over the files of a successful save (the fault
// did no harm), or a screen that names the error, with the program still
// running. Only a fault that keeps the program from reading its files may
// end the run instead, with the fatal report that names the error.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/colour_scheme.h"
#include "store/posix_file_system.h"
#include "core/truck_record.h"
#include "harness/fake_printer.h"
#include "harness/faulty_file_system.h"
#include "harness/program_harness.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {

// The regular files of a folder, by name.
using Folder = std::map<std::string, std::string>;
// The files the user's data lives in, as opposed to work files.
Folder dataFiles(const Folder& files);

Folder readFolder(const std::string& path);
void writeFolder(const std::string& path, const Folder& files);

// The 26 answers of a truck in the order new-truck entry asks them, each with Enter.
std::string figureAnswers(const TruckRecord& truck);
std::string schemeBytes(const ColourScheme& scheme);
// trucknum.dat of the trucks named, in that order.
std::string truckFileOf(const std::vector<std::string>& numbers);

// Work files that may be left behind by a save that failed half-way and
// that nothing ever reads: the next save of their kind replaces them.
bool isScratchFile(std::string_view name);

struct SavingPath {
  std::string name;
  Folder files;
  std::string toSavingKey;
  std::string savingKey;
  // The purge ends the program after the save.
  bool endsProgram = false;
  // Dismisses the message about a failed save.
  std::string dismiss = "<Esc>";
  // After the message: keys that try the save again, and the file that must
  // then be as a successful save leaves it (no retry when empty).
  std::string retry;
  std::string retriedFile;
};

// Test names show the path by its name.
inline void PrintTo(const SavingPath& path, std::ostream* out) { *out << path.name; }

// Every saving path: new truck F8 and F10, change in place F8 and F10,
// entering the colour screen, a colour prompt, an accepted colour, F10 and
// F9 on the colour screen, marking (del.dat new and already there), and
// the purge at the exit.
std::vector<SavingPath> savingPaths();
// The same paths over a truck file that ends 84 bytes short of a 4096-byte
// page, so that one more record needs a new block on the disk.
std::vector<SavingPath> savingPathsNearPageEnd();

// What a run looks like right after its saving key.
struct Snapshot {
  std::string screen;  // the 25 rows
  Folder files;
  bool ended = false;
  int exitStatus = 0;
  std::string fatalReport;
};

// Passes every operation on and keeps the name of every file the program
// has named (opened, looked for, removed or renamed), so that a sweep can
// fail the operations on each of them.
class NameLog : public FileSystem {
 public:
  explicit NameLog(FileSystem& inner) : inner_(inner) {}
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override;
  bool exists(std::string_view name) override;
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  void syncFolder() override { inner_.syncFolder(); }
  void syncFolderOf(std::string_view name) override { inner_.syncFolderOf(name); }
  std::unique_ptr<FolderLock> lockFolder() override { return inner_.lockFolder(); }
  std::string resolve(std::string_view name) override { return inner_.resolve(name); }
  std::optional<FileStatus> statusOf(std::string_view name) override { return inner_.statusOf(name); }
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override {
    return inner_.namesStartingWith(prefix, near);
  }
  const std::set<std::string>& names() const { return names_; }

 private:
  FileSystem& inner_;
  std::set<std::string> names_;
};

// The whole program over a folder, through a FaultyFileSystem.
class ProgramRun {
 public:
  ProgramRun(const std::string& folder, const Folder& startFiles);
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  void press(std::string_view keys) { program.press(keys); }
  std::string screen() const;
  bool screenShows(std::string_view text) const { return screen().find(text) != std::string::npos; }
  Snapshot snapshot() const;
  const std::string& folder() const { return folder_; }

  PosixFileSystem posix;
  FaultyFileSystem files{posix};
  NameLog named{files};
  FakePrinter printer;
  ProgramHarness program{named, printer};

 private:
  std::string folder_;
};

// A successful run of the path in a folder of its own: the folder just
// before the saving key, what the key leaves, and how many operations of
// each kind the key made, on each file (the folder's own operations under
// the empty name; a rename counts for both of its names).
struct Reference {
  Folder before;
  Snapshot after;
  std::map<FileOp, int> operations;
  std::map<std::pair<FileOp, std::string>, int> operationsOn;
  // The modes the key opened each file with, in order.
  std::map<std::string, std::vector<OpenMode>> openModes;
};

// Whether failing the nth operation `op` on `name` of the reference's save
// only keeps the program from reading its files: a read, a size, a look for
// a file, or opening a file that is there. The program cannot go on right
// without them, so such a fault may end the run with the fatal report that
// names the error. A fault in a write, a truncation, a sync, a rename, a
// removal or the creation of a file may not.
bool onlyReads(const Reference& reference, FileOp op, const std::string& name, int nth);
Reference referenceRun(const SavingPath& path);

// The checks every faulty save must pass (see the top of this file), given
// the run right after its saving key; `errorText` is the text the screen
// must show when it is not the screen of a successful save. Dismisses the
// message, checks the program goes on (or, for the purge, ends with status
// 0), and, when the path says how and `liftFault` is given, lifts the fault
// and saves again. Returns how the user learnt of the fault.
// When `mayEnd`, the fatal report naming the error is accepted as well.
// With `filesAtNextStart`, the files are left to be checked after the next
// start instead (a save in place whose old bytes could not be written back
// is undone there, from its journal).
enum class Told { nothingWasWrong, onTheScreen, byTheFatalReport };
Told expectHonestOutcome(ProgramRun& run, const SavingPath& path, const Reference& reference,
                         std::string_view errorText, const std::function<void()>& liftFault = {},
                         bool mayEnd = false, bool filesAtNextStart = false);

// The folder's files once a new run has started on it (and ended again at
// its main menu): what a crash or a failed save left is finished or undone.
Folder afterNextStart(const std::string& folder);

// Each file as before or as after; scratch files are left out.
void expectWhole(const Folder& before, const Folder& after, const Folder& now);

// The scratch files of a folder (see isScratchFile), for the record.
std::vector<std::string> scratchFilesIn(const Folder& files);

}  // namespace lodewise::testing
