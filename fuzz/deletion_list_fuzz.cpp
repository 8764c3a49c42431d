// libFuzzer target: any bytes as del.dat over a trucknum.dat: marks, appending, the purge.
// Run through scripts/fuzz.sh; the checks are in fuzz_checks.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lodewise::fuzz::runFuzzCheck(lodewise::fuzz::checkDeletionList, data, size);
}
