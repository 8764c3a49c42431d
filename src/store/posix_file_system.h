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
  // open(2) with O_CREAT | O_EXCL and the permissions: born with them.
  std::unique_ptr<File> createNew(std::string_view name, std::uint32_t permissions) override;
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
  // The names of that chain, each after the first made absolute; a link
  // is read whole however long its text (a text that fills the buffer is
  // read again in a larger one).
  std::vector<std::string> linkChainOf(std::string_view name) override;
  std::optional<FileStatus> statusOf(std::string_view name) override;
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override;
  // lstat(2) of the name; stat(2) of the folder that holds it.
  std::optional<FileStatus> entryStatusOf(std::string_view name) override;
  std::optional<FileStatus> folderStatusOf(std::string_view name) override;
  // The effective user; membership and names from the user database
  // (getpwuid_r, getgrouplist), so NSS users and groups count too.
  std::uint32_t processUser() override;
  bool userInGroup(std::uint32_t user, std::uint32_t group) override;
  std::string userName(std::uint32_t user) override;
  // open(2) of $TMPDIR (else /tmp) with O_TMPFILE | O_EXCL, mode 0600, then
  // copy_file_range (sendfile, or piece by piece, where it cannot copy).
  std::unique_ptr<File> unnamedCopyOf(File& from, std::uint64_t length) override;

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
