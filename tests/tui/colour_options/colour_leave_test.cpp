// Leaving the colour options screen: F10 keeps the changes, F9 gives back
// config.dat byte for byte as the visit found it, whatever it held, and both
// remove the work files and draw the main menu in the colours then stored.

#include <filesystem>
#include <string>

#include "tui/colour_options/config_fixture.h"

namespace lodewise::testing {
namespace {

// Three accepted changes: background Brown, foreground Yellow, answer field
// background Red.
constexpr const char* kThreeChanges = "2<Enter>w<Enter>1<Enter>ll<Enter>0<Enter>r<Enter>";

ColourScheme afterThreeChanges(ColourScheme scheme) {
  scheme.background = 6;
  scheme.foreground = 14;
  scheme.answerFieldBackground = 4;
  return scheme;
}

// The scheme a config.dat of these bytes gives: what it holds, the default
// for the rest.
ColourScheme schemeOf(std::string_view bytes) {
  ColourScheme scheme = defaultColourScheme();
  if (bytes.size() >= 4) {
    const ColourScheme held = decodeScheme(std::string(bytes.substr(0, 4)) + std::string(16, '\0'));
    scheme.background = held.background;
    scheme.foreground = held.foreground;
  }
  if (bytes.size() >= 20) scheme = decodeScheme(bytes.substr(0, 20));
  return scheme;
}

struct StartCase {
  const char* name;
  std::string bytes;
};

// A 4-byte file holds only the first pair: Green background, Yellow text.
const StartCase kStarts[] = {
    {"a whole record", encodeScheme(distinctScheme())},
    {"four bytes", std::string("\x02\x00\x0e\x00", 4)},
    {"empty", ""},
    {"longer than a record", encodeScheme(distinctScheme()) + "tail"},
};

class LeaveFromTest : public ::testing::TestWithParam<StartCase> {
 protected:
  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};

TEST_P(LeaveFromTest, F9AfterThreeChangesGivesBackTheFileByteForByte) {
  const StartCase& c = GetParam();
  folder.writeFile("config.dat", c.bytes);
  const ColourScheme startScheme = schemeOf(c.bytes);
  program.press("3<Enter>");
  ASSERT_TRUE(showsColourScreen(program));
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(startScheme));
  EXPECT_EQ(folder.readFile("CONFIG.BAK"), c.bytes);

  program.press(kThreeChanges);
  EXPECT_EQ(decodeScheme(folder.readFile("config.dat").substr(0, 20)), afterThreeChanges(startScheme));
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(afterThreeChanges(startScheme)));

  program.press("<F9>");
  expectMainMenuIn(program, startScheme);
  EXPECT_EQ(folder.readFile("config.dat"), c.bytes);
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  EXPECT_FALSE(folder.exists("count.dat"));

  // config.dat is open again: the next screen reads it, the next change lands.
  program.press("3<Enter>");
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(startScheme));
  program.press("2<Enter>y<Enter><F10>");
  expectMainMenuIn(program, with(startScheme, &ColourScheme::background, 3));
  EXPECT_EQ(folder.readFile("config.dat").substr(0, 20),
            encodeScheme(with(startScheme, &ColourScheme::background, 3)));
}

TEST_P(LeaveFromTest, F10KeepsTheChangesAsAWholeRecord) {
  const StartCase& c = GetParam();
  folder.writeFile("config.dat", c.bytes);
  const ColourScheme changed = afterThreeChanges(schemeOf(c.bytes));
  program.press("3<Enter>");
  program.press(kThreeChanges);
  program.press("<F10>");
  expectMainMenuIn(program, changed);
  const std::string bytes = folder.readFile("config.dat");
  EXPECT_EQ(bytes.substr(0, 20), encodeScheme(changed));
  EXPECT_EQ(bytes.size(), std::max<std::size_t>(20, c.bytes.size()));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  EXPECT_FALSE(folder.exists("count.dat"));
}

TEST_P(LeaveFromTest, F9WithoutChangesLeavesTheFileAsItWas) {
  const StartCase& c = GetParam();
  folder.writeFile("config.dat", c.bytes);
  program.press("3<Enter><F9>");
  expectMainMenuIn(program, schemeOf(c.bytes));
  EXPECT_EQ(folder.readFile("config.dat"), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(ConfigFiles, LeaveFromTest, ::testing::ValuesIn(kStarts),
                         [](const ::testing::TestParamInfo<StartCase>& param) {
                           std::string name;
                           for (const char* p = param.param.name; *p != '\0'; ++p)
                             name += *p == ' ' ? '_' : *p;
                           return name;
                         });

std::string padded(std::string_view text, std::size_t width) {
  std::string line{text};
  line.resize(width, ' ');
  return line;
}

class MissingConfigTest : public ::testing::Test {
 protected:
  TempFolder folder;
  FakePrinter printer;
  ProgramHarness program{folder.path(), printer};
};

TEST_F(MissingConfigTest, NoConfigFileBeforeTheRunF9GivesBackTheEmptyFileAndTheDefaults) {
  program.press("3<Enter>");
  EXPECT_EQ(folder.readFile("CONFIG.BAK"), "");
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(defaultColourScheme()));
  program.press(kThreeChanges);
  EXPECT_EQ(folder.readFile("config.dat"), encodeScheme(afterThreeChanges(defaultColourScheme())))
      << "the first change writes a whole record";
  program.press("<F9>");
  expectMainMenuIn(program, defaultColourScheme());
  EXPECT_EQ(folder.readFile("config.dat"), "");
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

// The program holds config.dat for the run: removed under it (by a sync
// tool, say), the screen still shows the colours it held, and a change is
// refused with the file named rather than saved into a file of its own.
TEST_F(MissingConfigTest, RemovedWhileRunningAChangeIsRefusedAndNamed) {
  folder.writeFile("config.dat", encodeScheme(distinctScheme()));
  program.start();
  std::filesystem::remove(folder.pathOf("config.dat"));
  program.press("3<Enter>");
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(distinctScheme()));
  program.press("2<Enter>w<Enter>");
  EXPECT_EQ(program.textAt(2, 3, 76),
            padded("The color could not be saved: config.dat: removed or replaced while open", 76));
  program.press(" <F9>");
  expectMainMenuIn(program, distinctScheme());
  EXPECT_FALSE(folder.exists("config.dat")) << "no file of the program's own in its place";
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

TEST_F(MissingConfigTest, ReplacedDuringTheVisitF10SaysSoAndKeepsTheOtherFile) {
  program.press("3<Enter>2<Enter>w<Enter>");
  folder.writeFile("config.dat.other", "someone else's");
  std::filesystem::rename(folder.pathOf("config.dat.other"), folder.pathOf("config.dat"));
  program.press("<F10>");
  EXPECT_EQ(program.textAt(2, 3, 76),
            padded("config.dat could not be saved: removed or replaced while open. Press any key", 76));
  program.press(" ");
  EXPECT_TRUE(showsMainMenu(program));
  EXPECT_EQ(folder.readFile("config.dat"), "someone else's");
}

}  // namespace
}  // namespace lodewise::testing
