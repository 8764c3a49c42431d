#pragma once
// The files of one run taken before anything else happens, the terminal
// included: the folder and each data file locked for this run alone, so
// that a second copy reaching the same data (in the same folder, or through
// links, hard links or other folders) is refused before it touches
// anything, and the locks last until the run ends, however it ends.

#include <memory>
#include <optional>
#include <vector>

#include "core/error.h"
#include "store/data_file.h"
#include "store/file_system.h"

namespace lodewise {

// What a copy refused because another one holds its files is told, after
// the "lodewise: " that begins every error on standard error.
inline constexpr std::string_view kFilesInUseMessage =
    "already running in this folder or on its data files; only one copy can use its files at a time";

struct RunFiles {
  enum class Claim {
    taken,   // the files are this run's
    inUse,   // another copy runs on the folder or on one of the data files
    failed,  // a data file could not be opened: `failure` says why
  };

  // Takes the folder, then trucknum.dat and config.dat (each created when
  // missing), in that order.
  static RunFiles take(FileSystem& files);

  FileSystem* files = nullptr;
  Claim claim = Claim::failed;
  std::unique_ptr<FolderLock> folderLock;
  std::optional<ProgramError> failure;
  std::unique_ptr<DataFile> trucks;
  std::unique_ptr<DataFile> colours;
  // Handles that only read, which hold the run's locks on the data files
  // that were there before the run (and so could be another copy's).
  std::vector<std::unique_ptr<File>> held;
};

}  // namespace lodewise
