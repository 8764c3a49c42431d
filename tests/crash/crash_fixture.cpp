/*
 * Builds the list of saves to test, runs each one on an in-memory folder while collecting the
 * folders a crash could leave, and reduces any folder to a DataState that tests can compare.
 * sweepSave fills a folder through startFolder, brings the program to the point of saving, then
 * gathers crash images as the save makes its changes. Tests turn an image back into a folder and
 * pass it to startedOn, which runs a fresh program and reads the result through dataIn. Problems
 * met on the way are added as test failures without stopping the helper, so callers still get a
 * value back.
 */
#include "crash/crash_fixture.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "store/deletion_list.h"
#include "fleet/stored_fleet.h"
#include "core/error.h"
#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/worked_example.h"

namespace lodewise::testing {

namespace {

// dataIn lists every name outside these, apart from the second name, as a leftover.
const std::vector<std::string> kDataNames{"trucknum.dat", "config.dat", "del.dat"};

// A missing file gives nullopt and an empty one gives an empty string, so the two never compare
// equal.
std::optional<std::string> contentIn(MemoryFileSystem& files, std::string_view name) {
  if (!files.exists(name)) return std::nullopt;
  return files.content(name);
}

std::string sizeOf(const std::optional<std::string>& bytes) {
  return bytes ? std::to_string(bytes->size()) + " bytes" : "absent";
}

// The trucks must not be empty: sweepSave takes an empty list to mean a save made by keys.
CrashPath importOf(std::string name, const Folder& files, std::vector<TruckRecord> trucks) {
  CrashPath crash;
  crash.path.name = std::move(name);
  crash.path.files = files;
  crash.imported = std::move(trucks);
  return crash;
}

}  // namespace

std::vector<CrashPath> crashPaths() {
  std::vector<CrashPath> paths;
  Folder standard;
  // Each path is copied into the list before its branch renames and alters it, so a variant is
  // added beside the original.
  for (SavingPath& path : savingPaths()) {
    paths.push_back({path, {}, {}});
    if (path.name == "Purge") {
      // A file with a second name cannot be replaced: it is purged in place.
      path.name = "PurgeOfAFileWithTwoNames";
      paths.push_back({std::move(path), "backup.dat", {}});
    } else if (path.name == "Marking") {
      // "12" cut short after its first byte would mark record 1.
      std::vector<std::string> numbers{"A1", "T100", "Z9"};
      // Three numbers and then P4 to P12 make twelve, which puts P12 in the twelfth place.
      for (int n = 4; n <= 12; ++n) numbers.push_back("P" + std::to_string(n));
      path.name = "MarkingOfRecord12";
      path.files["trucknum.dat"] = truckFileOf(numbers);
      path.toSavingKey = "4<Enter>P12";
      paths.push_back({std::move(path), {}, {}});
    } else if (path.name == "ColourF9") {
      // Each accepted colour changes one byte; putting two back changes two.
      path.name = "ColourF9AfterTwoChanges";
      path.toSavingKey += "1<Enter>y<Enter>";
      paths.push_back({std::move(path), {}, {}});
    } else if (path.name == "NewTruckF10") {
      // The imports below start from the same files as this path.
      standard = path.files;
    }
  }
  paths.push_back(importOf("ImportOfOneTruck", standard, {workedExampleTruck("NEW1")}));
  paths.push_back(importOf("ImportOfThreeTrucks", standard,
                           {workedExampleTruck("NEW1"), workedExampleTruck("NEW2"), workedExampleTruck("NEW3")}));
  return paths;
}

CrashPath crashPathNamed(std::string_view name) {
  for (CrashPath& crash : crashPaths())
    if (crash.path.name == name) return crash;
  throw std::invalid_argument("no crash path " + std::string{name});
}

std::string describe(const DataState& state) {
  std::ostringstream text;
  text << "trucknum.dat " << sizeOf(state.trucks) << ", config.dat " << sizeOf(state.colours) << ", marks {";
  // Empty before the first mark only, so marks 2 and 12 read "{2, 12}".
  const char* separator = "";
  for (const float mark : state.marks) {
    text << separator << mark;
    separator = ", ";
  }
  text << "}";
  if (!state.secondNameKept) text << ", the second name no longer trucknum.dat's file";
  for (const std::string& other : state.others) text << ", " << other;
  return text.str();
}

DataState dataIn(MemoryFileSystem& files, const std::string& secondName) {
  DataState state;
  state.trucks = contentIn(files, "trucknum.dat");
  state.colours = contentIn(files, "config.dat");
  if (files.exists(kDeletionListName)) {
    try {
      // Marks read before an error stay in the state, beside the failure that is added.
      DeletionMarkReader reader(files);
      while (const auto mark = reader.next()) state.marks.push_back(*mark);
    } catch (const ProgramError& error) {
      ADD_FAILURE() << "del.dat cannot be read: " << error.message();
    }
  }
  // With no second name the flag keeps its default of true and cannot make two states differ.
  if (!secondName.empty()) {
    const auto first = files.statusOf("trucknum.dat");
    const auto second = files.statusOf(secondName);
    state.secondNameKept = first && second && first->sameFileAs(*second);
  }
  for (const std::string& name : files.namesStartingWith("", {})) {
    if (name != secondName && std::find(kDataNames.begin(), kDataNames.end(), name) == kDataNames.end())
      state.others.push_back(name);
  }
  return state;
}

DataState startedOn(MemoryFileSystem& files, const std::string& secondName) {
  FakePrinter printer;
  ProgramHarness program(files, printer);
  program.start();
  if (program.ended()) {
    ADD_FAILURE() << "the start ended the run: " << program.outcome().fatalReport;
  } else if (program.textAt(9, 36, 9) != "MAIN MENU") {
    std::string screen;
    for (int row = 1; row <= 25; ++row) screen += program.row(row) + "\n";
    ADD_FAILURE() << "the start did not reach the main menu:\n" << screen;
  }
  // The program waits for a key at its main menu: the files are still.
  return dataIn(files, secondName);
}

// Encodes the records again in the order read, so the result can be compared directly with
// DataState::trucks. No trucks gives an empty string, while a failed read gives nullopt.
std::optional<std::string> trucksAsReadBy(MemoryFileSystem& files) {
  try {
    std::string bytes;
    for (const StoredTruck& truck : StoredFleet(files).readTrucks()) bytes += truck.record.encode();
    return bytes;
  } catch (const std::exception& failure) {
    ADD_FAILURE() << "the trucks cannot be read: " << failure.what();
  }
  return std::nullopt;
}

std::optional<std::string> fileIn(const CrashImage& image, std::string_view name) {
  for (const SurvivingFile& file : image)
    if (file.name == name) return file.bytes;
  return std::nullopt;
}

MemoryFileSystem startFolder(const CrashPath& path) {
  MemoryFileSystem files;
  for (const auto& [name, bytes] : path.path.files) files.put(name, bytes);
  // The link needs trucknum.dat to be there already, so it follows the loop that puts the files.
  if (!path.secondName.empty()) files.link("trucknum.dat", path.secondName);
  return files;
}

SweptSave sweepSave(const CrashPath& path) {
  SweptSave save;
  MemoryFileSystem files = startFolder(path);
  FakePrinter printer;
  // Stays empty for an import, which runs no full-screen program. It outlives the block below
  // because the saving key is pressed later, and it is destroyed before the files and printer it
  // uses.
  std::optional<ProgramHarness> program;
  if (path.imported.empty()) {
    program.emplace(files, printer);
    program->press(path.path.toSavingKey);
  }

  files.modelCrashes();
  const auto takeCrashes = [&](int change) {
    for (auto& [survival, image] : files.possibleCrashes()) {
      // Folders are compared by content alone, so the first change that leaves one is the change
      // reported. If change 3 can leave the same folder as change 0, only the entry for 0 is kept.
      const bool known = std::any_of(save.crashes.begin(), save.crashes.end(),
                                     [&, &image = image](const Crash& crash) { return crash.image == image; });
      if (!known) save.crashes.push_back({change, std::move(survival), std::move(image)});
    }
  };
  // Must run before the watcher is set: it records the folder before any change, which becomes
  // save.before and the first crash.
  takeCrashes(0);
  save.before = save.crashes.front().image;
  files.watchChanges(takeCrashes);
  if (path.imported.empty()) {
    program->press(path.path.savingKey);
  } else {
    StoredFleet(files).addTrucks([&](const std::vector<StoredTruck>&) { return path.imported; });
  }
  // The watcher refers to local variables and would add more crashes, so it is removed as soon as
  // the save is over.
  files.watchChanges({});
  save.changes = files.changesMade();

  // Everything the save made, on the disk.
  files.modelCrashes();
  save.after = files.possibleCrashes().front().second;
  return save;
}

}  // namespace lodewise::testing
