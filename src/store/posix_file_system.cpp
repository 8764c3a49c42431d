#include "store/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "core/error.h"

namespace lodewise {

int errorNumberForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return err::diskFull;
    case EACCES:
    case EPERM:
    case EROFS:
      return err::permissionDenied;
    case ENOENT:
      return err::fileNotFound;
    case EMFILE:
    case ENFILE:
      return err::tooManyFiles;
    case EISDIR:
    case ELOOP:
    case ENOTDIR:
      return err::pathFileAccessError;
    default:
      return err::deviceIoError;
  }
}

void raiseSystemError(int errnoValue, SourcePlace where) {
  raiseError(errorNumberForErrno(errnoValue), std::strerror(errnoValue), where);
}

namespace {

// Offsets beyond what off_t can address are as good as a full disk.
off_t toOffset(std::uint64_t offset, std::size_t length) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > kMax || length > kMax - offset) raiseSystemError(EFBIG);
  return static_cast<off_t>(offset);
}

FileStatus statusFrom(const struct stat& status) {
  FileStatus result;
  result.device = status.st_dev;
  result.inode = status.st_ino;
  result.links = status.st_nlink;
  result.mode = status.st_mode & 07777;
  result.owner = status.st_uid;
  result.group = status.st_gid;
  return result;
}

// A file system that keeps no locks (some network and user-space ones)
// answers with one of these: the run goes on without the lock.
bool locksUnsupported(int cause) { return cause == ENOLCK || cause == EINVAL || cause == EOPNOTSUPP; }

class PosixFile final : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override { ::close(fd_); }

  bool writable() const override { return writable_; }

  std::uint64_t size() override { return static_cast<std::uint64_t>(fileStatus().st_size); }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      const ssize_t got = ::pread(fd_, bytes.data() + done, length - done, toOffset(offset + done, 0));
      if (got < 0) {
        if (errno == EINTR) continue;
        raiseSystemError(errno);
      }
      if (got == 0) break;  // end of the file
      done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    requireWritable();
    toOffset(offset, bytes.size());
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t put =
          ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
      if (put < 0) {
        if (errno == EINTR) continue;
        raiseSystemError(errno);
      }
      // A write that takes nothing and reports no cause has met the end of the space.
      if (put == 0) raiseSystemError(ENOSPC);
      done += static_cast<std::size_t>(put);
    }
  }

  void truncate(std::uint64_t length) override {
    requireWritable();
    const off_t to = toOffset(length, 0);
    while (::ftruncate(fd_, to) != 0) {
      if (errno != EINTR) raiseSystemError(errno);
    }
  }

  void sync() override {
    while (::fsync(fd_) != 0) {
      if (errno != EINTR) raiseSystemError(errno);
    }
  }

  FileStatus status() override { return statusFrom(fileStatus()); }

  bool takeAttributesOf(const FileStatus& like) override {
    const FileStatus now = status();
    // The owner first: giving a file away clears its set-id bits, which the
    // mode then puts back.
    if ((now.owner != like.owner || now.group != like.group) && ::fchown(fd_, like.owner, like.group) != 0) {
      if (errno == EPERM) return false;
      raiseSystemError(errno);
    }
    if (::fchmod(fd_, like.mode) != 0) {
      if (errno == EPERM) return false;
      raiseSystemError(errno);
    }
    return true;
  }

  bool lockForRun() override {
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno == EWOULDBLOCK) return false;
      if (locksUnsupported(errno)) return true;
      raiseSystemError(errno);
    }
    return true;
  }

  // Open-file-description locks: they belong to this handle, not to the
  // process, so two handles of one process exclude each other as two
  // processes do. They are apart from the run's flock.
  void lockData(DataLock kind) override { setDataLock(kind == DataLock::shared ? F_RDLCK : F_WRLCK); }
  void unlockData() override { setDataLock(F_UNLCK); }

 private:
  struct stat fileStatus() {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) raiseSystemError(errno);
    return status;
  }

  void setDataLock(short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file, however long it grows
    while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0) {
      if (errno == EINTR) continue;
      if (locksUnsupported(errno) || errno == EBADF) return;
      raiseSystemError(errno);
    }
  }

  void requireWritable() const {
    if (!writable_) raiseError(err::permissionDenied, "the file is open for reading only");
  }

  int fd_;
  bool writable_;
};

// Opens without blocking on a FIFO and accepts only a regular file: a
// folder, a device or a pipe under a data file's name is refused with 75.
int openRegularFile(const std::string& path, int flags) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) raiseSystemError(errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int cause = errno;
    ::close(fd);
    raiseSystemError(cause);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) raiseSystemError(EISDIR);
    raiseError(err::pathFileAccessError, S_ISFIFO(status.st_mode) ? "Is a pipe, not a file" : "Is not a regular file");
  }
  const int statusFlags = ::fcntl(fd, F_GETFL);
  if (statusFlags >= 0) ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
  return fd;
}

