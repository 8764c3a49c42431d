// Real faults of the file system under every save, put in place just before
// the saving key: a file-size limit, a tiny tmpfs filled up, a folder and
// files made immutable, and a file system mounted read-only. Each needs
// what the machine may not allow (a mount, file attributes); a test that
// cannot set its fault up is skipped and says why.

#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "faults/fault_fixture.h"

namespace lodewise::testing {
namespace {

namespace fs = std::filesystem;

std::string systemError(std::string_view what) { return std::string{what} + ": " + std::strerror(errno); }

// Real faults only hit writes, so the run must go on: no fatal report.
void report(const SavingPath& path, std::string_view fault, Told told) {
  EXPECT_NE(told, Told::byTheFatalReport);
  std::cout << "[ real     ] " << path.name << " under " << fault << ": "
            << (told == Told::nothingWasWrong ? "saved as if nothing were wrong" : "named on the screen") << "\n";
}

// The first byte that a successful save changes in any file: a write that
// reaches it must fail under a file-size limit just above it.
std::uint64_t firstChangedByte(const Reference& reference) {
  std::uint64_t first = UINT64_MAX;
  for (const auto& [name, after] : reference.after.files) {
    const auto before = reference.before.find(name);
    std::uint64_t at = 0;
    if (before != reference.before.end()) {
      if (before->second == after) continue;
      const std::string& was = before->second;
      while (at < was.size() && at < after.size() && was[at] == after[at]) ++at;
    }
    first = std::min(first, at);
  }
  // A save that only removes files, or writes bytes that are already there,
  // meets the limit at its first byte.
  return first == UINT64_MAX ? 0 : first;
}

// RLIMIT_FSIZE for this process, with SIGXFSZ ignored so that a write past
// it fails with EFBIG instead of ending the process; both put back at the end.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &oldAction_);
    ::getrlimit(RLIMIT_FSIZE, &oldLimit_);
    const struct rlimit limit{bytes, oldLimit_.rlim_max};
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() { lift(); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool ok() const { return ok_; }
  void lift() {
    if (lifted_) return;
    lifted_ = true;
    ::setrlimit(RLIMIT_FSIZE, &oldLimit_);
    ::sigaction(SIGXFSZ, &oldAction_, nullptr);
  }

 private:
  struct rlimit oldLimit_ {};
  struct sigaction oldAction_ {};
  bool ok_ = false;
  bool lifted_ = false;
};

// A tmpfs of its own on a folder, unmounted at the end.
class TinyDisk {
 public:
  TinyDisk(const std::string& where, const char* options) : where_(where) {
    fs::create_directories(where);
    if (::mount("lodewise-test", where.c_str(), "tmpfs", 0, options) != 0) {
      why_ = systemError("mount -t tmpfs");
      return;
    }
    mounted_ = true;
  }
  ~TinyDisk() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  TinyDisk(const TinyDisk&) = delete;
  TinyDisk& operator=(const TinyDisk&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  bool remountReadOnly() {
    if (::mount(nullptr, where_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0) return true;
    why_ = systemError("mount -o remount,ro");
    return false;
  }

 private:
  std::string where_;
  std::string why_;
  bool mounted_ = false;
};

// Fills the file system that holds `file` until not one block is left.
void fillUp(const std::string& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << systemError("open " + file);
  const std::string block(4096, 'x');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  const int lastError = errno;
  ::close(fd);
  ASSERT_EQ(lastError, ENOSPC) << "the filler stopped on " << std::strerror(lastError);
}

// The immutable attribute (chattr +i) on a folder and every file in it: no
// write, truncation, creation, removal or rename gets through, even as root
// and through files already open. Taken off again at the end.
class Immutable {
 public:
  explicit Immutable(const std::string& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.is_regular_file() && !set(entry.path().string(), true)) return;
    if (!set(folder, true)) return;
    ok_ = true;
  }
  ~Immutable() { lift(); }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool ok() const { return ok_; }
  const std::string& why() const { return why_; }
  void lift() {
    for (auto it = done_.rbegin(); it != done_.rend(); ++it) set(*it, false);
    done_.clear();
  }

 private:
  bool set(const std::string& path, bool on) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      why_ = systemError("open " + path);
      return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done) why_ = systemError("chattr +i " + path);
    ::close(fd);
    if (done && on) done_.push_back(path);
    return done;
  }

