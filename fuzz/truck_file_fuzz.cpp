// libFuzzer target: any bytes as trucknum.dat: records, index and look-up.
// Run through scripts/fuzz.sh; the checks are in fuzz_checks.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lodewise::fuzz::runFuzzCheck(lodewise::fuzz::checkTruckFile, data, size);
}
