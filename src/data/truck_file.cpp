#include "data/truck_file.h"

#include <limits>

#include "console/error.h"

namespace lodewise {

namespace {
std::uint64_t offsetOf(int n) { return static_cast<std::uint64_t>(n - 1) * TruckRecord::kSize; }
}  // namespace

TruckFile::TruckFile(FileSystem& files, std::string name)
    : files_(files), name_(std::move(name)), file_(openRecordFile(files_, name_)) {}

File& TruckFile::file() {
  if (!file_) raiseError(err::badFileNameOrNumber);
  return *file_;
}

int TruckFile::countTruckRecords() {
  const std::uint64_t records = file().size() / TruckRecord::kSize;
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  return static_cast<int>(records < kMost ? records : kMost);
}

TruckRecord TruckFile::readTruckRecord(int n) {
  if (n < 1) raiseError(err::badRecordNumber);
  return TruckRecord::decode(file().readAt(offsetOf(n), TruckRecord::kSize));
}

std::vector<TruckRecord> TruckFile::readTruckRecords(int first, int count) {
  if (first < 1) raiseError(err::badRecordNumber);
  std::vector<TruckRecord> records;
  if (count <= 0) return records;
  const auto wanted = static_cast<std::size_t>(count);
  const std::string bytes = file().readAt(offsetOf(first), wanted * TruckRecord::kSize);
  const std::string_view all(bytes);
  records.reserve(wanted);
  for (std::size_t i = 0; i < wanted; ++i) {
    const std::size_t at = i * TruckRecord::kSize;
    records.push_back(TruckRecord::decode(at < all.size() ? all.substr(at, TruckRecord::kSize) : ""));
  }
  return records;
}

void TruckFile::writeTruckRecord(const TruckRecord& record, int n) {
  const int count = countTruckRecords();
  if (n < 1 || static_cast<long long>(n) > count + 1LL) raiseError(err::badRecordNumber);
  if (n == count + 1) {
    // An append that fails is cut back off: the file is as before.
    writeAllOrNothing(file(), offsetOf(n), record.encode());
    return;
  }
  // A record rewritten in place could be left half old, half new by a disk
  // that cuts the write short and then refuses to take the old bytes back.
  // So the whole file is written anew beside the old one and put in its
  // place by one rename: the file holds the old record or the new one.
  File& current = file();
  if (!current.writable()) raiseError(err::permissionDenied);
  std::string bytes = current.readAt(0, current.size());
  bytes.replace(offsetOf(n), TruckRecord::kSize, record.encode());
  writeWholeFile(files_, name_, bytes);
  // The open handle still shows the replaced file; the run goes on with the new one.
  file_ = openRecordFile(files_, name_);
}

void TruckFile::reopen() { reopenRecordFile(files_, name_, file_); }

void TruckFile::close() { file_.reset(); }

}  // namespace lodewise
