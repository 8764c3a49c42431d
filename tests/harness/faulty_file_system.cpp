/*
 * Stands between the code under test and another file system, counting operations and failing the
 * ones a test has armed. Operations on the folder and on open files meet in due(), which waits,
 * counts and picks the fault; check() raises it before the inner call is made, so a failed
 * operation leaves the inner files untouched. Only writeAt differs, as it may write part of its
 * bytes first.
 */
#include "harness/faulty_file_system.h"

#include <algorithm>
#include <thread>

#include "core/error.h"

namespace lodewise::testing {

std::string_view fileOpName(FileOp op) {
  switch (op) {
    case FileOp::open: return "open";
    case FileOp::readAt: return "readAt";
    case FileOp::writeAt: return "writeAt";
    case FileOp::truncate: return "truncate";
    case FileOp::sync: return "sync";
    case FileOp::size: return "size";
    case FileOp::exists: return "exists";
    case FileOp::rename: return "rename";
    case FileOp::remove: return "remove";
    case FileOp::syncFolder: return "syncFolder";
  }
  // Reached only by a value outside the enumeration. The switch has no default, so a compiler can
  // warn when a new FileOp is not named here.
  return "?";
}

void raiseFault(const Fault& fault) {
  ProgramError error(fault.errorNumber);
  error.withDetail("injected fault");
  throw error;
}

// A file of the wrapped file system, its operations counted and failed.
class FaultyFile final : public File {
 public:
  // The name is fixed at opening: after a rename, operations on this object are still counted and
  // matched under the old one.
  FaultyFile(FaultyFileSystem& owner, std::string name, std::unique_ptr<File> inner)
      : owner_(owner), name_(std::move(name)), inner_(std::move(inner)) {}

  bool writable() const override { return inner_->writable(); }
  std::uint64_t size() override {
    owner_.check(FileOp::size, name_);
    return inner_->size();
  }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    owner_.check(FileOp::readAt, name_);
    return inner_->readAt(offset, length);
  }
  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    // Uses due() rather than check() because bytes may have to reach the file before the error.
    // With bytesWrittenFirst 10, a write of 4 bytes is made whole and then fails; with 0 the inner
    // file is not called.
    if (const auto fault = owner_.due(FileOp::writeAt, name_)) {
      const std::size_t first = std::min(fault->bytesWrittenFirst, bytes.size());
      if (first > 0) inner_->writeAt(offset, bytes.substr(0, first));
      raiseFault(*fault);
    }
    inner_->writeAt(offset, bytes);
  }
  void truncate(std::uint64_t length) override {
    owner_.check(FileOp::truncate, name_);
    inner_->truncate(length);
  }
  void sync() override {
    owner_.check(FileOp::sync, name_);
    inner_->sync();
  }
  // These have no FileOp, so they are neither counted, delayed nor failed.
  FileStatus status() override { return inner_->status(); }
  bool takeAttributesOf(const FileStatus& like) override { return inner_->takeAttributesOf(like); }
  bool lockForRun() override { return inner_->lockForRun(); }
  void lockData(DataLock kind) override { inner_->lockData(kind); }
  void unlockData() override { inner_->unlockData(); }

 private:
  FaultyFileSystem& owner_;
  std::string name_;
  std::unique_ptr<File> inner_;
};

// Starts at 0 seen, so operations made before the fault was armed do not count towards its nth.
void FaultyFileSystem::fail(Fault fault) { faults_.push_back({std::move(fault), 0}); }

void FaultyFileSystem::failNth(FileOp op, int nth, int errorNumber, std::string name) {
  Fault fault;
  fault.op = op;
  fault.nth = nth;
  fault.errorNumber = errorNumber;
  fault.name = std::move(name);
  fail(std::move(fault));
}

void FaultyFileSystem::failEvery(FileOp op, int errorNumber, std::string name) {
  // An nth of 0 matches every operation in due().
  failNth(op, 0, errorNumber, std::move(name));
}

int FaultyFileSystem::count(FileOp op) const {
  const auto found = counts_.find(op);
  return found == counts_.end() ? 0 : found->second;
}

int FaultyFileSystem::count(FileOp op, std::string_view name) const {
  const auto found = countsByName_.find({op, std::string(name)});
  return found == countsByName_.end() ? 0 : found->second;
}

// Armed faults keep their own tally and faultsRaised_ stays, so a reset does not move the point at
// which a fault fires.
void FaultyFileSystem::resetCounts() {
  counts_.clear();
  countsByName_.clear();
  opens_.clear();
}

std::optional<Fault> FaultyFileSystem::due(FileOp op, std::string_view name, std::string_view otherName) {
  if (const auto pause = pauseMicroseconds_.load(); pause > 0) std::this_thread::sleep_for(std::chrono::microseconds{pause});
  ++counts_[op];
  ++countsByName_[{op, std::string(name)}];
  // A rename counts once for its kind but under both names; the comparison keeps a rename onto the
  // same name from counting twice.
  if (!otherName.empty() && otherName != name) ++countsByName_[{op, std::string(otherName)}];
  std::optional<Fault> firing;
  // The loop goes on after a fault is found so that the others still see the operation. With
  // writeAt faults for nth 1 and 2, the first write fires one and the second write the other;
  // stopping early would put the second off to the third write. When two are due at once the one
  // armed first is raised, and the other's turn is spent.
  for (auto& armed : faults_) {
    const Fault& fault = armed.fault;
    if (fault.op != op) continue;
    if (!fault.name.empty() && fault.name != name && fault.name != otherName) continue;
    ++armed.seen;
    if (!firing && (fault.nth == 0 || armed.seen == fault.nth)) firing = fault;
  }
  if (firing) ++faultsRaised_;
  return firing;
}

void FaultyFileSystem::check(FileOp op, std::string_view name, std::string_view otherName) {
  if (const auto fault = due(op, name, otherName)) raiseFault(*fault);
}

std::unique_ptr<File> FaultyFileSystem::open(std::string_view name, OpenMode mode) {
  // Noted before the check, so opens() also lists attempts that failed.
  opens_.emplace_back(std::string(name), mode);
  check(FileOp::open, name);
  return std::make_unique<FaultyFile>(*this, std::string(name), inner_.open(name, mode));
}

bool FaultyFileSystem::exists(std::string_view name) {
  check(FileOp::exists, name);
  return inner_.exists(name);
}

void FaultyFileSystem::remove(std::string_view name) {
  check(FileOp::remove, name);
  inner_.remove(name);
}

void FaultyFileSystem::rename(std::string_view from, std::string_view to) {
  check(FileOp::rename, from, to);
  inner_.rename(from, to);
}

void FaultyFileSystem::syncFolder() {
  // Counted under an empty name, as in syncFolderOf, so a fault limited to a file name does not
  // fire on either.
  check(FileOp::syncFolder, {});
  inner_.syncFolder();
}

void FaultyFileSystem::syncFolderOf(std::string_view name) {
  check(FileOp::syncFolder, {});
  inner_.syncFolderOf(name);
}

}  // namespace lodewise::testing
