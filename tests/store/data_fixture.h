#pragma once
// A temporary folder seen through the real file system, wrapped in a
// FaultyFileSystem so that any operation can be made to fail.

#include <gtest/gtest.h>

#include <string>

#include "harness/error_raised_by.h"
#include "core/error.h"
#include "store/posix_file_system.h"
#include "core/truck_record.h"
#include "harness/faulty_file_system.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {

class DataFolderTest : public ::testing::Test {
 protected:
  TempFolder folder;
  PosixFileSystem posix{folder.path()};
  FaultyFileSystem files{posix};
};

// A record whose every figure differs from every other: figure i is i + base.
inline TruckRecord distinctRecord(std::string_view number, float base = 1.0f) {
  TruckRecord record;
  record.setTruckNumber(number);
  float value = base;
  for (const auto figure : kTruckFigures) {
    record.*figure = value;
    value += 1.0f;
  }
  record.annualFuelCost = value;
  return record;
}

}  // namespace lodewise::testing
