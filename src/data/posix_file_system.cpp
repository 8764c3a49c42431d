/*
 * Carries out file operations on one folder through POSIX calls and raises their failures as
 * numbered errors. PosixFileSystem::open builds the full path, gets a descriptor from
 * openRegularFile or createNewFile and hands it to a PosixFile, which closes it when destroyed.
 * Syncing a file covers its content; its name in the folder needs syncFolder as well. Besides the
 * folder's name, the file system object holds the descriptor that carries the folder lock.
 */
#include "data/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>

#include "console/error.h"

namespace lodewise {

// Several causes share one number, so the exact cause is found only in the detail text that
// raiseSystemError adds. Codes not listed, EIO among them, count as a device error.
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
  // Subtracting from kMax avoids the wrap-around that offset + length could have: at kMax - 4, a
  // length of 4 passes and 5 raises.
  if (offset > kMax || length > kMax - offset) raiseSystemError(EFBIG);
  return static_cast<off_t>(offset);
}

class PosixFile final : public File {
 public:
  PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;
  ~PosixFile() override { ::close(fd_); }

  bool writable() const override { return writable_; }

  std::uint64_t size() override {
    struct stat status {};
    if (::fstat(fd_, &status) != 0) raiseSystemError(errno);
    return static_cast<std::uint64_t>(status.st_size);
  }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    std::string bytes(length, '\0');
    std::size_t done = 0;
    while (done < length) {
      // pread may return fewer bytes than asked before the end of the file, so the loop goes on
      // from what is done: 118 wanted and 100 got leaves 18 to read at offset + 100.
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
    // Checks the whole range before the first byte goes out, so a write reaching too far changes
    // nothing. The plain cast to off_t below relies on it.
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

 private:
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
    // close may overwrite errno, so the cause is kept first.
    const int cause = errno;
    ::close(fd);
    raiseSystemError(cause);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) raiseSystemError(EISDIR);
    raiseError(err::pathFileAccessError, "not a regular file");
  }
  const int statusFlags = ::fcntl(fd, F_GETFL);
  // Non-blocking mode was needed only while opening, so it is taken off again; a failure here is
  // let pass.
  if (statusFlags >= 0) ::fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);
  return fd;
}

// The process id keeps running processes apart, and the counter keeps calls within one process
// apart. Process 4660 on its second call gets ".1234.1." followed by the clock in hex.
std::string uniqueSuffix() {
  static std::atomic<unsigned> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  char text[48];
  std::snprintf(text, sizeof text, ".%x.%x.%llx", static_cast<unsigned>(::getpid()), counter++,
                static_cast<unsigned long long>(now));
  return text;
}

// The temporary name beside `path`: same folder, so the rename stays atomic.
std::string temporaryPathFor(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string{} : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + base + ".new" + uniqueSuffix();
}

// The returned descriptor stays valid across the rename, since it refers to the file and not to
// its name.
int createNewFile(const std::string& path) {
  for (int attempt = 0;; ++attempt) {
    const std::string temporary = temporaryPathFor(path);
    const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      // O_EXCL refuses a name already taken, so another suffix is tried; from the 101st attempt
      // on, a collision is raised.
      if ((errno == EEXIST && attempt < 100) || errno == EINTR) continue;
      raiseSystemError(errno);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
      const int cause = errno;
      ::unlink(temporary.c_str());
      ::close(fd);
      raiseSystemError(cause);
    }
    return fd;
  }
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::string folder) : folder_(std::move(folder)) {}

PosixFileSystem::~PosixFileSystem() {
  if (lockDescriptor_ >= 0) ::close(lockDescriptor_);
}

bool PosixFileSystem::lockFolder() {
  // A second flock through a newly opened descriptor would clash with our own lock, so a lock
  // already held is simply confirmed.
  if (lockDescriptor_ >= 0) return true;
  const int fd = openFolder();
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    ::close(fd);
    if (cause == EWOULDBLOCK) return false;
    raiseSystemError(cause);
  }
  // The lock lives with this descriptor, so it is kept open until the destructor closes it.
  lockDescriptor_ = fd;
  return true;
}

int PosixFileSystem::openFolder() const {
  const int fd = ::open(folder_.empty() ? "." : folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseSystemError(errno);
  return fd;
}

std::string PosixFileSystem::path(std::string_view name) const {
  std::string full = folder_;
  // An empty folder adds no slash, which leaves the name relative to the current folder instead of
  // the root.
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
  // lstat looks at the name itself, so a link whose target is gone still counts as existing.
  return ::lstat(path(name).c_str(), &status) == 0;
}

void PosixFileSystem::remove(std::string_view name) {
  if (::unlink(path(name).c_str()) != 0) raiseSystemError(errno);
}

void PosixFileSystem::rename(std::string_view from, std::string_view to) {
  if (::rename(path(from).c_str(), path(to).c_str()) != 0) raiseSystemError(errno);
}

void PosixFileSystem::syncFolder() {
  const int fd = openFolder();
  int result;
  do {
    result = ::fsync(fd);
  } while (result != 0 && errno == EINTR);
  // Kept before close can change errno; it means something only when result is not 0.
  const int cause = errno;
  ::close(fd);
  // EINVAL: a file system that cannot sync a folder keeps its names in step anyway.
  if (result != 0 && cause != EINVAL) raiseSystemError(cause);
}

}  // namespace lodewise
