#include "store/journal.h"

#include <algorithm>
#include <array>

#include "core/error.h"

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

  try {
    const auto journal = files.open(name, OpenMode::createNew);
    // The journal holds the file's own bytes: no one may read it who may not
    // read the file. Its owner must be able to roll it back.
    FileStatus like = dataStatus;
    like.mode = (dataStatus.mode & 0666u) | 0600u;
    if (!journal->takeAttributesOf(like)) {
      // An owner this process cannot give: the journal stays its own, with the mode.
      const FileStatus own = journal->status();
      like.owner = own.owner;
      like.group = own.group;
      journal->takeAttributesOf(like);
    }
    writeJournal(*journal, data, header);
  } catch (const ProgramError&) {
    removeIfThere(files, name);
    throw;
  }

  try {
    // From here the journal must be found after a crash.
    files.syncFolderOf(name);
    if (change.onceJournalled) change.onceJournalled();
    applyChange(data, change);
    files.remove(name);
  } catch (const ProgramError&) {
    bestEffort([&] { rollBackJournal(files, data, dataName); });
    throw;
  }
  // The change is made and its journal gone; a folder that cannot confirm
  // the removal at once still has it done.
  bestEffort([&] { files.syncFolderOf(name); });
}

bool rollBackJournal(FileSystem& files, File& data, std::string_view dataName) {
  const std::string name = journalNameFor(dataName);
  if (!files.exists(name)) return false;
  bool rolledBack = false;
  {
    const auto journal = files.open(name, OpenMode::readOnly);
    const auto header = completeJournal(*journal);
    if (header && header->inode == data.status().inode) {
      forEachSavedPiece(*journal, *header,
                        [&](std::uint64_t at, std::string_view piece) { data.writeAt(header->offset + at, piece); });
      if (data.size() != header->oldSize) data.truncate(header->oldSize);
      data.sync();
      rolledBack = true;
    }
  }
  files.remove(name);
  files.syncFolderOf(name);
  return rolledBack;
}

std::optional<ContentBefore> readBeforeJournal(FileSystem& files, File& data, std::string_view dataName,
                                               std::uint64_t offset, std::size_t length) {
  const std::string name = journalNameFor(dataName);
  if (!files.exists(name)) return std::nullopt;
  const auto journal = files.open(name, OpenMode::readOnly);
  const auto header = completeJournal(*journal);
  if (!header || header->inode != data.status().inode) return std::nullopt;
  ContentBefore before;
  before.size = header->oldSize;
  if (offset >= header->oldSize) return before;
  const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length, header->oldSize - offset));
  before.bytes = data.readAt(offset, wanted);
  before.bytes.resize(wanted, '\0');
  // The saved bytes that fall in the range take the place of what is there now.
  forEachSavedPiece(*journal, *header, [&](std::uint64_t at, std::string_view piece) {
    const std::uint64_t from = header->offset + at;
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
