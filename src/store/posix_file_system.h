#pragma once
// The real file system: files of one folder, through POSIX calls.

#include <string>

#include "core/error.h"
#include "store/file_system.h"

namespace lodewise {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string folder = ".");
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;
  // readOnly and readWriteCreate follow links; createNew never writes
  // through one (see OpenMode). Only regular files are opened: a folder, a
  // pipe or a device under the name raises 75. Files are closed on exec.
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override;
  bool exists(std::string_view name) override;
  void remove(std::string_view name) override;
  // rename(2): the name `to` holds either the old or the new file, never neither.
  void rename(std::string_view from, std::string_view to) override;
  // fsync of the folder itself.
  void syncFolder() override;
  void syncFolderOf(std::string_view name) override;
  // flock(2) on the folder itself: the kernel drops it when the process
  // ends, however it ends, so it never goes stale, and no file is made for it.
  std::unique_ptr<FolderLock> lockFolder() override;
  // Follows a chain of symbolic links (up to 40) to its last name, made
  // absolute; a name that is no link comes back as it is.
  std::string resolve(std::string_view name) override;
  std::optional<FileStatus> statusOf(std::string_view name) override;
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override;

  const std::string& folder() const { return folder_; }
  // The path of a name: in the folder, or the name itself when it starts with "/".
  std::string path(std::string_view name) const;

 private:
  std::string folder_;
};

// The numbered error for an errno value: ENOSPC, EFBIG and EDQUOT are
// 61 "Disk full"; EACCES, EPERM and EROFS 70 "Permission denied"; ENOENT 53;
// EMFILE and ENFILE 67; EISDIR, ELOOP and ENOTDIR 75; EIO and all others 57.
int errorNumberForErrno(int errnoValue);

// Raises the numbered error for an errno value, with the system's text of it
// as the detail.
[[noreturn]] void raiseSystemError(int errnoValue,
                                   SourcePlace where = SourcePlace::current());

}  // namespace lodewise
