#include "store/output_file.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lodewise {

namespace {

constexpr std::size_t kPiece = 64 * 1024;
constexpr int kMostLinksFollowed = 40;  // as the kernel's own path walk

[[noreturn]] void fail(int cause) { throw OutputFileError(std::strerror(cause)); }

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The target of a symbolic link, read whole: a link longer than the buffer
// (one that grew since it was looked at) is read again with more room,
// never taken cut short.
std::string linkTarget(const std::string& link, off_t sizeSeen) {
  std::size_t room = sizeSeen > 0 ? static_cast<std::size_t>(sizeSeen) + 1 : PATH_MAX;
  for (;;) {
    std::string target(room, '\0');
    const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
    if (length < 0) fail(errno);
    if (static_cast<std::size_t>(length) < room) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    if (room >= 1024 * 1024) fail(ENAMETOOLONG);
    room *= 2;
  }
}

// Where a chain of symbolic links ends: the name of the file the output is
// meant for, which need not exist yet. A name that is no link is itself.
std::string finalName(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= kMostLinksFollowed; ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    const std::string target = linkTarget(current, status.st_size);
    current = target.starts_with('/') ? target : folderOf(current) + "/" + target;
  }
  fail(ELOOP);
}

int openRetrying(const std::string& path, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

struct stat statusOf(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail(errno);
  return status;
}

void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // A write that takes nothing and names no cause has met the end of the space.
    if (put == 0) fail(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void writeAllAt(int fd, std::string_view bytes, off_t at) {
  while (!bytes.empty()) {
    const ssize_t put = ::pwrite(fd, bytes.data(), bytes.size(), at);
    if (put < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (put == 0) fail(ENOSPC);
    bytes.remove_prefix(static_cast<std::size_t>(put));
    at += put;
  }
}

// Copies the first `length` bytes of one file to the start of another, a
// piece at a time.
void copyStart(int from, int to, std::uint64_t length) {
  std::string piece(kPiece, '\0');
  for (std::uint64_t at = 0; at < length;) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, length - at));
    const ssize_t got = ::pread(from, piece.data(), want, static_cast<off_t>(at));
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    if (got == 0) fail(EIO);  // the file became shorter while it was copied
    writeAllAt(to, std::string_view(piece.data(), static_cast<std::size_t>(got)), static_cast<off_t>(at));
    at += static_cast<std::uint64_t>(got);
  }
}

void syncFile(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) fail(errno);
  }
}

void truncateTo(int fd, std::uint64_t length) {
  while (::ftruncate(fd, static_cast<off_t>(length)) != 0) {
    if (errno != EINTR) fail(errno);
  }
}

void syncFolder(const std::string& folder) {
  const Descriptor fd(openRetrying(folder, O_RDONLY | O_DIRECTORY));
  if (!fd) fail(errno);
  // EINVAL: a file system that cannot sync a folder keeps its names in step anyway.
  while (::fsync(fd.get()) != 0) {
    if (errno == EINVAL) return;
    if (errno != EINTR) fail(errno);
  }
}

// An unnamed file for what must be kept only while the output is written:
// in TMPDIR or /tmp, gone when it is closed.
Descriptor temporaryFile() {
  int cause = ENOENT;
  std::vector<std::string> folders;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir != nullptr && *tmpdir != '\0') folders.emplace_back(tmpdir);
  folders.emplace_back("/tmp");
  for (const std::string& folder : folders) {
    Descriptor fd(openRetrying(folder, O_TMPFILE | O_RDWR, 0600));
    if (fd) return fd;
    // A file system without unnamed files: a named one, removed at once.
    std::string name = folder + "/.lodewise-XXXXXX";
    fd = Descriptor(::mkostemp(name.data(), O_CLOEXEC));
    if (fd) {
      ::unlink(name.c_str());
      return fd;
    }
    cause = errno;
  }
  fail(cause);
}

// Whether the file carries extended attributes (an ACL, a capability, a
// user's own) that a new file would not have. The security label is left
// out: the system gives a new file one of its own.
bool hasExtendedAttributes(int fd) {
  const ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size <= 0) return false;  // none, or a file system without them
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::flistxattr(fd, names.data(), names.size());
  if (got < 0) return true;  // changed meanwhile: take it that some are there
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    const std::string_view name = std::string_view(names).substr(at, end - at);
    if (!name.empty() && name != "security.selinux") return true;
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return false;
}

// A work file left by a run of ours that was cut short may be taken away;
// anything else under its name is not ours to remove.
bool leftoverOfOurs(const std::string& name) {
  struct stat status {};
  return ::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
         status.st_nlink == 1;
}

}  // namespace

std::string outputTarget(const std::string& path) { return finalName(path); }

OutputFile::OutputFile(const std::string& path) {
  if (path.empty() || path.ends_with('/')) fail(EISDIR);
  target_ = finalName(path);
  struct stat status {};
  if (::stat(target_.c_str(), &status) != 0) {
    if (errno != ENOENT) fail(errno);
    way_ = Way::replace;
    startWorkFile(nullptr);
    return;
  }
  if (S_ISDIR(status.st_mode)) fail(EISDIR);
  if (S_ISREG(status.st_mode)) {
    openExisting();
  } else {
    openDirect();
  }
}

OutputFile::~OutputFile() {
  if (!workName_.empty()) ::unlink(workName_.c_str());
}

