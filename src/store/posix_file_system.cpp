#include "store/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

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

// An open descriptor, closed when it goes: every descriptor the file system
// opens is held by one from the moment it is open, so no path of an error
// leaves one open, and none is closed twice.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = other.fd_;
      other.fd_ = -1;
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  int get() const { return fd_; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

  int fd_ = -1;
};

// A folder listing, closed when it goes.
struct ListingCloser {
  void operator()(DIR* listing) const { ::closedir(listing); }
};
using Listing = std::unique_ptr<DIR, ListingCloser>;

// Offsets beyond what off_t can address are as good as a full disk.
off_t toOffset(std::uint64_t offset, std::size_t length) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > kMax || length > kMax - offset) raiseSystemError(EFBIG);
  return static_cast<off_t>(offset);
}

FileKind kindOf(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symbolicLink;
  return FileKind::other;
}

FileStatus statusFrom(const struct stat& status) {
  FileStatus result;
  result.kind = kindOf(status.st_mode);
  result.device = status.st_dev;
  result.inode = status.st_ino;
  result.links = status.st_nlink;
  result.mode = status.st_mode & 07777;
  result.owner = status.st_uid;
  result.group = status.st_gid;
  result.size = static_cast<std::uint64_t>(status.st_size);
  return result;
}

// A file system that keeps no locks (some network and user-space ones)
// answers with one of these: the run goes on without the lock.
bool locksUnsupported(int cause) { return cause == ENOLCK || cause == EINVAL || cause == EOPNOTSUPP; }

class PosixFile final : public File {
 public:
  PosixFile(Descriptor fd, bool writable) : descriptor_(std::move(fd)), fd_(descriptor_.get()), writable_(writable) {}
  PosixFile(const PosixFile&) = delete;
  PosixFile& operator=(const PosixFile&) = delete;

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

  int descriptor() const { return fd_; }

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

  Descriptor descriptor_;
  int fd_;
  bool writable_;
};

// Opens without blocking on a FIFO and accepts only a regular file: a
// folder, a device or a pipe under a data file's name is refused with 75.
Descriptor openRegularFile(const std::string& path, int flags) {
  int opened;
  do {
    opened = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) raiseSystemError(errno);
  Descriptor fd(opened);
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) raiseSystemError(errno);
  if (!S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) raiseSystemError(EISDIR);
    raiseError(err::pathFileAccessError, S_ISFIFO(status.st_mode) ? "Is a pipe, not a file" : "Is not a regular file");
  }
  const int statusFlags = ::fcntl(fd.get(), F_GETFL);
  if (statusFlags >= 0) ::fcntl(fd.get(), F_SETFL, statusFlags & ~O_NONBLOCK);
  return fd;
}

// A new file of ours, born with at most the permission bits given:
// whatever had the name (a file of ours left by an interrupted run, a link,
// a file with other names) is taken away first, so nothing is ever written
// through it.
Descriptor createNewFile(const std::string& path, mode_t permissions) {
  for (int attempt = 0;; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd >= 0) return Descriptor(fd);
    if (errno == EINTR) continue;
    if (errno != EEXIST || attempt >= 100) raiseSystemError(errno);
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) raiseSystemError(EISDIR);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) raiseSystemError(errno);
  }
}

Descriptor openFolder(const std::string& folder) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseSystemError(errno);
  return Descriptor(fd);
}

void syncFolderAt(const std::string& folder) {
  const Descriptor fd = openFolder(folder);
  int result;
  do {
    result = ::fsync(fd.get());
  } while (result != 0 && errno == EINTR);
  // EINVAL: a file system that cannot sync a folder keeps its names in step anyway.
  if (result != 0 && errno != EINVAL) raiseSystemError(errno);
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

// What a symbolic link holds, however long: a buffer the text fills is
// too small to tell whether it was cut, so it grows until the text leaves
// room. Nothing when the link cannot be read.
std::optional<std::string> linkTarget(const std::string& path) {
  for (std::size_t room = 256;; room *= 2) {
    std::string target(room, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length <= 0) return std::nullopt;
    if (static_cast<std::size_t>(length) < room) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    if (room > (std::size_t{1} << 20)) return std::nullopt;  // no link is this long
  }
}

// A lock held by an open descriptor, which closing gives up.
class DescriptorLock final : public FolderLock {
 public:
  explicit DescriptorLock(Descriptor fd) : fd_(std::move(fd)) {}

 private:
  Descriptor fd_;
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
  Descriptor fd = aboutFile(shownFolder(folder_), [&] { return openFolder(folder_); });
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    const int cause = errno;
    if (cause == EWOULDBLOCK) return nullptr;
    if (!locksUnsupported(cause)) aboutFile(shownFolder(folder_), [&] { raiseSystemError(cause); });
  }
  return std::make_unique<DescriptorLock>(std::move(fd));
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
      return std::make_unique<PosixFile>(createNewFile(full, 0666), true);
  }
  raiseError(err::badFileMode);
}

std::unique_ptr<File> PosixFileSystem::createNew(std::string_view name, std::uint32_t permissions) {
  return std::make_unique<PosixFile>(createNewFile(path(name), static_cast<mode_t>(permissions & 0777u)), true);
}

namespace {

// Where unnamed files are made: $TMPDIR, else /tmp.
std::string temporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder != nullptr && *folder != '\0' ? std::string(folder) : std::string("/tmp");
}

// A cause that says the copy itself has no room, not that the data cannot be read.
bool noRoomFor(int cause) { return cause == ENOSPC || cause == EDQUOT || cause == EFBIG; }

