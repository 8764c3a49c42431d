// libFuzzer target: any bytes as a CSV file given to import, read in pieces.
// Run through scripts/fuzz.sh; the checks are in command_line_checks.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lodewise::fuzz::runFuzzCheck(lodewise::fuzz::checkCsvReader, data, size);
}
