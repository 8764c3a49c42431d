/*
 * Readers under the shared data lock look for a rollback journal and take the state it holds; size
 * and readAt do so only after a save through this object has failed. A save checks the name, takes
 * the exclusive data lock, undoes a leftover save and then writes under a new journal, with
 * journalLeft_ remembering a failure whose journal is still there. A reader making several calls
 * goes from lockForReading to sizeWhileLocked, then readWhileLockedAt, then unlockAfterReading.
 */
#include "store/data_file.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "core/error.h"

namespace lodewise {

void raiseFileProblem(int number, std::string_view name, std::string words, SourcePlace where) {
  ProgramError error(number, where);
  error.withReason(std::move(words));
  error.withSubject(std::string{name});
  throw error;
}

namespace {

// The data lock for as long as this lives.
class DataLockHeld {
 public:
  // When lockData raises, the constructor has not finished, so the destructor does not run and no
  // lock is given up that was not taken.
  DataLockHeld(File& file, DataLock kind) : file_(file) { file_.lockData(kind); }
  ~DataLockHeld() {
    bestEffort([&] { file_.unlockData(); });
  }
  DataLockHeld(const DataLockHeld&) = delete;
  DataLockHeld& operator=(const DataLockHeld&) = delete;

 private:
  File& file_;
};

}  // namespace

DataFile::DataFile(FileSystem& files, std::string name, Access access) : files_(files), name_(std::move(name)) {
  aboutFile(name_, [&] {
    // The journal's name is made from realName_, so a run started through a link looks for it
    // beside the file itself.
    realName_ = resolveDataFileName(files_, name_);
    file_ = access == Access::readOnly ? files_.open(realName_, OpenMode::readOnly) : openRecordFile(files_, realName_);
  });
}

File& DataFile::file() {
  if (!file_) raiseError(err::badFileNameOrNumber);
  return *file_;
}

bool DataFile::lockForRun() {
  return aboutFile(name_, [&] { return file().lockForRun(); });
}

bool DataFile::recover() {
  return aboutFile(name_, [&] {
    File& data = file();
    if (!data.writable()) {
      if (!journalToRollBack(files_, data, realName_, limits_)) {
        std::optional<ProgramError> refusal;
        // Zero bytes are asked for and the result is dropped: the call is made only for the
        // refusal it may report.
        readBeforeJournal(files_, data, realName_, 0, 0, limits_, &refusal);
        noteRefusal(refusal);
        return false;
      }
      raiseFileProblem(err::permissionDenied, name_, "a save cut short cannot be undone: the file is write-protected");
    }
    // A reader that found the journal must not see it vanish under it.
    DataLockHeld lock(data, DataLock::exclusive);
    const Rollback rollback = rollBackJournal(files_, data, realName_, limits_);
    noteRefusal(rollback.refusal);
    return rollback.outcome == Rollback::Outcome::rolledBack;
  });
}

bool DataFile::saveToUndo() {
  return aboutFile(name_, [&] { return journalToRollBack(files_, file(), realName_, limits_); });
}

// Compares by message text. told_ keeps its entries when takeRefusals empties refusals_, so a
// journal refused at ten reads is reported once, not ten times.
void DataFile::noteRefusal(const std::optional<ProgramError>& refusal) {
  if (!refusal) return;
  const std::string text = refusal->message();
  if (std::find(told_.begin(), told_.end(), text) != told_.end()) return;
  told_.push_back(text);
  refusals_.push_back(*refusal);
}

std::vector<ProgramError> DataFile::takeRefusals() { return std::exchange(refusals_, {}); }

DataFileFacts DataFile::facts() { return DataFileFacts{realName_, file().status()}; }

// Retries the rollback at each call while a failed save is outstanding. False means the file
// itself can be read; true sends the caller to the journal.
bool DataFile::unfinishedSave() {
  if (!journalLeft_) return false;
  // Perhaps the disk takes the old bytes back now.
  bestEffort([&] {
    DataLockHeld lock(file(), DataLock::exclusive);
    rollBackJournal(files_, file(), realName_, limits_);
    journalLeft_ = false;
  });
  return journalLeft_;
}

std::uint64_t DataFile::size() {
  return aboutFile(name_, [&] {
    if (unfinishedSave()) {
      if (const auto before = readBeforeJournal(files_, file(), realName_, 0, 0, limits_)) return before->size;
    }
    return file().size();
  });
}

std::string DataFile::readAt(std::uint64_t offset, std::size_t length) {
  return aboutFile(name_, [&] {
    if (unfinishedSave()) {
      if (auto before = readBeforeJournal(files_, file(), realName_, offset, length, limits_))
        return std::move(before->bytes);
    }
    return file().readAt(offset, length);
  });
}

std::string DataFile::readConsistently() {
  return aboutFile(name_, [&] {
    DataLockHeld lock(file(), DataLock::shared);
    // As long as the file was before that save, which may have cut it
    // shorter. A refused journal is not believed: the file is read as it is.
    std::optional<ProgramError> refusal;
    auto before =
        readBeforeJournal(files_, file(), realName_, 0, std::numeric_limits<std::size_t>::max(), limits_, &refusal);
    noteRefusal(refusal);
    if (before) return std::move(before->bytes);
    std::string bytes;
    readInPieces(file(), [&](std::string_view piece) {
      bytes += piece;
      return true;
    });
    return bytes;
  });
}

void DataFile::lockForReading() {
  // An answer from an earlier lock is stale: a save may have come in between.
  fromJournalWhileLocked_.reset();
  aboutFile(name_, [&] { file().lockData(DataLock::shared); });
}

void DataFile::unlockAfterReading() {
  fromJournalWhileLocked_.reset();
  aboutFile(name_, [&] { file().unlockData(); });
}

std::uint64_t DataFile::sizeWhileLocked(bool* fromJournal) {
  return aboutFile(name_, [&] {
    std::optional<ProgramError> refusal;
    const auto before = readBeforeJournal(files_, file(), realName_, 0, 0, limits_, &refusal);
    noteRefusal(refusal);
    fromJournalWhileLocked_ = before.has_value();
    if (fromJournal != nullptr) *fromJournal = before.has_value();
    return before ? before->size : file().size();
  });
}

std::string DataFile::readWhileLockedAt(std::uint64_t offset, std::size_t length) {
  return aboutFile(name_, [&] {
    // True only when sizeWhileLocked found no journal. An empty value, when the size was not asked
    // for first, is not equal to false, so the journal is looked for here.
    if (fromJournalWhileLocked_ == false) return file().readAt(offset, length);
    std::optional<ProgramError> refusal;
    auto before = readBeforeJournal(files_, file(), realName_, offset, length, limits_, &refusal);
    noteRefusal(refusal);
    if (before) return std::move(before->bytes);
    return file().readAt(offset, length);
  });
}

void DataFile::requireSaveable() {
  aboutFile(name_, [&] {
    File& open = file();
    const FileStatus mine = open.status();
    // Looks up name_ and not realName_, so a link that has since been pointed at another file is
    // noticed as well.
    const auto now = files_.statusOf(name_);
    if (mine.links == 0 || !now || !now->sameFileAs(mine))
      raiseFileProblem(err::pathFileAccessError, name_, "removed or replaced while open");
    if (!open.writable()) raiseFileProblem(err::permissionDenied, name_, "write-protected");
    // While a journal that is not believed (another user's, a damaged one)
    // has the journal's name, no save is made: it would need that name.
    if (auto refusal = journalRefusal(files_, open, realName_, limits_)) throw std::move(*refusal);
  });
}

void DataFile::change(const FileChange& change) {
  requireSaveable();
  aboutFile(name_, [&] {
    DataLockHeld lock(file(), DataLock::exclusive);
    // A save that could not be rolled back must be undone first: its
    // journal is the only record of what the file held.
    if (journalLeft_) {
      // If this raises, the new change is not begun and journalLeft_ stays set for the next try.
      rollBackJournal(files_, file(), realName_, limits_);
      journalLeft_ = false;
    }
    try {
      changeUnderJournal(files_, file(), realName_, change);
    } catch (const ProgramError&) {
      // Starts as true so that, when the check itself fails, the journal counts as still there and
      // later reads consult it.
      bool left = true;
      bestEffort([&] { left = files_.exists(journalNameFor(realName_)); });
      journalLeft_ = left;
      throw;
    }
  });
}

// size() runs before change() takes the lock; after a failed save it gives the length from before
// that save, to which change() rolls back first.
void DataFile::write(std::uint64_t offset, std::string_view bytes) { change(overwriteWith(offset, bytes, size())); }

void DataFile::adopt(std::unique_ptr<File> replacement) { file_ = std::move(replacement); }

}  // namespace lodewise
