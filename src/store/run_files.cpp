#include "store/run_files.h"

#include "store/colour_scheme.h"
#include "store/truck_file.h"

namespace lodewise {

namespace {

// The run's lock on a data file that is there, through a handle that only
// reads: nothing when it is missing; false in `taken` when another copy
// holds it.
std::unique_ptr<File> holdIfThere(FileSystem& files, std::string_view name, bool& taken) {
  taken = true;
  return aboutFile(name, [&]() -> std::unique_ptr<File> {
    if (!files.statusOf(name)) return nullptr;
    auto held = files.open(files.resolve(name), OpenMode::readOnly);
    taken = held->lockForRun();
    return held;
  });
}

}  // namespace

RunFiles RunFiles::take(FileSystem& files) {
  RunFiles run;
  run.files = &files;
  const auto refused = [&] {
    run.claim = Claim::inUse;
    run.held.clear();
    return std::move(run);
  };
  try {
    run.folderLock = files.lockFolder();
    if (!run.folderLock) return refused();
    // The files that are there are taken first, so that a copy refused
    // because another one holds them makes no file.
    bool taken = true;
    auto trucks = holdIfThere(files, kTruckFileName, taken);
    if (!taken) return refused();
    auto colours = holdIfThere(files, kColourFileName, taken);
    if (!taken) return refused();
    // Before any file is made: a truck file too large to take is refused
    // with nothing touched.
    if (trucks) refuseOversizedTruckFile(kTruckFileName, aboutFile(kTruckFileName, [&] { return trucks->size(); }));

    run.trucks = std::make_unique<DataFile>(files, std::string{kTruckFileName});
    run.colours = std::make_unique<DataFile>(files, std::string{kColourFileName});
    // A file made just now is taken through its own handle.
    if ((!trucks && !run.trucks->lockForRun()) || (!colours && !run.colours->lockForRun())) return refused();
    if (trucks) run.held.push_back(std::move(trucks));
    if (colours) run.held.push_back(std::move(colours));
  } catch (const ProgramError& error) {
    run.failure = error;
    run.claim = Claim::failed;
    return run;
  }
  run.claim = Claim::taken;
  return run;
}

}  // namespace lodewise
