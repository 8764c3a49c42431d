/*
 * Checks the conversions between numbers and their texts in both directions, and two ways of
 * rounding to a whole number. Tables pair an input with the exact result, and a loop runs them
 * under a trace that identifies the failing row. Failures are caught by errorRaisedBy, which runs
 * a lambda and gives the error code raised. The FileNumberReader tests draw numbers in order until
 * the text ends, and finish by reading back what the file form wrote.
 */
#include "core/number_text.h"

#include <gtest/gtest.h>

#include <random>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "harness/error_raised_by.h"
#include "core/error.h"
#include "tui/console/screen.h"

namespace lodewise {
namespace {

using testing::errorRaisedBy;

// One amount with both of its texts. The display form has a place in front for the sign, blank or
// minus, and a closing blank; the file form has neither blank, as in " 5 " against "5".
struct FormatCase {
  const char* name;
  float amount;
  const char* display;
  const char* file;
};

// At most seven significant digits are kept. A number is written out if it needs no more than
// seven places before the point or seven after it: 0.0123456 just fits and stays .0123456, while
// 0.01234567 would need eight places and becomes 1.234567E-02. On the large side 9999999 is
// written out, but 12345678 rounds to seven digits and gives 1.234568E+07.
constexpr FormatCase kFormatCases[] = {
    // The documented forms.
    {"zero", 0.0f, " 0 ", "0"},
    {"whole", 5.0f, " 5 ", "5"},
    {"negative with fraction", -3.5f, "-3.5 ", "-3.5"},
    {"no zero before the point", 0.5f, " .5 ", ".5"},
    {"negative below one", -0.25f, "-.25 ", "-.25"},
    {"nearest float of 1.07", 1.07f, " 1.07 ", "1.07"},
    {"trailing zeros of a whole number kept", 100.0f, " 100 ", "100"},
    {"seven digits fixed", 1234567.0f, " 1234567 ", "1234567"},
    {"half rounds the seventh digit up", 1234567.5f, " 1234568 ", "1234568"},
    {"eight digits go to exponent form", 12345678.0f, " 1.234568E+07 ", "1.234568E+07"},
    {"ten million", 10000000.0f, " 1E+07 ", "1E+07"},
    {"seventh place after the point fixed", 0.0000001f, " .0000001 ", ".0000001"},
    {"eighth place after the point in exponent form", 0.00000012f, " 1.2E-07 ", "1.2E-07"},
    {"small with seven digits", 0.01234567f, " 1.234567E-02 ", "1.234567E-02"},
    {"seven digits after the point", 0.1234567f, " .1234567 ", ".1234567"},

    // Rounding is half up on the exact value, not half even: the seventh
    // digit here is even and the rest is exactly 5.
    {"exact half above an even digit", 1234568.5f, " 1234569 ", "1234569"},
    {"exact half above a zero", 1000000.5f, " 1000001 ", "1000001"},
    // 1.98922049999237...: rounding to eight digits first would give ...205
    // and then a wrong carry.
    {"eighth digit 4 followed by nines", 1.9892205f, " 1.98922 ", "1.98922"},
    {"carry through six digits", 1999999.5f, " 2000000 ", "2000000"},
    // The nearest floats of these powers of ten lie just below them
    // (9.99999977...E-03 and so on): the carry goes out of the first digit.
    {"carry out of the first digit, fixed", 0.01f, " .01 ", ".01"},
    {"carry out of the first digit, five places", 0.00001f, " .00001 ", ".00001"},
    {"carry out of the first digit, exponent form", 1e-8f, " 1E-08 ", "1E-08"},
    {"carry out of the first digit, large", 1e11f, " 1E+11 ", "1E+11"},
    {"eighth digit 5 carries into the exponent form", 16777215.0f, " 1.677722E+07 ",
     "1.677722E+07"},

    // Both sides of the change to exponent form.
    {"largest seven-digit whole number", 9999999.0f, " 9999999 ", "9999999"},
    {"negative seven-digit whole number", -9999999.0f, "-9999999 ", "-9999999"},
    {"longest fixed form", -0.1234567f, "-.1234567 ", "-.1234567"},
    {"longest exponent form", -12345678.0f, "-1.234568E+07 ", "-1.234568E+07"},
    {"six digits from the second place", 0.0123456f, " .0123456 ", ".0123456"},
    {"two digits from the eighth place", 0.00000015f, " 1.5E-07 ", "1.5E-07"},
    {"three digits after the point", 123.456f, " 123.456 ", "123.456"},

    // The ends of single precision.
    {"largest float", FLT_MAX, " 3.402823E+38 ", "3.402823E+38"},
    {"most negative float", -FLT_MAX, "-3.402823E+38 ", "-3.402823E+38"},
    {"smallest normal float", FLT_MIN, " 1.175494E-38 ", "1.175494E-38"},
    {"smallest denormal float", std::numeric_limits<float>::denorm_min(), " 1.401298E-45 ",
     "1.401298E-45"},
    {"negative denormal", -std::numeric_limits<float>::denorm_min(), "-1.401298E-45 ",
     "-1.401298E-45"},
    {"negative zero has no sign", -0.0f, " 0 ", "0"},
};

TEST(NumberText, DisplayAndFileForms) {
  for (const auto& c : kFormatCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(formatDisplayNumber(c.amount), c.display);
    EXPECT_EQ(formatFileNumber(c.amount), c.file);
  }
}

// Neither form has a spelling for these amounts, so both must raise the error. NaN needs its own
// entry because it compares false with any limit: a test for amount > FLT_MAX alone would let it
// through.
TEST(NumberText, AnInfiniteOrUndefinedAmountIsAnOverflow) {
  for (float amount : {std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(),
                       std::numeric_limits<float>::quiet_NaN()}) {
    SCOPED_TRACE(amount);
    EXPECT_EQ(errorRaisedBy([&] { formatDisplayNumber(amount); }), err::overflow);
    EXPECT_EQ(errorRaisedBy([&] { formatFileNumber(amount); }), err::overflow);
  }
}

// A number text goes through the fit test like any other string.
TEST(NumberText, DisplayTextIsPlacedByTheFitTest) {
  // The text is 14 characters long and would run from column 70 to column 83. It has to move to
  // row 6 in one piece, leaving row 5 blank from column 70 on.
  Screen screen;
  screen.moveCursor(5, 70);
  screen.writeText(formatDisplayNumber(-12345678.0f), false);
  EXPECT_EQ(screen.text(6, 1, 14), "-1.234568E+07 ");
  EXPECT_EQ(screen.text(5, 70, 11), std::string(11, ' '));

  // Nine characters from column 70 end at column 78, so this number stays on its row and the
  // cursor rests just behind its closing blank.
  screen.moveCursor(8, 70);
  screen.writeText(formatDisplayNumber(1234567.0f), false);
  EXPECT_EQ(screen.text(8, 70, 9), " 1234567 ");
  EXPECT_EQ(screen.cursorRow(), 8);
  EXPECT_EQ(screen.cursorColumn(), 79);
}

struct ParseCase {
  const char* name;
  const char* text;
  double value;
};

// Blanks, tabs and line feeds are skipped, and reading stops without an error at the first
// character that cannot carry the number on. What came before it counts: 2E1x5 gives 20, and &18
// gives 1 because 8 is no octal digit. An exponent without digits is dropped, so 3E+ is 3. A text
// with no usable digit gives 0, and so does a value too small for a double.
constexpr ParseCase kParseCases[] = {
    {"decimal", "12.5", 12.5},
    {"blank between digits", "1 2", 12},
    {"second point ends the number", "1.2.3", 1.2},
    {"lone point", ".", 0},
    {"empty", "", 0},
    {"only blanks", "   ", 0},
    {"leading zeros", "007", 7},
    {"letter ends the number", "5x", 5},
    {"point first", ".5", 0.5},
    {"point last", "5.", 5},
    {"tabs and line feeds skipped", "\t1\n2 .\t5\n", 12.5},
    {"blanks around the sign", " - 3 . 5", -3.5},
    {"plus sign", "+4", 4},
    {"sign alone", "-", 0},
    {"negative zero is zero", "-0", 0},
    {"exponent E", "1.5E3", 1500},
    {"exponent e", "1.5e3", 1500},
    {"exponent D with sign", "25D-1", 2.5},
    {"exponent d with plus", "2d+2", 200},
    {"blanks inside the exponent", "1 E - 2", 0.01},
    {"exponent without digits", "3E", 3},
    {"exponent sign without digits", "3E+", 3},
    {"exponent without a mantissa digit", ".E5", 0},
    {"exponent letter alone", "E5", 0},
    {"exponent ended by a letter", "2E1x5", 20},
    {"hexadecimal", "&H1F", 31},
    {"hexadecimal lower case", "&hff", 255},
    {"hexadecimal ended by a point", "&H1.5", 1},
    {"hexadecimal without digits", "&HG", 0},
    {"negative hexadecimal", "-&H10", -16},
    {"octal with O", "&O17", 15},
    {"octal with a digit", "&17", 15},
    {"octal ended by 8", "&18", 1},
    {"octal O without digits", "&O8", 0},
    {"ampersand alone", "&", 0},
    {"ampersand before a point", "&.5", 0},
    {"exact to double precision", "0.1", 0.1},
    {"long digit string", "123456789012345678", 123456789012345678.0},
    {"many leading zeros after the point", "0.000000000000000000000000000001", 1e-30},
    {"largest double", "1.7976931348623157E308", DBL_MAX},
    {"smallest denormal double", "4.9406564584124654D-324", std::numeric_limits<double>::denorm_min()},
    {"far below double range", "1E-400", 0},
    {"huge exponent of a zero", "0E999999999999", 0},
};

TEST(NumberText, Parse) {
  for (const auto& c : kParseCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parseNumber(c.text), c.value) << "text \"" << c.text << "\"";
  }
}

TEST(NumberText, DigitsAloneReadAsTheSameTextWrittenAnyOtherWay) {
  // Digits alone are read on their own; every other spelling of the number
  // goes the long way, and both must agree to the last bit, up to and past
  // the digits a double holds exactly.
  std::mt19937_64 random(41);
  // These sit around the limits: 15 digits, then 16, then 2^53 + 1, the first whole number a
  // double cannot hold. The 30-digit entry is too large for a 64-bit integer as well.
  std::vector<std::string> numbers{"0", "7", "000123", "999999999999999", "1000000000000000", "9007199254740993",
                                   "123456789012345678901234567890"};
  // The shift by 0 to 63 bits spreads the lengths from one digit to twenty; unshifted values would
  // nearly all have 19 or 20. The fixed seed makes a failing number come up again.
  for (int i = 0; i < 2000; ++i) numbers.push_back(std::to_string(random() >> (random() % 64)));
  for (const std::string& digits : numbers) {
    const double value = parseNumber(digits);
    EXPECT_EQ(value, parseNumber(" " + digits)) << digits;
    EXPECT_EQ(value, parseNumber(digits + ".")) << digits;
    EXPECT_EQ(value, parseNumber("+" + digits + "e0")) << digits;
    // EXPECT_EQ takes 0 and -0 as equal, so the sign is checked on its own.
    EXPECT_FALSE(std::signbit(value)) << digits;
  }
  EXPECT_EQ(parseNumber("999999999999999"), 999999999999999.0);
  EXPECT_EQ(parseNumber("000123"), 123.0);
}

// The largest double is about 1.8E308, and the limit holds for negative values too. The last
// exponent has twenty digits, too many for a 64-bit integer, so it must not wrap round to a small
// one.
TEST(NumberText, ParseOfAValueBeyondDoubleRangeIsAnOverflow) {
  EXPECT_EQ(errorRaisedBy([] { parseNumber("1E309"); }), err::overflow);
  EXPECT_EQ(errorRaisedBy([] { parseNumber("-2E308"); }), err::overflow);
  EXPECT_EQ(errorRaisedBy([] { parseNumber("1E99999999999999999999"); }), err::overflow);
}

// A typed answer stored into an amount gives the amount whose display text
// is what was typed.
TEST(NumberText, TypedTextStoredAsAnAmountShowsAsTyped) {
  // Each text is read, narrowed to a float, written in the file form and read again. 3402823E32 is
  // 3.402823E38, just under the largest float, so the narrowing still gives a finite amount.
  for (const char* typed : {"1.07", "0.1", "123.45", "9999999", ".0000001", "3402823E32"}) {
    SCOPED_TRACE(typed);
    const auto amount = static_cast<float>(parseNumber(typed));
    EXPECT_EQ(static_cast<float>(parseNumber(formatFileNumber(amount))), amount);
  }
  EXPECT_EQ(formatDisplayNumber(static_cast<float>(parseNumber("1.07"))), " 1.07 ");
}

// A half goes to whichever neighbour is even, so 4.5 gives 4 and 5.5 gives 6. Just off a half, as
// with 2.5000001, the nearer whole number wins whatever its parity.
TEST(NumberText, RoundToWholeTakesHalvesToTheEvenNeighbour) {
  struct Case {
    double value;
    double whole;
  };
  constexpr Case cases[] = {
      {4.5, 4},   {5.5, 6},   {11.5, 12}, {2.5, 2},   {3.5, 4},    {0.5, 0},
      {1.5, 2},   {-0.5, 0},  {-1.5, -2}, {-2.5, -2}, {-3.5, -4},  {2.4999999, 2},
      {2.5000001, 3},         {-2.5000001, -3},       {7, 7},      {0, 0},
      // The largest double below one half: adding 0.5 and taking the floor
      // would give 1.
      {0.49999999999999994, 0},
      // Whole already, and beyond the range where a fraction can exist.
      {4503599627370497.0, 4503599627370497.0},
      {1e300, 1e300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(roundToWhole(c.value), c.whole);
  }
}

// Halves move outwards here, 2.5 to 3 and -2.5 to -3, where roundToWhole gives 2 and -2.
// std::lround follows the same rule and supplies the expected values.
TEST(NumberText, RoundHalfAwayFromZeroGivesWhatLroundGives) {
  constexpr double cases[] = {0,   0.5,  1.5,  2.5,  -0.5, -1.5, -2.5, 2.4999999, -2.4999999, 2.5000001, 0.25,
                              -0.25, 7, -7,
                              // The largest double below one half, where adding 0.5 would give 1.
                              0.49999999999999994, -0.49999999999999994,
                              // Past the last fraction a double can hold, and halves just below it.
                              4503599627370497.0, 4503599627370495.5, -4503599627370495.5, 1e15 + 0.5};
  for (const double value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(roundHalfAwayFromZero(value), std::lround(value));
  }
}

// The line end after the last number must already count as the end, or a loop on atEnd would make
// one read too many.
TEST(FileNumberReader, ReadsOneNumberPerLineUntilTheEnd) {
  FileNumberReader file("12\r\n3\r\n");
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(file.readFileNumber(), 12);
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(file.readFileNumber(), 3);
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(errorRaisedBy([&] { file.readFileNumber(); }), err::inputPastEndOfFile);
  // And it stays at its end.
  EXPECT_EQ(errorRaisedBy([&] { file.readFileNumber(); }), err::inputPastEndOfFile);
}

TEST(FileNumberReader, NumberTextEndsAtACommaOrALineEnd) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<double> numbers;
  };
  // An empty field counts but an empty line does not: 1,,2 holds three numbers with a 0 in the
  // middle, while the empty line between 7 and 8 adds none. Text that is no number uses up its
  // line as a 0, so 9 is still read after abc.
  const Case cases[] = {
      {"commas on one line", "1,2,3\r\n", {1, 2, 3}},
      {"blanks and empty lines before a number", "  7  \r\n\r\n  8\r\n", {7, 8}},
      {"blanks inside the number text", "1 2,3\r\n", {12, 3}},
      {"empty field between commas", "1,,2\r\n", {1, 0, 2}},
      {"bare line feeds", "4\n5\n", {4, 5}},
      {"no line end after the last number", "5", {5}},
      {"text that is no number", "abc\r\n9\r\n", {0, 9}},
      {"file forms", "-3.5\r\n.5\r\n1.234568E+07\r\n", {-3.5, 0.5, 12345680}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileNumberReader file(c.text);
    for (double expected : c.numbers) EXPECT_EQ(file.readFileNumber(), expected);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(errorRaisedBy([&] { file.readFileNumber(); }), err::inputPastEndOfFile);
  }
}

TEST(FileNumberReader, ReadsTheSameNumbersHoweverTheTextComesInPieces) {
  // Pieces that end inside a number, just before or after a comma or a line
  // end, or between the CR and the LF of one.
  const std::vector<std::string> texts{"1,2,3\r\n", "  7  \r\n\r\n  8\r\n", "1 2,3\r\n", "1,,2\r\n", "4\n5\n",
                                       "5", "-3.5\r\n.5\r\n1.234568E+07\r\n", "123456\r\n7890123\r\n42"};
  for (const std::string& text : texts) {
    std::vector<double> whole;
    FileNumberReader all(text);
    while (!all.atEnd()) whole.push_back(all.readFileNumber());
    // Pieces of one character put a break at every place in the text; the larger sizes move the
    // breaks along it.
    for (std::size_t size = 1; size <= 8; ++size) {
      SCOPED_TRACE(::testing::PrintToString(text) + " in pieces of " + std::to_string(size));
      std::size_t at = 0;
      // Gives the next piece, then an empty one once the text is used up, which must end the loop
      // below. substr throws for a start beyond the size, hence the min: 7 characters in pieces of
      // 5 start at 0, 5 and then 7 instead of 10.
      FileNumberReader pieces([&] {
        const std::string piece = text.substr(std::min(at, text.size()), size);
        at += size;
        return piece;
      });
      std::vector<double> read;
      while (!pieces.atEnd()) read.push_back(pieces.readFileNumber());
      EXPECT_EQ(read, whole);
    }
  }
}

// atEnd has to look past blanks and line ends, because a file of nothing else holds no number to
// read.
TEST(FileNumberReader, AnEmptyFileIsAtItsEnd) {
  for (const char* text : {"", "\r\n", "   \r\n \r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(text)));
    FileNumberReader file(text);
    EXPECT_TRUE(file.atEnd());
    EXPECT_EQ(errorRaisedBy([&] { file.readFileNumber(); }), err::inputPastEndOfFile);
  }
}

// Lines written in the file form read back as the amounts that were written.
TEST(FileNumberReader, ReadsBackWhatTheFileFormWrote) {
  // Seven significant digits or fewer are enough to fix each of these amounts, and the file form
  // keeps no more. 1.9892205f from the format table would be written as 1.98922 and come back as a
  // different float.
  const float amounts[] = {0.0f, 5.0f, -3.5f, 0.5f, 1.07f, 1e-8f, 1.2e-7f, -0.0000001f, 417.0f};
  std::string text;
  for (float a : amounts) text += formatFileNumber(a) + "\r\n";
  FileNumberReader file(text);
  for (float a : amounts) {
    SCOPED_TRACE(a);
    EXPECT_EQ(static_cast<float>(file.readFileNumber()), a);
  }
  EXPECT_TRUE(file.atEnd());
}

}  // namespace
}  // namespace lodewise