void OutputFile::openDirect() {
  // Blocking: a FIFO waits for its reader, as the shell's > does.
  targetFd_ = Descriptor(openRetrying(target_, O_WRONLY | O_NOCTTY));
  if (!targetFd_) fail(errno);
  if (S_ISREG(statusOf(targetFd_.get()).st_mode)) {
    // A file put under the name since it was looked at.
    targetFd_.reset();
    openExisting();
    return;
  }
  way_ = Way::direct;
}

void OutputFile::openExisting() {
  // Not following a link: the name was followed to its end above, and a
  // link put there since is not written through.
  targetFd_ = Descriptor(openRetrying(target_, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!targetFd_) fail(errno);
  const struct stat status = statusOf(targetFd_.get());
  if (!S_ISREG(status.st_mode)) {
    targetFd_.reset();
    openDirect();
    return;
  }
  if (const int flags = ::fcntl(targetFd_.get(), F_GETFL); flags >= 0)
    ::fcntl(targetFd_.get(), F_SETFL, flags & ~O_NONBLOCK);
  if (status.st_nlink == 1 && !hasExtendedAttributes(targetFd_.get()) && startWorkFile(&status)) {
    way_ = Way::replace;
    return;
  }
  way_ = Way::inPlace;
  work_ = temporaryFile();
}

bool OutputFile::startWorkFile(const struct stat* like) {
  const std::string name = folderOf(target_) + "/." + baseOf(target_) + ".new";
  // Private until it has the old file's mode: the old file may be one that
  // others may not read.
  const mode_t mode = like != nullptr ? 0600 : 0666;
  Descriptor fd;
  for (int attempt = 0; !fd; ++attempt) {
    fd = Descriptor(openRetrying(name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode));
    if (fd) break;
    const int cause = errno;
    if (cause == EEXIST && attempt == 0 && leftoverOfOurs(name) && ::unlink(name.c_str()) == 0) continue;
    if (like != nullptr) return false;  // rewritten in place instead
    if (cause == EEXIST) throw OutputFileError("its work file " + name + " is in the way and is not ours to remove");
    fail(cause);
  }
  workName_ = name;
  if (like != nullptr) {
    const struct stat made = statusOf(fd.get());
    const bool sameOwner = like->st_uid == made.st_uid && like->st_gid == made.st_gid;
    // The owner first: giving a file away clears its set-id bits, which the
    // mode then puts back.
    if ((!sameOwner && ::fchown(fd.get(), like->st_uid, like->st_gid) != 0) ||
        ::fchmod(fd.get(), like->st_mode & 07777) != 0) {
      const int cause = errno;
      ::unlink(name.c_str());
      workName_.clear();
      if (cause == EPERM) return false;
      fail(cause);
    }
  }
  work_ = std::move(fd);
  return true;
}

int OutputFile::sink() const { return way_ == Way::direct ? targetFd_.get() : work_.get(); }

void OutputFile::flush() {
  if (pending_.empty()) return;
  writeAll(sink(), pending_);
  written_ += pending_.size();
  pending_.clear();
}

void OutputFile::write(std::string_view bytes) {
  if (finished_) fail(EBADF);
  pending_ += bytes;
  if (pending_.size() >= kPiece) flush();
}

void OutputFile::finish() {
  if (finished_) return;
  flush();
  finished_ = true;
  if (way_ == Way::direct) return;
  if (way_ == Way::inPlace) {
    rewriteInPlace(work_.get(), written_);
    return;
  }
  syncFile(work_.get());
  if (::rename(workName_.c_str(), target_.c_str()) != 0) {
    const int cause = errno;
    // A file that cannot be replaced by a rename (a mount point, a folder
    // that keeps others' names) is written in place from the work file.
    const bool inPlaceWillDo = targetFd_ && (cause == EBUSY || cause == EPERM || cause == EACCES || cause == EXDEV);
    if (!inPlaceWillDo) fail(cause);
    way_ = Way::inPlace;
    rewriteInPlace(work_.get(), written_);
    return;
  }
  workName_.clear();
  try {
    syncFolder(folderOf(target_));
  } catch (const OutputFileError& error) {
    throw OutputFileError(std::string("written, but not confirmed on the disk: ") + error.what());
  }
}

void OutputFile::rewriteInPlace(int source, std::uint64_t size) {
  const int target = targetFd_.get();
  const auto oldSize = static_cast<std::uint64_t>(statusOf(target).st_size);
  // The bytes the output will cover, kept aside to be put back.
  const std::uint64_t covered = std::min(oldSize, size);
  const Descriptor saved = temporaryFile();
  copyStart(target, saved.get(), covered);
  // Room for the whole output before the first byte is overwritten: a full
  // disk, a quota or a size limit shows here, while the file is as it was.
  if (size > 0) {
    const int cause = ::posix_fallocate(target, 0, static_cast<off_t>(size));
    if (cause != 0 && cause != EOPNOTSUPP && cause != EINVAL) {
      // The file back to its old length as far as it goes: the cause told
      // is the failure of the room, whatever this gives.
      if (static_cast<std::uint64_t>(statusOf(target).st_size) != oldSize) {
        [[maybe_unused]] const int ignored = ::ftruncate(target, static_cast<off_t>(oldSize));
      }
      fail(cause);
    }
  }
  try {
    copyStart(source, target, size);
    if (oldSize > size) truncateTo(target, size);
    syncFile(target);
  } catch (const OutputFileError&) {
    // As far as the file lets it: the first failure is the one to tell.
    try {
      copyStart(saved.get(), target, covered);
      truncateTo(target, oldSize);
      syncFile(target);
    } catch (const OutputFileError&) {
    }
    throw;
  }
}

}  // namespace lodewise
