// The journal beside trucknum.dat, whatever bytes it holds: what a reader
// makes of it and what the start's rollback does with it (fuzz_checks.h).

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "core/error.h"
#include "core/truck_record.h"
#include "fuzz/fuzz_checks.h"
#include "store/data_file.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/memory_file_system.h"
#include "store/truck_file.h"

namespace lodewise::fuzz {

namespace {

[[noreturn]] void fail(const std::string& what) { throw CheckFailure(what); }

// The longest file the program takes as a truck file: every record it can
// index and a part of one.
constexpr std::uint64_t kMostTruckFileBytes =
    static_cast<std::uint64_t>(TruckFile::kMostRecords) * TruckRecord::kSize + TruckRecord::kSize - 1;

// The journal's layout, as a save writes it: a header (magic, the file's
// inode, its old size, the offset and length of the saved bytes), the
// saved bytes, and an FNV-1a checksum of all that comes before it.
constexpr std::string_view kMagic = "LODEWISE JRNL 1\n";
constexpr std::size_t kHeaderSize = kMagic.size() + 4 * 8;
constexpr std::size_t kChecksumSize = 8;

std::uint64_t numberAt(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  for (std::size_t i = 8; i-- > 0;)
    value = (value << 8) | (at + i < bytes.size() ? static_cast<unsigned char>(bytes[at + i]) : 0u);
  return value;
}

void putNumber(std::string& bytes, std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFFu));
}

std::uint64_t checksumOf(std::string_view bytes) {
  std::uint64_t value = 14695981039346656037ull;
  for (const char c : bytes) value = (value ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  return value;
}

// What a journal says of the file before its save.
struct Claim {
  std::uint64_t inode = 0;
  std::uint64_t oldSize = 0;
  std::uint64_t offset = 0;
  std::uint64_t savedLength = 0;
  std::string saved;
};

std::string sealed(const Claim& claim) {
  std::string journal{kMagic};
  putNumber(journal, claim.inode);
  putNumber(journal, claim.oldSize);
  putNumber(journal, claim.offset);
  putNumber(journal, claim.savedLength);
  journal += claim.saved;
  putNumber(journal, checksumOf(journal));
  return journal;
}

// The claim of a journal that is whole: its magic, a length that agrees
// with its header, its checksum. Nothing for one cut short or damaged.
std::optional<Claim> claimOf(std::string_view journal) {
  if (journal.size() < kHeaderSize + kChecksumSize || !journal.starts_with(kMagic)) return std::nullopt;
  Claim claim;
  claim.inode = numberAt(journal, kMagic.size());
  claim.oldSize = numberAt(journal, kMagic.size() + 8);
  claim.offset = numberAt(journal, kMagic.size() + 16);
  claim.savedLength = numberAt(journal, kMagic.size() + 24);
  const std::size_t checked = journal.size() - kChecksumSize;
  if (claim.savedLength != checked - kHeaderSize) return std::nullopt;
  if (numberAt(journal, checked) != checksumOf(journal.substr(0, checked))) return std::nullopt;
  claim.saved = std::string{journal.substr(kHeaderSize, claim.savedLength)};
  return claim;
}

// The file as the claim says it was, when that fits in a truck file.
std::optional<std::string> restored(std::string bytes, const Claim& claim) {
  if (claim.oldSize > kMostTruckFileBytes || claim.offset > kMostTruckFileBytes ||
      claim.savedLength > kMostTruckFileBytes - claim.offset)
    return std::nullopt;
  const auto at = static_cast<std::size_t>(claim.offset);
  if (bytes.size() < at + claim.saved.size()) bytes.resize(at + claim.saved.size(), '\0');
  std::copy(claim.saved.begin(), claim.saved.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  bytes.resize(static_cast<std::size_t>(claim.oldSize), '\0');
  return bytes;
}

// A record of distinct bytes for each number.
std::string recordNumbered(int n) {
  std::string record(TruckRecord::kSize, '\0');
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>((n * 37 + static_cast<int>(i)) % 251);
  return record;
}

// A file of the folder that never lets a write or a truncation take it past
// a truck file's limit: the check fails at once, before the memory goes.
class BoundedFile final : public File {
 public:
  BoundedFile(std::unique_ptr<File> inner, std::string name) : inner_(std::move(inner)), name_(std::move(name)) {}
  std::uint64_t size() override { return inner_->size(); }
  std::string readAt(std::uint64_t offset, std::size_t length) override { return inner_->readAt(offset, length); }
  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (offset > kMostTruckFileBytes || bytes.size() > kMostTruckFileBytes - offset)
      fail(name_ + " written up to byte " + std::to_string(offset) + " + " + std::to_string(bytes.size()) +
           ", past what a truck file can be");
    inner_->writeAt(offset, bytes);
  }
  void truncate(std::uint64_t length) override {
    if (length > kMostTruckFileBytes && length > inner_->size())
      fail(name_ + " made " + std::to_string(length) + " bytes long, past what a truck file can be");
    inner_->truncate(length);
  }
  void sync() override { inner_->sync(); }
  bool writable() const override { return inner_->writable(); }
  FileStatus status() override { return inner_->status(); }
  bool takeAttributesOf(const FileStatus& like) override { return inner_->takeAttributesOf(like); }
  bool lockForRun() override { return inner_->lockForRun(); }
  void lockData(DataLock kind) override { inner_->lockData(kind); }
  void unlockData() override { inner_->unlockData(); }

 private:
  std::unique_ptr<File> inner_;
  std::string name_;
};

class BoundedFolder final : public FileSystem {
 public:
  explicit BoundedFolder(MemoryFileSystem& inner) : inner_(inner) {}
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override {
    return std::make_unique<BoundedFile>(inner_.open(name, mode), std::string{name});
  }
  bool exists(std::string_view name) override { return inner_.exists(name); }
  void remove(std::string_view name) override { inner_.remove(name); }
  void rename(std::string_view from, std::string_view to) override { inner_.rename(from, to); }
  void syncFolder() override { inner_.syncFolder(); }
  void syncFolderOf(std::string_view name) override { inner_.syncFolderOf(name); }
  std::unique_ptr<FolderLock> lockFolder() override { return inner_.lockFolder(); }
  std::string resolve(std::string_view name) override { return inner_.resolve(name); }
  std::optional<FileStatus> statusOf(std::string_view name) override { return inner_.statusOf(name); }
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override {
    return inner_.namesStartingWith(prefix, near);
  }

 private:
  MemoryFileSystem& inner_;
};

std::string sizeText(std::uint64_t size) { return std::to_string(size) + " bytes"; }

}  // namespace

