#include "data/run_files.h"

#include "data/colour_scheme.h"
#include "data/truck_file.h"

namespace lodewise {

RunFiles RunFiles::take(FileSystem& files) {
  RunFiles run;
  run.files = &files;
  try {
    run.folderLock = files.lockFolder();
    if (!run.folderLock) {
      run.claim = Claim::inUse;
      return run;
    }
    run.trucks = std::make_unique<DataFile>(files, std::string{kTruckFileName});
    if (!run.trucks->lockForRun()) {
      run.claim = Claim::inUse;
      return run;
    }
    // Before any file is made: a truck file too large to take is refused
    // with nothing touched.
    refuseOversizedTruckFile(*run.trucks);
    run.colours = std::make_unique<DataFile>(files, std::string{kColourFileName});
    if (!run.colours->lockForRun()) {
      run.claim = Claim::inUse;
      return run;
    }
  } catch (const ProgramError& error) {
    run.failure = error;
    run.claim = Claim::failed;
    return run;
  }
  run.claim = Claim::taken;
  return run;
}

}  // namespace lodewise
