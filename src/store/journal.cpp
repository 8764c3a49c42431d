#include "store/journal.h"

#include <algorithm>
#include <array>

#include "core/error.h"
#include "store/file_trust.h"

namespace lodewise {

namespace {

// The journal's layout: a header, the saved bytes, and a checksum of all
// that comes before it.
//   magic         16 bytes
//   inode          8  (of the data file, so a journal never lands on another file)
//   old size       8
//   offset         8  (of the saved bytes)
//   saved length   8
//   saved bytes
//   checksum       8  (FNV-1a, 64 bits)
// Numbers are little-endian.
constexpr std::string_view kMagic = "LODEWISE JRNL 1\n";
constexpr std::size_t kHeaderSize = kMagic.size() + 4 * 8;
constexpr std::size_t kChecksumSize = 8;

class Checksum {
 public:
  void add(std::string_view bytes) {
    for (const char c : bytes) value_ = (value_ ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  std::uint64_t value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

void putNumber(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

std::uint64_t numberAt(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

struct JournalHeader {
  std::uint64_t inode = 0;
  std::uint64_t oldSize = 0;
  std::uint64_t offset = 0;
  std::uint64_t savedLength = 0;
};

// The header of a journal that is whole and whose checksum holds; nothing
// for a journal cut short or damaged.
std::optional<JournalHeader> completeJournal(File& journal) {
  const std::uint64_t size = journal.size();
  if (size < kHeaderSize + kChecksumSize) return std::nullopt;
  const std::string head = journal.readAt(0, kHeaderSize);
  if (head.size() != kHeaderSize || std::string_view{head}.substr(0, kMagic.size()) != kMagic) return std::nullopt;
  JournalHeader header;
  header.inode = numberAt(head, kMagic.size());
  header.oldSize = numberAt(head, kMagic.size() + 8);
  header.offset = numberAt(head, kMagic.size() + 16);
  header.savedLength = numberAt(head, kMagic.size() + 24);
  if (header.savedLength > size || size - kHeaderSize - kChecksumSize != header.savedLength) return std::nullopt;
  Checksum checksum;
  const std::uint64_t checked = size - kChecksumSize;
  bool whole = true;
  forEachPiece(checked, [&](std::uint64_t at, std::size_t count) {
    const std::string piece = journal.readAt(at, count);
    whole = whole && piece.size() == count;
    checksum.add(piece);
  });
  if (!whole) return std::nullopt;
  const std::string stored = journal.readAt(checked, kChecksumSize);
  if (stored.size() != kChecksumSize || numberAt(stored, 0) != checksum.value()) return std::nullopt;
  return header;
}

// Calls `take(at, piece)` for the saved bytes, piece by piece.
template <class Take>
void forEachSavedPiece(File& journal, const JournalHeader& header, Take&& take) {
  forEachPiece(header.savedLength, [&](std::uint64_t done, std::size_t count) {
    const std::string piece = journal.readAt(kHeaderSize + done, count);
    if (piece.size() != count) raiseError(err::inputPastEndOfFile, "the journal ends early");
    take(done, piece);
  });
}

void writeJournal(File& journal, File& data, const JournalHeader& header) {
  std::string head{kMagic};
  putNumber(head, header.inode);
  putNumber(head, header.oldSize);
  putNumber(head, header.offset);
  putNumber(head, header.savedLength);
  Checksum checksum;
  checksum.add(head);
  journal.writeAt(0, head);
  forEachPiece(header.savedLength, [&](std::uint64_t done, std::size_t count) {
    const std::string piece = data.readAt(header.offset + done, count);
    if (piece.size() != count) raiseError(err::inputPastEndOfFile, "the file changed while it was saved");
    checksum.add(piece);
    journal.writeAt(kHeaderSize + done, piece);
  });
  std::string sum;
  putNumber(sum, checksum.value());
  journal.writeAt(kHeaderSize + header.savedLength, sum);
  journal.sync();
}

void applyChange(File& data, const FileChange& change) {
  forEachPiece(change.length, [&](std::uint64_t done, std::size_t count) {
    const std::string piece = change.newBytes(done, count);
    if (piece.size() != count) raiseError(err::inputPastEndOfFile, "the new content ends early");
    data.writeAt(change.offset + done, piece);
  });
  if (data.size() > change.newSize) data.truncate(change.newSize);
  data.sync();
}

}  // namespace

std::string journalNameFor(std::string_view dataName) { return std::string{dataName} + "-journal"; }

FileChange overwriteWith(std::uint64_t offset, std::string_view bytes, std::uint64_t currentSize) {
  FileChange change;
  change.offset = offset;
  change.length = bytes.size();
  change.newBytes = [bytes](std::uint64_t at, std::size_t count) {
    return std::string{bytes.substr(static_cast<std::size_t>(at), count)};
  };
  change.newSize = std::max(currentSize, offset + bytes.size());
  return change;
}

void changeUnderJournal(FileSystem& files, File& data, std::string_view dataName, const FileChange& change) {
  const std::string name = journalNameFor(dataName);
  const FileStatus dataStatus = data.status();
  JournalHeader header;
  header.inode = dataStatus.inode;
  header.oldSize = data.size();
  header.offset = change.offset;
  // What the change overwrites, and what cutting the end off takes away.
  const std::uint64_t end = change.newSize < header.oldSize ? header.oldSize : change.offset + change.length;
  header.savedLength = change.offset < header.oldSize ? std::min(header.oldSize, end) - change.offset : 0;

  aboutFile(name, [&] {
    // What another user put under the journal's name is not the program's
    // to replace.
    requireNameFree(files, name, DataFileFacts{std::string{dataName}, dataStatus});
    try {
      // The journal holds the file's own bytes: it is born as private as
      // the file, and its owner is the file's where that may be given, so
      // that the owner can roll it back.
      const auto journal = createWorkFile(files, name, dataStatus);
      writeJournal(*journal, data, header);
    } catch (const ProgramError&) {
      removeIfThere(files, name);
      throw;
    }
  });

  try {
    // From here the journal must be found after a crash.
    aboutFile(name, [&] { files.syncFolderOf(name); });
    if (change.onceJournalled) change.onceJournalled();
    applyChange(data, change);
    aboutFile(name, [&] { files.remove(name); });
  } catch (const ProgramError&) {
    bestEffort([&] { rollBackJournal(files, data, dataName); });
    throw;
  }
  // The change is made and its journal gone; a folder that cannot confirm
  // the removal at once still has it done.
  bestEffort([&] { files.syncFolderOf(name); });
}

namespace {

constexpr std::string_view kNotUsed = ": it was not used; remove it";

ProgramError damaged(std::string_view journalName, std::string words, SourcePlace where = SourcePlace::current()) {
  ProgramError error(err::pathFileAccessError, where);
  error.withReason("damaged: " + std::move(words) + std::string{kNotUsed});
  error.withSubject(std::string{journalName});
  return error;
}

// What is under a journal's name, judged.
struct ExaminedJournal {
  enum class Kind { none, useless, hot, refused };
  Kind kind = Kind::none;
  JournalHeader header;
  std::unique_ptr<File> journal;  // open, for a hot journal
  std::optional<ProgramError> refusal;
};

ExaminedJournal examineJournal(FileSystem& files, File& data, std::string_view dataName, const JournalLimits& limits) {
  const std::string name = journalNameFor(dataName);
  ExaminedJournal examined;
  const FileStatus dataStatus = data.status();
  const FoundFile found = examineFoundFile(files, name, DataFileFacts{std::string{dataName}, dataStatus});
  switch (found.standing) {
    case FoundFile::Standing::missing: return examined;
    case FoundFile::Standing::refused:
      examined.kind = ExaminedJournal::Kind::refused;
      examined.refusal = found.refusal;
      return examined;
    case FoundFile::Standing::link:
      // Never followed: a link of ours in the journal's place holds no save.
      examined.kind = ExaminedJournal::Kind::useless;
      return examined;
    case FoundFile::Standing::usable: break;
  }
  auto journal = aboutFile(name, [&] { return files.open(name, OpenMode::readOnly); });
  if (!journal->status().sameFileAs(*found.status)) {
    // Replaced between the look and the open: what is there now was not judged.
    examined.kind = ExaminedJournal::Kind::refused;
    examined.refusal = damaged(name, "it was replaced while it was read");
    return examined;
  }
  const std::uint64_t size = aboutFile(name, [&] { return journal->size(); });
  const std::uint64_t mostSaved = limits.mostWritten;
  // Never read beyond what a journal of this file can hold.
  if (size > kHeaderSize + kChecksumSize && size - kHeaderSize - kChecksumSize > mostSaved) {
    examined.kind = ExaminedJournal::Kind::refused;
    examined.refusal = damaged(name, std::to_string(size) + " bytes, more than a save of " + std::string{dataName} +
                                         " can set aside");
    return examined;
  }
  const auto header = aboutFile(name, [&] { return completeJournal(*journal); });
  if (!header || header->inode != dataStatus.inode) {
    examined.kind = ExaminedJournal::Kind::useless;
    return examined;
  }
  const std::uint64_t mostSize = std::max(mostSaved, data.size());
  if (header->savedLength > mostSaved || header->offset > mostSaved - header->savedLength) {
    examined.kind = ExaminedJournal::Kind::refused;
    examined.refusal = damaged(name, "it holds bytes from " + std::to_string(header->offset) + " to " +
                                         std::to_string(header->offset + header->savedLength) + ", past what a save of " +
                                         std::string{dataName} + " can change");
    return examined;
  }
  if (header->oldSize > mostSize) {
    examined.kind = ExaminedJournal::Kind::refused;
    examined.refusal = damaged(name, "it says " + std::string{dataName} + " was " + std::to_string(header->oldSize) +
                                         " bytes long, more than it can be");
    return examined;
  }
  examined.kind = ExaminedJournal::Kind::hot;
  examined.header = *header;
  examined.journal = std::move(journal);
  return examined;
}

}  // namespace

Rollback rollBackJournal(FileSystem& files, File& data, std::string_view dataName, const JournalLimits& limits) {
  const std::string name = journalNameFor(dataName);
  ExaminedJournal examined = examineJournal(files, data, dataName, limits);
  Rollback result;
  switch (examined.kind) {
    case ExaminedJournal::Kind::none: return result;
    case ExaminedJournal::Kind::refused:
      result.outcome = Rollback::Outcome::refused;
      result.refusal = std::move(examined.refusal);
      return result;
    case ExaminedJournal::Kind::useless: result.outcome = Rollback::Outcome::removed; break;
    case ExaminedJournal::Kind::hot: {
      const JournalHeader& header = examined.header;
      aboutFile(name, [&] {
        forEachSavedPiece(*examined.journal, header,
                          [&](std::uint64_t at, std::string_view piece) { data.writeAt(header.offset + at, piece); });
      });
      if (data.size() != header.oldSize) data.truncate(header.oldSize);
      data.sync();
      result.outcome = Rollback::Outcome::rolledBack;
      break;
    }
  }
  examined.journal.reset();
  aboutFile(name, [&] {
    files.remove(name);
    files.syncFolderOf(name);
  });
  return result;
}

std::optional<ProgramError> journalRefusal(FileSystem& files, File& data, std::string_view dataName,
                                           const JournalLimits& limits) {
  return examineJournal(files, data, dataName, limits).refusal;
}

bool journalToRollBack(FileSystem& files, File& data, std::string_view dataName, const JournalLimits& limits) {
  const ExaminedJournal::Kind kind = examineJournal(files, data, dataName, limits).kind;
  return kind == ExaminedJournal::Kind::hot || kind == ExaminedJournal::Kind::useless;
}

std::optional<ContentBefore> readBeforeJournal(FileSystem& files, File& data, std::string_view dataName,
                                               std::uint64_t offset, std::size_t length, const JournalLimits& limits,
                                               std::optional<ProgramError>* refusal) {
  ExaminedJournal examined = examineJournal(files, data, dataName, limits);
  if (examined.kind == ExaminedJournal::Kind::refused && refusal != nullptr) *refusal = examined.refusal;
  if (examined.kind != ExaminedJournal::Kind::hot) return std::nullopt;
  File& journal = *examined.journal;
  const JournalHeader& header = examined.header;
  ContentBefore before;
  before.size = header.oldSize;
  if (offset >= header.oldSize) return before;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, header.oldSize - offset));
  before.bytes = data.readAt(offset, wanted);
  before.bytes.resize(wanted, '\0');
  // The saved bytes that fall in the range take the place of what is there now.
  forEachSavedPiece(journal, header, [&](std::uint64_t at, std::string_view piece) {
    const std::uint64_t from = header.offset + at;
    const std::uint64_t to = from + piece.size();
    if (to <= offset || from >= offset + wanted) return;
    const std::uint64_t start = std::max(from, offset);
    const std::uint64_t stop = std::min(to, offset + wanted);
    std::copy(piece.begin() + static_cast<std::ptrdiff_t>(start - from),
              piece.begin() + static_cast<std::ptrdiff_t>(stop - from),
              before.bytes.begin() + static_cast<std::ptrdiff_t>(start - offset));
  });
  return before;
}

}  // namespace lodewise