void checkJournal(std::string_view input) {
  const int records = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % kMostJournalRecords;
  const unsigned how = input.size() < 2 ? 0u : static_cast<unsigned char>(input[1]);
  const std::string_view rest = input.substr(std::min<std::size_t>(input.size(), 2));
  std::string trucks;
  for (int n = 1; n <= records; ++n) trucks += recordNumbered(n);

  MemoryFileSystem memory;
  memory.put(kTruckFileName, trucks);
  const std::uint64_t inode = memory.statusOf(kTruckFileName)->inode;
  std::string journal;
  if (how & kSealJournal) {
    Claim claim;
    claim.inode = (how & kOfAnotherFile) ? inode + 1000 : inode;
    claim.oldSize = numberAt(rest, 0);
    claim.offset = numberAt(rest, 8);
    claim.savedLength = numberAt(rest, 16);
    claim.saved = std::string{rest.substr(std::min<std::size_t>(rest.size(), 24))};
    journal = sealed(claim);
  } else {
    journal = std::string{rest};
  }
  const std::string journalName = journalNameFor(kTruckFileName);
  memory.put(journalName, journal);

  // What the journal says the file was; nothing when it says nothing of this file.
  std::optional<Claim> claim = claimOf(journal);
  if (claim && claim->inode != inode) claim.reset();
  const std::optional<std::string> before = claim ? restored(trucks, *claim) : std::nullopt;
  // A journal as a save of this file writes one: it must be rolled back.
  const bool real = before && claim->offset + claim->savedLength <= claim->oldSize &&
                    claim->oldSize <= static_cast<std::uint64_t>(TruckFile::kMostRecords) * TruckRecord::kSize;
  const auto what = [&] {
    return "a journal of " + sizeText(journal.size()) + (claim ? " saying the file was " + sizeText(claim->oldSize) : "") +
           " beside " + std::to_string(records) + " records";
  };
  const auto asBeforeOrAsItIs = [&](const std::string& bytes, const std::string& by) {
    if (bytes.size() > kMostTruckFileBytes) fail(by + " " + what() + " gives " + sizeText(bytes.size()));
    if (real && bytes != *before) fail(by + " " + what() + " does not give the file as it was before the save");
    if (bytes != trucks && bytes != before) fail(by + " " + what() + " gives neither the file nor the file before the save");
  };

  BoundedFolder files(memory);
  // A reader that may not write: the trucks as before the save, or as they are.
  try {
    TruckFile reader(std::make_unique<DataFile>(files, std::string{kTruckFileName}, DataFile::Access::readOnly));
    asBeforeOrAsItIs(reader.dataFile().readConsistently(), "reading the trucks with");
  } catch (const ProgramError& error) {
    if (real) fail("reading the trucks with " + what() + " raised error " + std::to_string(error.number()));
  } catch (const CheckFailure&) {
    throw;
  } catch (const std::exception& error) {
    fail("reading the trucks with " + what() + " raised " + error.what());
  }
  if (memory.content(kTruckFileName) != trucks || !memory.exists(journalName) || memory.content(journalName) != journal)
    fail("a reader with " + what() + " changed the files");

  // The start's rollback: the file as before the save, or left as it is.
  try {
    TruckFile started(files);
    started.dataFile().recover();
  } catch (const ProgramError& error) {
    if (real) fail("the rollback of " + what() + " raised error " + std::to_string(error.number()));
    if (memory.content(kTruckFileName) != trucks) fail("the rollback of " + what() + " was refused but wrote");
    return;
  } catch (const CheckFailure&) {
    throw;
  } catch (const std::exception& error) {
    fail("the rollback of " + what() + " raised " + error.what());
  }
  asBeforeOrAsItIs(memory.content(kTruckFileName), "the rollback of");
  if (memory.content(kTruckFileName) != trucks && memory.exists(journalName))
    fail("the rollback of " + what() + " left the journal to be rolled back again");
}

}  // namespace lodewise::fuzz
