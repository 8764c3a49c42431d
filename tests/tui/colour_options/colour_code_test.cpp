// Typed colour codes to colour numbers: the sixteen codes in any letter
// case, compared on the first two characters; anything else is 67.

#include <gtest/gtest.h>

#include <string>

#include "tui/screens/colour_options.h"
#include "tui/console/keys.h"

namespace lodewise {
namespace {

struct CodeCase {
  const char* code;
  int number;
};

// The numbers cover 0 to 15 without a gap.
const CodeCase kCodes[] = {
    {"A", 0}, {"U", 1}, {"N", 2},   {"Y", 3},   {"R", 4},   {"M", 5},   {"W", 6},   {"T", 7},
    {"G", 8}, {"B", 9}, {"IG", 10}, {"HT", 11}, {"ED", 12}, {"TA", 13}, {"LL", 14}, {"TE", 15},
};

// Changes only A to Z, so the result does not depend on the locale.
std::string lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

TEST(ColourCodeToNumber, EveryCodeInCapitalsSmallAndMixedLetters) {
  for (const CodeCase& c : kCodes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(colourCodeToNumber(c.code), c.number);
    EXPECT_EQ(colourCodeToNumber(lowered(c.code)), c.number);
    if (std::string(c.code).size() == 2) {
      // Gives a capital followed by a small letter, such as Ig for IG. One-letter codes have no
      // mixed form.
      const std::string mixed{c.code[0], lowered(c.code).at(1)};
      EXPECT_EQ(colourCodeToNumber(mixed), c.number) << mixed;
    }
  }
}

// The first two characters must form a code together: iGreen is read as IG, but Light gives LI and
// blue gives BL, and neither falls back to a one-letter code.
TEST(ColourCodeToNumber, OnlyTheFirstTwoCharactersCount) {
  EXPECT_EQ(colourCodeToNumber("iGreen"), 10);
  EXPECT_EQ(colourCodeToNumber("tEal"), 15);
  EXPECT_EQ(colourCodeToNumber("Grey"), kUnknownColour) << "GR is no code, G alone is";
  EXPECT_EQ(colourCodeToNumber("Light"), kUnknownColour);
  EXPECT_EQ(colourCodeToNumber("blue"), kUnknownColour);
}

TEST(ColourCodeToNumber, WhatIsNoCodeIsAboveBothLimits) {
  // The end mark counts as a second character, so W followed by it is no longer the code W; the
  // blank in "I " counts in the same way.
  const std::string oneLetterEndedWithF1 = std::string{"w"} + keys::kEndMark;
  const std::string notCodes[] = {
      "", "i", "I ", " w", "x", "GG", "ab", "1", "\x01", oneLetterEndedWithF1, keys::f10};
  for (const std::string& code : notCodes) {
    EXPECT_EQ(colourCodeToNumber(code), kUnknownColour) << '"' << code << '"';
  }
  // Being above the highest colour number, the value cannot be mistaken for a colour and fails a
  // check against an upper limit of 15.
  EXPECT_GT(kUnknownColour, 15);
}

}  // namespace
}  // namespace lodewise
