// libFuzzer target: any bytes from the terminal, at any pace, through the key decoder.
// Run through scripts/fuzz.sh; the checks are in fuzz_checks.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lodewise::fuzz::runFuzzCheck(lodewise::fuzz::checkKeyDecoder, data, size);
}
