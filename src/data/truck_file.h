#pragma once
// trucknum.dat: an array of 118-byte records numbered from 1, no header.

#include <memory>
#include <string>
#include <vector>

#include "data/file_system.h"
#include "data/truck_record.h"

namespace lodewise {

inline constexpr std::string_view kTruckFileName = "trucknum.dat";

class TruckFile {
 public:
  // Opens (creating it empty when missing) the file for the whole run. A file
  // that exists but may not be written is opened read-only, so its trucks can
  // still be looked up; saving then raises 70. A missing file that cannot be
  // created (a write-protected folder) raises 70.
  TruckFile(FileSystem& files, std::string name = std::string{kTruckFileName});

  // Whole records in the file; a trailing part of a record is not counted.
  int countTruckRecords();
  // Record n (from 1); beyond the end it reads as 118 zero bytes. A number
  // below 1 raises 63.
  TruckRecord readTruckRecord(int n);
  // Records first to first + count - 1 in one read, each as readTruckRecord
  // would give it (zeros beyond the end). A first below 1 raises 63.
  std::vector<TruckRecord> readTruckRecords(int first, int count);
  // Writes record n durably (synced to the disk); n = count + 1 appends. A
  // write that fails (a full or write-protected disk) leaves the file exactly
  // as it was and raises 61, 70 or 57 with the system's text as detail. An
  // append is cut back off when it fails; a rewrite in place writes the whole
  // file anew beside it and renames it over, so it is all or nothing whatever
  // the disk does (the file is then a new one, with the default permissions). A
  // number below 1 or above count + 1 (a hole) raises 63.
  void writeTruckRecord(const TruckRecord& record, int n);
  // Closes and opens the file again; when it cannot be opened, an open
  // handle is kept (the error rises only when there is none).
  void reopen();
  // While closed, every operation but reopen raises 52.
  void close();

  const std::string& name() const { return name_; }

 private:
  File& file();

  FileSystem& files_;
  std::string name_;
  std::unique_ptr<File> file_;
};

}  // namespace lodewise
