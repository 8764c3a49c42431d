// The trust rules of the data files, for the database and the two files
// SQLite keeps beside it in WAL mode.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "store/actuals_log.h"

namespace lodewise {

namespace {

// Others than the folder's owner may put files in it (a sticky shared
// folder included: a file planted there before us is still someone else's).
bool othersMayWrite(const struct stat& folder) {
  return folder.st_uid != ::geteuid() || (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

}  // namespace

void refuseUntrustedActualsFiles(const std::string& folder) {
  struct stat folderStatus {};
  if (::stat(folder.c_str(), &folderStatus) != 0)
    throw ActualsError("cannot use the folder " + folder + ": " + std::strerror(errno));
  const std::string base(kActualsFileName);
  for (const std::string& name : std::vector<std::string>{base, base + "-wal", base + "-shm"}) {
    const std::string path = folder + "/" + name;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
      if (errno == ENOENT) continue;
      throw ActualsError("cannot use " + name + ": " + std::strerror(errno));
    }
    if (S_ISLNK(status.st_mode))
      throw ActualsError(name + " is a symbolic link; lodewise keeps its log of loads and fuel only in a file of "
                                "its own there, so it was not used");
    if (!S_ISREG(status.st_mode)) throw ActualsError(name + " is not a regular file, so it was not used");
    if (status.st_uid != ::geteuid() && othersMayWrite(folderStatus))
      throw ActualsError(name + " belongs to another user in a folder others may write, so it was not used");
  }
}

}  // namespace lodewise