// A new file of ours: whatever had the name (a file of ours left by an
// interrupted run, a link, a file with other names) is taken away first, so
// nothing is ever written through it.
int createNewFile(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno == EINTR) continue;
    if (errno != EEXIST || attempt >= 100) raiseSystemError(errno);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) raiseSystemError(EISDIR);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) raiseSystemError(errno);
  }
}

int openFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseSystemError(errno);
  return fd;
}

void syncFolderAt(const std::string& folder) {
  const int fd = openFolder(folder);
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  const int cause = errno;
  ::close(fd);
  // EINVAL: a file system that cannot sync a folder keeps its names in step anyway.
  if (result != 0 && cause != EINVAL) raiseSystemError(cause);
}

std::string folderOfPath(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// An absolute path with its folder part in canonical form (no "..", no
// links); the last part stays as it is, since it may not exist yet.
std::string absolutePath(const std::string& path) {
  const std::string folder = folderOfPath(path);
  const auto slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string result = real;
  std::free(real);
  if (result.back() != '/') result += '/';
  return result + base;
}

// A lock held by an open descriptor, which closing gives up.
class DescriptorLock final : public FolderLock {
 public:
  explicit DescriptorLock(int fd) : fd_(fd) {}
  ~DescriptorLock() override { ::close(fd_); }
  DescriptorLock(const DescriptorLock&) = delete;
  DescriptorLock& operator=(const DescriptorLock&) = delete;

 private:
  int fd_;
};

// The folder as a message names it: its full path where it can be had.
std::string shownFolder(const std::string& folder) {
  const std::string given = folder.empty() ? "." : folder;
  char* real = ::realpath(given.c_str(), nullptr);
  if (real == nullptr) return given;
  std::string result = real;
  std::free(real);
  return result;
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string folder) : folder_(std::move(folder)) {}

std::unique_ptr<FolderLock> PosixFileSystem::lockFolder() {
  const int fd = aboutFile(shownFolder(folder_), [&] { return openFolder(folder_); });
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    if (cause == EWOULDBLOCK) {
      ::close(fd);
      return nullptr;
    }
    if (!locksUnsupported(cause)) {
      ::close(fd);
      aboutFile(shownFolder(folder_), [&] { raiseSystemError(cause); });
    }
  }
  return std::make_unique<DescriptorLock>(fd);
}

std::string PosixFileSystem::path(std::string_view name) const {
  if (name.starts_with('/')) return std::string{name};
  std::string full = folder_;
  if (!full.empty() && full.back() != '/') full += '/';
  full += name;
  return full;
}

std::unique_ptr<File> PosixFileSystem::open(std::string_view name, OpenMode mode) {
  const std::string full = path(name);
  switch (mode) {
    case OpenMode::readOnly:
      return std::make_unique<PosixFile>(openRegularFile(full, O_RDONLY), false);
    case OpenMode::readWriteCreate:
      return std::make_unique<PosixFile>(openRegularFile(full, O_RDWR | O_CREAT), true);
    case OpenMode::createNew:
      return std::make_unique<PosixFile>(createNewFile(full), true);
  }
  raiseError(err::badFileMode);
}

bool PosixFileSystem::exists(std::string_view name) {
  struct stat status {};
  return ::lstat(path(name).c_str(), &status) == 0;
}

void PosixFileSystem::remove(std::string_view name) {
  if (::unlink(path(name).c_str()) != 0) raiseSystemError(errno);
}

void PosixFileSystem::rename(std::string_view from, std::string_view to) {
  if (::rename(path(from).c_str(), path(to).c_str()) != 0) raiseSystemError(errno);
}

void PosixFileSystem::syncFolder() { syncFolderAt(folder_); }

void PosixFileSystem::syncFolderOf(std::string_view name) { syncFolderAt(folderOfPath(path(name))); }

std::string PosixFileSystem::resolve(std::string_view name) {
  std::string current = path(name);
  bool followed = false;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0) break;
    target.resize(static_cast<std::size_t>(length));
    current = target.starts_with('/') ? target : folderOfPath(current) + "/" + target;
    followed = true;
  }
  return followed ? absolutePath(current) : std::string{name};
}

std::optional<FileStatus> PosixFileSystem::statusOf(std::string_view name) {
  struct stat status {};
  if (::stat(path(name).c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raiseSystemError(errno);
  }
  return statusFrom(status);
}

std::vector<std::string> PosixFileSystem::namesStartingWith(std::string_view prefix, std::string_view near) {
  const std::string folderPart{folderPartOf(near)};
  const std::string folder = folderPart.empty() ? (folder_.empty() ? "." : folder_) : folderPart;
  std::vector<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) raiseSystemError(errno);
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view entryName{entry->d_name};
    if (entryName.starts_with(prefix)) names.push_back(folderPart + std::string{entryName});
  }
  ::closedir(listing);
  return names;
}

}  // namespace lodewise
