/*
 * Checks the conversion between UTF-8 text and single code page 437 bytes in both directions.
 * Frame characters are compared with a fixed table, while ASCII and the upper half are swept byte
 * by byte. Characters without a byte of their own must turn into a question mark, so that
 * direction loses information.
 */
#include "core/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace lodewise {
namespace {

struct BoxCharacter {
  const char* utf8;
  char32_t unicode;
  std::uint8_t byte;
};

// Every frame character the screens draw, with its code page 437 byte.
constexpr BoxCharacter kBoxCharacters[] = {
    {"║", 0x2551, 0xBA}, {"═", 0x2550, 0xCD}, {"╔", 0x2554, 0xC9}, {"╗", 0x2557, 0xBB},
    {"╚", 0x255A, 0xC8}, {"╝", 0x255D, 0xBC}, {"╟", 0x255F, 0xC7}, {"╢", 0x2562, 0xB6},
    {"╡", 0x2561, 0xB5}, {"╞", 0x255E, 0xC6}, {"╠", 0x2560, 0xCC}, {"╣", 0x2563, 0xB9},
    {"─", 0x2500, 0xC4}, {"│", 0x2502, 0xB3}, {"┌", 0x250C, 0xDA}, {"┐", 0x2510, 0xBF},
    {"└", 0x2514, 0xC0}, {"┘", 0x2518, 0xD9}, {"├", 0x251C, 0xC3}, {"┤", 0x2524, 0xB4},
    {"┬", 0x252C, 0xC2}, {"┴", 0x2534, 0xC1}, {"┼", 0x253C, 0xC5}, {"╤", 0x2564, 0xD1},
};

TEST(Cp437, BoxCharactersRoundTrip) {
  for (const auto& c : kBoxCharacters) {
    SCOPED_TRACE(c.utf8);
    const std::string bytes = cp437::fromUtf8(c.utf8);
    ASSERT_EQ(bytes.size(), 1u);
    // Where char is signed, 0xBA would read as -70 and never equal 186, hence the cast.
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[0]), c.byte);
    EXPECT_EQ(cp437::toUnicode(c.byte), c.unicode);
    EXPECT_EQ(cp437::toUtf8(bytes), c.utf8);
  }
}

TEST(Cp437, AFrameLineIsOneBytePerCharacter) {
  // The 18 characters must become 18 bytes, although each frame character takes three bytes in
  // UTF-8.
  const std::string line = cp437::fromUtf8("╟──┬─╢ Truck: 12 ║");
  EXPECT_EQ(line, "\xC7\xC4\xC4\xC2\xC4\xB6 Truck: 12 \xBA");
  EXPECT_EQ(cp437::toUtf8(line), "╟──┬─╢ Truck: 12 ║");
}

TEST(Cp437, PrintableAsciiIsItself) {
  // Control codes and 127 stay outside this range.
  for (int b = 32; b < 127; ++b) {
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(cp437::fromUtf8(byte), byte);
    EXPECT_EQ(cp437::toUtf8(byte), byte);
    EXPECT_EQ(cp437::toUnicode(static_cast<std::uint8_t>(b)), static_cast<char32_t>(b));
  }
}

// The upper half of the code page: every byte shows a different character,
// and that character encodes back to the same byte.
TEST(Cp437, UpperHalfRoundTrips) {
  std::set<char32_t> seen;
  // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
  // not end.
  for (int b = 128; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    // insert reports false for a character already seen, which exposes two bytes sharing one.
    EXPECT_TRUE(seen.insert(cp437::toUnicode(static_cast<std::uint8_t>(b))).second);
    EXPECT_EQ(cp437::fromUtf8(cp437::toUtf8(byte)), byte);
  }
}

TEST(Cp437, CharactersTheCodePageLacksBecomeQuestionMarks) {
  // One question mark stands for a whole character, not for each of its UTF-8 bytes: the samples
  // take three, two and four bytes. The neighbouring letters show that decoding resumes at the
  // right place.
  EXPECT_EQ(cp437::fromUtf8("a€b"), "a?b");
  EXPECT_EQ(cp437::fromUtf8("ő"), "?");
  EXPECT_EQ(cp437::fromUtf8("😀x"), "?x");
}

}  // namespace
}  // namespace lodewise
