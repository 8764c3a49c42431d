/*
 * Maps record numbers to byte ranges of one DataFile and turns those bytes into TruckRecords and
 * back. Reads check only that the number is at least 1. A save also compares the file's present
 * record count with knownCount_, which countTruckRecords sets, so counting has to come first for a
 * change made by another program to be noticed.
 */
#include "store/truck_file.h"

#include <limits>

#include "core/error.h"

namespace lodewise {

namespace {
// Record 3 starts at byte 236. Callers reject n below 1 first, as the cast would turn a negative
// offset into a huge one.
std::uint64_t offsetOf(int n) { return static_cast<std::uint64_t>(n - 1) * TruckRecord::kSize; }
}  // namespace

TruckFile::TruckFile(FileSystem& files, std::string name)
    : TruckFile(std::make_unique<DataFile>(files, std::move(name))) {}

TruckFile::TruckFile(std::unique_ptr<DataFile> file) : file_(std::move(file)) { file_->limitSavesTo(kMostBytes); }

// The division drops a trailing part, so 300 bytes count as 2 records; the cap keeps the cast to
// int in range.
int TruckFile::recordsInFile() {
  const std::uint64_t records = file_->size() / TruckRecord::kSize;
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  return static_cast<int>(records < kMost ? records : kMost);
}

void refuseOversizedTruckFile(std::string_view name, std::uint64_t size) {
  if (size <= TruckFile::kMostBytes) return;
  raiseFileProblem(err::outOfMemory, name,
                   "too large to be a truck file (" + std::to_string(size) + " bytes; at most " +
                       std::to_string(TruckFile::kMostRecords) + " records of " + std::to_string(TruckRecord::kSize) +
                       " bytes)");
}

int TruckFile::countTruckRecords() {
  knownCount_ = recordsInFile();
  return knownCount_;
}

TruckRecord TruckFile::readTruckRecord(int n) {
  if (n < 1) raiseError(err::badRecordNumber);
  return TruckRecord::decode(file_->readAt(offsetOf(n), TruckRecord::kSize));
}

std::vector<TruckRecord> TruckFile::readTruckRecords(int first, int count) {
  if (first < 1) raiseError(err::badRecordNumber);
  std::vector<TruckRecord> records;
  if (count <= 0) return records;
  const auto wanted = static_cast<std::size_t>(count);
  const std::string bytes = file_->readAt(offsetOf(first), wanted * TruckRecord::kSize);
  const std::string_view all(bytes);
  records.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    const std::size_t at = i * TruckRecord::kSize;
    // The read may come back short, and substr throws when it starts past the end, so records
    // beyond it are decoded from an empty view.
    records.push_back(TruckRecord::decode(at < all.size() ? all.substr(at, TruckRecord::kSize) : ""));
  }
  return records;
}

std::vector<TruckRecord> TruckFile::readRecordsConsistently() {
  const std::string bytes = file_->readConsistently();
  const std::string_view all(bytes);
  std::vector<TruckRecord> records;
  records.reserve(all.size() / TruckRecord::kSize);
  for (std::size_t at = 0; at + TruckRecord::kSize <= all.size(); at += TruckRecord::kSize)
    records.push_back(TruckRecord::decode(all.substr(at, TruckRecord::kSize)));
  return records;
}

std::string TruckFile::readRecordBytes(int first, int count) {
  if (first < 1) raiseError(err::badRecordNumber);
  if (count <= 0) return {};
  return file_->readAt(offsetOf(first), static_cast<std::size_t>(count) * TruckRecord::kSize);
}

int TruckFile::requireCountUnchanged() {
  const int count = recordsInFile();
  // Before the first count knownCount_ is -1 and nothing is compared.
  if (knownCount_ >= 0 && count != knownCount_)
    raiseFileProblem(err::pathFileAccessError, name(), "changed by another program");
  return count;
}

void TruckFile::requireWholeRecords() {
  if (file_->size() % TruckRecord::kSize != 0) raiseFileProblem(err::pathFileAccessError, name(), "ends in part of a record");
}

void TruckFile::writeTruckRecord(const TruckRecord& record, int n) {
  file_->requireSaveable();
  const int count = requireCountUnchanged();
  if (n < 1 || static_cast<long long>(n) > count + 1LL) raiseError(err::badRecordNumber);
  // With 300 bytes, record 3 would go to byte 236, over the 64 bytes left there.
  if (n == count + 1) requireWholeRecords();
  file_->write(offsetOf(n), record.encode());
  // Moved only once the write has returned: a failed append keeps the old count, and the next save
  // does not take this one for a foreign change.
  if (n == count + 1 && knownCount_ >= 0) knownCount_ = n;
}

void TruckFile::close() { file_->close(); }

}  // namespace lodewise
