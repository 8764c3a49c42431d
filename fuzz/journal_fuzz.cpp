// libFuzzer target: any bytes as the journal beside trucknum.dat, read and
// rolled back.
// Run through scripts/fuzz.sh; the check is in journal_checks.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lodewise::fuzz::runFuzzCheck(lodewise::fuzz::checkJournal, data, size);
}
