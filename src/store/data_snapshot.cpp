/*
 * Fixes one state of a data file and serves pieces of it. The constructor takes the shared lock,
 * asks for the size first, since that call settles whether a journal is read, and then picks
 * memory, an unnamed copy or the lock itself. Only the last keeps the lock, which the destructor
 * gives up; readAt follows kind_ to the bytes.
 */
#include "store/data_snapshot.h"

#include "core/error.h"

namespace lodewise {

namespace {

// The file as the journal of a save cut short says it was, as a file to copy from.
class StateBeforeSave final : public File {
 public:
  StateBeforeSave(DataFile& file, std::uint64_t size) : file_(file), size_(size) {}
  std::uint64_t size() override { return size_; }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    if (offset >= size_) return {};
    return file_.readWhileLockedAt(offset, length);
  }
  void writeAt(std::uint64_t, std::string_view) override { raiseError(err::permissionDenied); }
  void truncate(std::uint64_t) override { raiseError(err::permissionDenied); }
  void sync() override {}
  bool writable() const override { return false; }
  FileStatus status() override { return file_.file().status(); }
  bool takeAttributesOf(const FileStatus&) override { return false; }

 private:
  DataFile& file_;
  std::uint64_t size_;
};

}  // namespace

DataSnapshot::DataSnapshot(DataFile& file, std::uint64_t keptInMemoryUpTo, Holding holding) : file_(file) {
  file_.lockForReading();
  try {
    bool fromJournal = false;
    size_ = file_.sizeWhileLocked(&fromJournal);
    if (holding == Holding::always) {
      // Returning here skips the unlock at the end; kind_ tells the destructor to do it.
      kind_ = Kind::lockHeld;
      return;
    }
    if (size_ <= keptInMemoryUpTo) {
      bytes_ = file_.readWhileLockedAt(0, static_cast<std::size_t>(size_));
      kind_ = Kind::inMemory;
    } else {
      StateBeforeSave before(file_, size_);
      copy_ = file_.files().unnamedCopyOf(fromJournal ? before : file_.file(), size_);
      kind_ = copy_ ? Kind::copied : Kind::lockHeld;
      if (kind_ == Kind::lockHeld) return;
    }
  } catch (...) {
    // A destructor does not run for a constructor that raised, so the lock is given up here.
    bestEffort([&] { file_.unlockAfterReading(); });
    throw;
  }
  file_.unlockAfterReading();
}

DataSnapshot::~DataSnapshot() {
  if (kind_ == Kind::lockHeld) bestEffort([&] { file_.unlockAfterReading(); });
}

std::string DataSnapshot::readAt(std::uint64_t offset, std::size_t length) {
  if (offset >= size_) return {};
  // Subtracting cannot wrap after the check above, while offset + length could overflow. With
  // size_ 100, offset 90 and length 50, most is 10.
  const auto most = static_cast<std::size_t>(size_ - offset < length ? size_ - offset : length);
  switch (kind_) {
    case Kind::inMemory:
      return bytes_.substr(static_cast<std::size_t>(offset), most);
    case Kind::copied:
      return copy_->readAt(offset, most);
    case Kind::lockHeld:
      break;
  }
  return file_.readWhileLockedAt(offset, most);
}

}  // namespace lodewise
