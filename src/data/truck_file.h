#pragma once
// trucknum.dat: an array of 118-byte records numbered from 1, no header.

#include <memory>
#include <string>

#include "data/file_system.h"
#include "data/truck_record.h"

namespace lodewise {

inline constexpr std::string_view kTruckFileName = "trucknum.dat";

class TruckFile {
 public:
  // Opens (creating it empty when missing) the file for the whole run.
  TruckFile(FileSystem& files, std::string name = std::string{kTruckFileName});

  // Whole records in the file; a trailing part of a record is not counted.
  int countTruckRecords();
  // Record n (from 1); beyond the end it reads as 118 zero bytes.
  TruckRecord readTruckRecord(int n);
  // Writes record n durably; n = count + 1 appends. A write that fails leaves
  // the file exactly as it was and raises.
  void writeTruckRecord(const TruckRecord& record, int n);
  // Closes and opens the file again.
  void reopen();
  void close();

 private:
  FileSystem& files_;
  std::string name_;
  std::unique_ptr<File> file_;
};

}  // namespace lodewise
