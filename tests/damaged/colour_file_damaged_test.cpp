// config.dat of any length and content: the screens are drawn in the
// colours it holds where they are colours, in the default colours where
// they are not, and the file is written only when the user saves colours.

#include <cstdint>
#include <string>
#include <vector>

#include "damaged/damaged_fixture.h"
#include "store/colour_scheme.h"

namespace lodewise::testing {
namespace {

std::string withEntry(int entry, std::int16_t value) {
  ColourScheme scheme = soakColours();
  scheme.entry(entry) = value;
  return encodedScheme(scheme);
}

struct ColourFileCase {
  const char* name;
  std::string bytes;
  bool present = true;
};

void PrintTo(const ColourFileCase& c, std::ostream* out) { *out << c.name; }

std::vector<ColourFileCase> colourFileCases() {
  const std::string whole = encodedScheme(soakColours());
  std::string garbage;
  for (int i = 0; i < 80; ++i) garbage += static_cast<char>(i * 37 + 11);
  return {
      {"Missing", "", false},
      {"Empty", ""},
      {"OneByte", whole.substr(0, 1)},
      {"ThreeBytes", whole.substr(0, 3)},
      {"FourBytes", whole.substr(0, 4)},
      {"NineBytes", whole.substr(0, 9)},
      {"NineteenBytes", whole.substr(0, 19)},
      {"Whole", whole},
      {"TwentyOneBytes", whole + "\x07"},
      {"HundredBytes", whole + garbage},
      {"ForegroundMinusOne", withEntry(1, -1)},
      {"ForegroundSixteen", withEntry(1, 16)},
      {"BackgroundEight", withEntry(0, 8)},
      {"OptionBar32767", withEntry(4, 32767)},
      {"AnswerBackgroundMinus32768", withEntry(9, -32768)},
      {"AllBytesFF", std::string(20, '\xff')},
  };
}

// What the screens are drawn in: each entry the file holds and in its
// range, the default colour for the others. An entry cut short by the end
// of the file has its low byte, the high byte taken as 0.
ColourScheme schemeShownFor(const std::string& bytes) {
  ColourScheme shown = defaultColourScheme();
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    const auto at = static_cast<std::size_t>(2 * i);
    if (bytes.size() <= at) continue;
    const std::uint8_t high = bytes.size() > at + 1 ? static_cast<std::uint8_t>(bytes[at + 1]) : 0;
    const auto value = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[at]) | high << 8);
    if (value >= 0 && value <= ColourScheme::highestColour(i)) shown.entry(i) = value;
  }
  return shown;
}

class ColourFileDamage : public DamagedInputTest, public ::testing::WithParamInterface<ColourFileCase> {
 protected:
  void SetUp() override {
    if (GetParam().present) folder.writeFile("config.dat", GetParam().bytes);
    shown = schemeShownFor(GetParam().bytes);
  }

  std::pair<int, int> pair(std::int16_t foreground, std::int16_t background) const {
    return {foreground, background};
  }
  void expectMenuColours(const ColourScheme& scheme) {
    EXPECT_EQ(program->harness().coloursAt(9, 40), pair(scheme.foreground, scheme.background)) << program->report();
    EXPECT_EQ(program->harness().coloursAt(12, 31), pair(scheme.selectionBarForeground, scheme.selectionBarBackground))
        << program->report();
  }
  // The config.dat the case leaves when nothing may have written it.
  std::string untouched() const { return GetParam().bytes; }

  ColourScheme shown;
};

TEST_P(ColourFileDamage, ScreensUseTheUsableColoursAndTheFileIsNotWritten) {
  start();
  expectMenuColours(shown);
  keys("2<Enter>");
  EXPECT_EQ(program->harness().coloursAt(1, 1), pair(shown.foreground, shown.background));
  EXPECT_EQ(program->harness().coloursAt(23, 1), pair(shown.optionBarForeground, shown.optionBarBackground));
  EXPECT_EQ(program->harness().coloursAt(2, 69), pair(shown.answerFieldForeground, shown.answerFieldBackground));
  keys("<F10>3<Enter>");
  EXPECT_EQ(program->kind(), ScreenKind::colourOptions);
  EXPECT_EQ(program->harness().coloursAt(22, 20), pair(shown.optionBarForeground, shown.optionBarBackground));
  keys("<F9>");
  expectMenuColours(shown);
  exitProgram();
  EXPECT_EQ(file("config.dat"), untouched());
}

TEST_P(ColourFileDamage, AChangeLeftWithF9PutsTheFileBackByteForByte) {
  start();
  keys("3<Enter>2<Enter>u<Enter>");
  EXPECT_EQ(program->harness().coloursAt(1, 1), pair(shown.foreground, 1)) << "drawn again on blue";
  keys("<F9>");
  expectMenuColours(shown);
  EXPECT_EQ(file("config.dat"), untouched());
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  EXPECT_FALSE(folder.exists("count.dat"));
}

// The colours saved are the ones the screens showed, with the change; what
// the file held beyond its record stays.
TEST_P(ColourFileDamage, AChangeSavedWithF10StoresTheColoursShown) {
  start();
  keys("3<Enter>2<Enter>u<Enter><F10>");
  ColourScheme saved = shown;
  saved.background = 1;
  expectMenuColours(saved);
  const std::string after = folder.readFile("config.dat");
  ASSERT_GE(after.size(), 20u);
  EXPECT_EQ(after.substr(0, 20), encodedScheme(saved));
  if (untouched().size() > 20) {
    EXPECT_EQ(after.substr(20), untouched().substr(20));
  }
  EXPECT_EQ(schemeShownFor(after), saved) << "a fresh start shows the colours saved";
}

TEST_P(ColourFileDamage, F10WithoutAChangeStoresTheColoursShown) {
  start();
  keys("3<Enter><F10>");
  const std::string after = folder.readFile("config.dat");
  EXPECT_EQ(schemeShownFor(after), shown);
  if (after != untouched())
    observe(std::string(GetParam().name) + ": F10 with no change rewrote config.dat (" +
            std::to_string(untouched().size()) + " bytes \"" + printable(untouched()) + "\" became \"" +
            printable(after) + "\")");
}

INSTANTIATE_TEST_SUITE_P(Files, ColourFileDamage, ::testing::ValuesIn(colourFileCases()),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace lodewise::testing
