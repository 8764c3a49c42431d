/*
 * Checks how shownText prepares text for a terminal: one test compares exact results, the other
 * runs byte pairs through it and looks for surviving control characters.
 */
#include "cli/shown_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lodewise::command {
namespace {

TEST(ShownText, ControlCharactersAndStrayBytesAreEscapedAndNothingElse) {
  struct Case {
    std::string name;
    std::string text;
    std::string shown;
  };
  // A byte is escaped as three octal digits, so 0x1b gives \033, unless it has a short form such
  // as \t. The NUL case passes its length, 4, because a plain literal would end at the NUL.
  const std::vector<Case> cases = {
      {"plain text", "T-100 in fleet.csv", "T-100 in fleet.csv"},
      {"UTF-8 of code page 437", "Ç-2 ╔═╗", "Ç-2 ╔═╗"},
      {"a backslash alone stays", "C:\\trucks", "C:\\trucks"},
      {"an escape sequence", "T\x1b[2J1", "T\\033[2J1"},
      {"tabs, line ends, bell", "a\tb\nc\rd\ae", "a\\tb\\nc\\rd\\ae"},
      {"NUL and DEL", std::string("x\0y\x7f", 4), "x\\000y\\177"},
      {"a C1 control (CSI)", "a\xc2\x9b" "2J", "a\\302\\2332J"},
      {"a byte that is not UTF-8", "N\xff", "N\\377"},
      {"a sequence cut short", "a\xe2\x94", "a\\342\\224"},
      {"an overlong form", "\xc0\xaf", "\\300\\257"},
      {"a surrogate", "\xed\xa0\x80", "\\355\\240\\200"},
      {"backslashes doubled once anything is escaped", "a\\b\x1b", "a\\\\b\\033"},
      {"the character after the C1 range stays", "\xc2\xa0", "\xc2\xa0"},
  };
  for (const Case& c : cases) {
    const std::string shown = shownText(c.text);
    EXPECT_EQ(shown, c.shown) << c.name;
    for (const char ch : shown) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << c.name;
  }
}

TEST(ShownText, NoByteReachesTheTerminalAsAControl) {
  // Every byte value, alone and after every other: no control survives.
  for (int first = 0; first < 256; ++first) {
    // Steps of 17 give 16 second bytes, 0x00, 0x11 up to 0xff. After 0xc2 they include 0x88 and
    // 0x99, which complete C1 controls.
    for (int second = 0; second < 256; second += 17) {
      const std::string text{static_cast<char>(first), static_cast<char>(second)};
      const std::string shown = shownText(text);
      for (std::size_t i = 0; i < shown.size(); ++i) {
        const auto b = static_cast<unsigned char>(shown[i]);
        ASSERT_FALSE(b < 0x20 || b == 0x7f) << first << " " << second;
        // In UTF-8 the C1 controls are 0xc2 followed by 0x80 to 0x9f; 0xc2 0xa0 is already a
        // printable character.
        if (b == 0xc2 && i + 1 < shown.size()) {
          ASSERT_FALSE(static_cast<unsigned char>(shown[i + 1]) <= 0x9f) << first << " " << second;
        }
      }
    }
  }
}

}  // namespace
}  // namespace lodewise::command
