// Inputs the fuzzer found faults with (fuzz/), kept as ordinary cases.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/error.h"
#include "harness/error_raised_by.h"
#include "core/number_text.h"

namespace lodewise {
namespace {

using testing::errorRaisedBy;

// A hexadecimal or octal number long enough to pass the largest double gave
// an infinity, where a decimal one raises the overflow; a damaged del.dat
// would then have handed the infinity on as a record number.
struct LongWhole {
  const char* name;
  std::string text;
  int error;  // 0: a finite value
};

void PrintTo(const LongWhole& c, std::ostream* os) { *os << c.name; }

class LongWholeNumbers : public ::testing::TestWithParam<LongWhole> {};

TEST_P(LongWholeNumbers, OverflowRatherThanGiveInfinity) {
  const LongWhole& c = GetParam();
  double value = 0;
  EXPECT_EQ(errorRaisedBy([&] { value = parseNumber(c.text); }), c.error) << c.name;
  if (c.error == 0) {
    EXPECT_TRUE(std::isfinite(value)) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fuzz, LongWholeNumbers,
    ::testing::Values(LongWhole{"HexOf255DigitsBelowTheLargestDouble", "&H" + std::string(255, 'F'), 0},
                      LongWhole{"HexOf256Digits", "&H" + std::string(256, 'F'), err::overflow},
                      LongWhole{"NegativeHex", "-&h" + std::string(300, 'a'), err::overflow},
                      LongWhole{"OctalWithO", "&O" + std::string(342, '7'), err::overflow},
                      LongWhole{"OctalWithoutO", "&" + std::string(400, '1'), err::overflow}),
    [](const ::testing::TestParamInfo<LongWhole>& p) { return std::string(p.param.name); });

TEST(FuzzRegression, LongHexNumberInANumberFileIsAnOverflow) {
  FileNumberReader reader("3\r\n&H" + std::string(300, 'F') + "\r\n");
  EXPECT_EQ(reader.readFileNumber(), 3);
  EXPECT_EQ(errorRaisedBy([&] { reader.readFileNumber(); }), err::overflow);
}

}  // namespace
}  // namespace lodewise
