#pragma once
// Power cuts under the program's saves, over the in-memory folder's model of
// a disk (data/crash_model.h): every folder that a crash at any moment of a
// save can leave, and the program started again on each of them.
//
// What must hold after every crash: once the program has started again
// (and so finished or undone what the crash cut short), trucknum.dat,
// config.dat and the marks of del.dat are all as before the save or all as
// after it (byte for byte; the marks as the numbers they are), and nothing
// else is left in the folder. Readers that may not write see, even before
// that start, the trucks as before or as after.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "store/memory_file_system.h"
#include "core/truck_record.h"
#include "faults/fault_fixture.h"

namespace lodewise::testing {

struct CrashPath {
  // The start files, the keys up to the save and its saving key.
  SavingPath path;
  // A second name (a hard link) of trucknum.dat; empty for none.
  std::string secondName;
  // Not empty: the save is the import of these trucks (the command line's
  // way to add them), not a key of the full-screen program.
  std::vector<TruckRecord> imported;
};

inline void PrintTo(const CrashPath& crash, std::ostream* out) { *out << crash.path.name; }

// Every saving path of the fault tests, the purge of a file with a second
// name (made in place under its journal), a mark of a record with a
// two-digit number added to marks already there, F9 putting back two
// colours, and imports of one and of several trucks.
std::vector<CrashPath> crashPaths();
CrashPath crashPathNamed(std::string_view name);

// The user's data as the program keeps it.
struct DataState {
  std::optional<std::string> trucks;
  std::optional<std::string> colours;
  std::vector<float> marks;
  // A second name of trucknum.dat still leads to the same file.
  bool secondNameKept = true;
  // Files other than the data files, by name.
  std::vector<std::string> others;

  bool sameDataAs(const DataState& other) const {
    return trucks == other.trucks && colours == other.colours && marks == other.marks &&
           secondNameKept == other.secondNameKept;
  }
};
std::string describe(const DataState& state);

// The data files of the folder as they are (no program started).
DataState dataIn(MemoryFileSystem& files, const std::string& secondName = {});

// Starts the program on the folder and stops it at its main menu; the
// data as it left them. A start that does not reach the main menu fails the
// test, naming the screen or the fatal report.
DataState startedOn(MemoryFileSystem& files, const std::string& secondName = {});

// The trucks as `lodewise fleet` reads them, as trucknum.dat's bytes:
// nothing when it cannot read them (the message is added to the test's failures).
std::optional<std::string> trucksAsReadBy(MemoryFileSystem& files);

// One folder a crash can leave.
struct Crash {
  int afterChange = 0;
  CrashSurvival survival;
  CrashImage image;
};

// The path's save over an in-memory folder whose crashes are modelled from
// just before its saving key (everything made until then is on the disk):
// every different folder a crash after any change of the save can leave,
// the first of them the folder before the key; and the folder after it.
struct SweptSave {
  std::vector<Crash> crashes;
  CrashImage before;
  CrashImage after;
  int changes = 0;
};
SweptSave sweepSave(const CrashPath& path);

// The path's start files in a fresh folder (the second name included).
MemoryFileSystem startFolder(const CrashPath& path);

// The content of the named file in the image; nothing when it has none.
std::optional<std::string> fileIn(const CrashImage& image, std::string_view name);

// The image in a fresh folder.
inline MemoryFileSystem folderOf(const CrashImage& image) { return MemoryFileSystem::holding(image); }

}  // namespace lodewise::testing