// Copies what the kernel copies between two files without the bytes passing
// through this process: copy_file_range, else sendfile (between file systems
// of different kinds). Returns the bytes copied; stops early, leaving the
// rest to be copied piece by piece, where neither call can go on.
// Raises 61 when the copy has no room, with the bytes it holds.
std::uint64_t copyInKernel(int from, int to, std::uint64_t length) {
  std::uint64_t done = 0;
  bool rangeCopies = true;
  while (done < length) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, 1u << 30));
    ssize_t copied = -1;
    if (rangeCopies) {
      auto in = static_cast<loff_t>(done);
      auto out = static_cast<loff_t>(done);
      copied = ::copy_file_range(from, &in, to, &out, wanted, 0);
      if (copied < 0 && errno != EINTR && !noRoomFor(errno)) {
        rangeCopies = false;
        continue;
      }
    } else {
      auto in = static_cast<off_t>(done);
      if (::lseek(to, static_cast<off_t>(done), SEEK_SET) < 0) return done;
      copied = ::sendfile(to, from, &in, wanted);
      if (copied < 0 && errno != EINTR && !noRoomFor(errno)) return done;
    }
    if (copied < 0) {
      if (errno == EINTR) continue;
      raiseSystemError(errno);
    }
    if (copied == 0) break;  // the end of the file
    done += static_cast<std::uint64_t>(copied);
  }
  return done;
}

}  // namespace

std::unique_ptr<File> PosixFileSystem::unnamedCopyOf(File& from, std::uint64_t length) {
  // O_EXCL: the file can never be linked into a folder, so no name ever leads to it.
  const int fd = ::open(temporaryFolder().c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  auto copy = std::make_unique<PosixFile>(Descriptor(fd), true);
  std::uint64_t done = 0;
  try {
    if (auto* file = dynamic_cast<PosixFile*>(&from)) done = copyInKernel(file->descriptor(), fd, length);
  } catch (const ProgramError&) {
    return nullptr;  // no room: only copying failed
  }
  while (done < length) {
    const std::string piece =
        from.readAt(done, static_cast<std::size_t>(std::min<std::uint64_t>(length - done, kPieceSize)));
    if (piece.empty()) break;
    try {
      copy->writeAt(done, piece);
    } catch (const ProgramError&) {
      return nullptr;
    }
    done += piece.size();
  }
  return copy;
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

std::vector<std::string> PosixFileSystem::linkChainOf(std::string_view name) {
  std::vector<std::string> chain{std::string{name}};
  std::string current = path(name);
  for (int hop = 0; hop < 40; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    const std::optional<std::string> target = linkTarget(current);
    if (!target) break;
    current = target->starts_with('/') ? *target : folderOfPath(current) + "/" + *target;
    chain.push_back(absolutePath(current));
  }
  return chain;
}

std::string PosixFileSystem::resolve(std::string_view name) { return linkChainOf(name).back(); }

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
  const Listing listing(::opendir(folder.c_str()));
  if (!listing) raiseSystemError(errno);
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string_view entryName{entry->d_name};
    if (entryName.starts_with(prefix)) names.push_back(folderPart + std::string{entryName});
  }
  return names;
}

std::optional<FileStatus> PosixFileSystem::entryStatusOf(std::string_view name) {
  struct stat status {};
  if (::lstat(path(name).c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    raiseSystemError(errno);
  }
  return statusFrom(status);
}

std::optional<FileStatus> PosixFileSystem::folderStatusOf(std::string_view name) {
  struct stat status {};
  if (::stat(folderOfPath(path(name)).c_str(), &status) != 0) return std::nullopt;
  return statusFrom(status);
}

std::uint32_t PosixFileSystem::processUser() { return static_cast<std::uint32_t>(::geteuid()); }

namespace {

// The user's entry in the user database, in a buffer of its own.
struct UserEntry {
  passwd entry{};
  std::vector<char> text;
};

std::optional<UserEntry> userEntry(std::uint32_t user) {
  UserEntry found;
  for (std::size_t room = 1024; room <= (std::size_t{1} << 20); room *= 4) {
    found.text.resize(room);
    passwd* result = nullptr;
    const int failed = ::getpwuid_r(static_cast<uid_t>(user), &found.entry, found.text.data(), found.text.size(), &result);
    if (failed == ERANGE) continue;
    if (failed != 0 || result == nullptr) return std::nullopt;
    return found;
  }
  return std::nullopt;
}

}  // namespace

bool PosixFileSystem::userInGroup(std::uint32_t user, std::uint32_t group) {
  const std::optional<UserEntry> found = userEntry(user);
  if (!found) return false;
  if (found->entry.pw_gid == static_cast<gid_t>(group)) return true;
  std::vector<gid_t> groups(64);
  for (int attempt = 0; attempt < 8; ++attempt) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(found->entry.pw_name, found->entry.pw_gid, groups.data(), &count) >= 0) {
      groups.resize(static_cast<std::size_t>(count));
      for (const gid_t member : groups)
        if (member == static_cast<gid_t>(group)) return true;
      return false;
    }
    groups.resize(static_cast<std::size_t>(count) > groups.size() ? static_cast<std::size_t>(count) : groups.size() * 2);
  }
  return false;
}

std::string PosixFileSystem::userName(std::uint32_t user) {
  const std::optional<UserEntry> found = userEntry(user);
  if (!found || found->entry.pw_name == nullptr || *found->entry.pw_name == '\0') return std::to_string(user);
  return found->entry.pw_name;
}

}  // namespace lodewise