  std::vector<std::string> done_;
  std::string why_;
  bool ok_ = false;
};

std::string testName(const ::testing::TestParamInfo<SavingPath>& each) { return each.param.name; }

// A file-size limit just past the first byte the save would change: the
// write that reaches it is cut short by the kernel and then refused.
class FileSizeLimitTest : public ::testing::TestWithParam<SavingPath> {};

TEST_P(FileSizeLimitTest, ASaveCutShortByTheLimitIsNamedAndUndone) {
  const SavingPath& path = GetParam();
  const Reference reference = referenceRun(path);
  TempFolder folder;
  ProgramRun run(folder.path(), path.files);
  run.press(path.toSavingKey);
  {
    FileSizeLimit limit(static_cast<rlim_t>(firstChangedByte(reference) + 1));
    ASSERT_TRUE(limit.ok()) << systemError("setrlimit");
    run.press(path.savingKey);
  }
  report(path, "a file-size limit", expectHonestOutcome(run, path, reference, "Disk full", [] {}));
}

INSTANTIATE_TEST_SUITE_P(EverySave, FileSizeLimitTest, ::testing::ValuesIn(savingPaths()), testName);

// A 64 KiB tmpfs filled up right before the saving key. The truck file ends
// 84 bytes short of a 4096-byte block, so one more record needs a block the
// disk no longer has; writes over bytes already there need none.
class FullDiskTest : public ::testing::TestWithParam<SavingPath> {};

TEST_P(FullDiskTest, ASaveOnAFullDiskIsNamedOrNeedsNoNewSpace) {
  const SavingPath& path = GetParam();
  TempFolder base;
  TinyDisk disk(base.pathOf("disk"), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs for this test: " << disk.why();
  const std::string folder = base.pathOf("disk/run");
  fs::create_directory(folder);
  const Reference reference = referenceRun(path);
  {
    ProgramRun run(folder, path.files);
    run.press(path.toSavingKey);
    const std::string filler = base.pathOf("disk/filler");
    fillUp(filler);
    run.press(path.savingKey);
    report(path, "a full disk",
           expectHonestOutcome(run, path, reference, "Disk full", [&] { fs::remove(filler); }));
  }
}

INSTANTIATE_TEST_SUITE_P(EverySave, FullDiskTest, ::testing::ValuesIn(savingPathsNearPageEnd()), testName);

// The folder and its files made immutable right before the saving key.
class ImmutableFolderTest : public ::testing::TestWithParam<SavingPath> {};

TEST_P(ImmutableFolderTest, ASaveIntoAnImmutableFolderIsNamedAndChangesNothing) {
  const SavingPath& path = GetParam();
  const Reference reference = referenceRun(path);
  TempFolder folder;
  {
    ProgramRun run(folder.path(), path.files);
    run.press(path.toSavingKey);
    Immutable locked(folder.path());
    if (!locked.ok()) GTEST_SKIP() << "file attributes cannot be set here: " << locked.why();
    run.press(path.savingKey);
    EXPECT_EQ(run.snapshot().files, reference.before) << "a file changed in an immutable folder";
    report(path, "an immutable folder",
           expectHonestOutcome(run, path, reference, "Permission denied", [&] { locked.lift(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(EverySave, ImmutableFolderTest, ::testing::ValuesIn(savingPaths()), testName);

// The program started on a file system mounted read-only: it opens its
// record files for reading only, and every save is refused as
// write-protected, marks included (the purge could not act on them). Only the paths
// that write nothing before their saving key.
class ReadOnlyMountTest : public ::testing::TestWithParam<SavingPath> {};

TEST_P(ReadOnlyMountTest, ASaveOnAReadOnlyMountIsNamedAndTheProgramGoesOn) {
  const SavingPath& path = GetParam();
  TempFolder base;
  TinyDisk disk(base.pathOf("disk"), "size=256k");
  if (!disk.mounted()) GTEST_SKIP() << "no tmpfs for this test: " << disk.why();
  const std::string folder = base.pathOf("disk/run");
  fs::create_directory(folder);
  writeFolder(folder, path.files);
  if (!disk.remountReadOnly()) GTEST_SKIP() << disk.why();
  const Reference reference = referenceRun(path);
  {
    ProgramRun run(folder, {});
    run.press(path.toSavingKey);
    ASSERT_EQ(run.snapshot().files, reference.before);
    run.press(path.savingKey);
    EXPECT_EQ(run.snapshot().files, reference.before);
    report(path, "a read-only mount", expectHonestOutcome(run, path, reference, "write-protected"));
  }
}

std::vector<SavingPath> pathsWritingOnlyAtTheKey() {
  std::vector<SavingPath> paths;
  for (SavingPath& path : savingPaths())
    if (!path.name.starts_with("Colour")) paths.push_back(std::move(path));
  return paths;
}

INSTANTIATE_TEST_SUITE_P(TruckSaves, ReadOnlyMountTest, ::testing::ValuesIn(pathsWritingOnlyAtTheKey()), testName);

}  // namespace
}  // namespace lodewise::testing
