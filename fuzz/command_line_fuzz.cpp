// libFuzzer target: any bytes as the program's arguments, apart by NUL bytes.
// Run through scripts/fuzz.sh; the checks are in command_line_checks.cpp.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return lodewise::fuzz::runFuzzCheck(lodewise::fuzz::checkCommandLine, data, size);
}
