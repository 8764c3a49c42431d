// Files that cannot be written while the colour options screen is open (a
// full disk, a write-protected folder): config.dat is never lost, the error
// is named on row 2, and the screen goes on working.

#include <string>

#include "tui/colour_options/config_fixture.h"

namespace lodewise::testing {
namespace {

constexpr int kDiskFull = 61;
constexpr int kPermissionDenied = 70;

class ColourFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { folder.writeFile("config.dat", start); }

  std::string configBytes() const { return folder.readFile("config.dat"); }
  std::string problemLine() { return program.textAt(2, 3, 76); }
  static std::string problem(std::string_view text) {
    std::string line{text};
    line.resize(76, ' ');
    return line;
  }

  const ColourScheme scheme = distinctScheme();
  const std::string start = encodeScheme(scheme);
  TempFolder folder;
  FakePrinter printer;
  FaultyProgram program{folder.path(), printer};
};

TEST_F(ColourFilesTest, AChangeThatCannotBeSavedLeavesConfigAsItWas) {
  program.press("3<Enter>");
  program.files().failNth(FileOp::writeAt, 1, kDiskFull, "config.dat");
  program.press("2<Enter>w<Enter>");
  EXPECT_EQ(problemLine(), problem("The color could not be saved: config.dat: Disk full. Press any key"));
  EXPECT_TRUE(inColours(program, 2, 3, 54, optionBarPair(scheme)));
  EXPECT_EQ(program.terminal().beeps, 1);
  EXPECT_EQ(configBytes(), start);

  program.press("<Down>");
  EXPECT_EQ(program.textAt(2, 2, 77), std::string(77, ' '));
  EXPECT_EQ(selectedOption(program, scheme), '2') << "the key only wiped the message";
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(scheme)) << "the screen keeps the stored colours";

  program.press("<Enter>w<Enter>");
  EXPECT_EQ(configBytes(), encodeScheme(with(scheme, &ColourScheme::background, 6)));
  EXPECT_EQ(program.coloursAt(1, 1), ColourPair(scheme.foreground, 6));
}

TEST_F(ColourFilesTest, WithoutABackupF9PutsTheStartBackFromMemory) {
  program.files().failEvery(FileOp::rename, kDiskFull, "CONFIG.BAK");
  program.press("3<Enter>");
  EXPECT_EQ(problemLine(), problem("CONFIG.BAK could not be made: Disk full. Press any key"));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  program.press(" 2<Enter>w<Enter>1<Enter>ll<Enter>");
  EXPECT_NE(configBytes(), start);
  program.press("<F9>");
  expectMainMenuIn(program, scheme);
  EXPECT_EQ(configBytes(), start);
  EXPECT_FALSE(folder.exists("count.dat"));
}

// CONFIG.BAK cannot be read back: the program changes only the record, so
// the record and the length the visit found are put back in place; a short
// file is cut back.
TEST_F(ColourFilesTest, WhenTheBackupCannotBeReadF9PutsBackTheStartRecord) {
  const std::string fourBytes("\x02\x00\x0e\x00", 4);
  folder.writeFile("config.dat", fourBytes);
  program.press("3<Enter>2<Enter>w<Enter>0<Enter>r<Enter>");
  EXPECT_EQ(configBytes().size(), 20u);
  program.files().failEvery(FileOp::open, kPermissionDenied, "CONFIG.BAK");
  program.press("<F9>");
  EXPECT_GT(program.files().faultsRaised(), 0);
  ColourScheme startScheme = defaultColourScheme();
  startScheme.background = 2;
  startScheme.foreground = 14;
  expectMainMenuIn(program, startScheme);
  EXPECT_EQ(configBytes(), fourBytes);
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  EXPECT_FALSE(folder.exists("count.dat"));
}

// F9 always leaves the screen: when config.dat cannot be put back, it says
// so on the way out, and config.dat keeps every change accepted.
TEST_F(ColourFilesTest, WhenConfigCannotBePutBackF9SaysSoAndLeavesWithTheChanges) {
  program.press("3<Enter>2<Enter>w<Enter>");
  const ColourScheme changed = with(scheme, &ColourScheme::background, 6);
  program.files().failEvery(FileOp::writeAt, kPermissionDenied, "config.dat");

  program.press("<F9>");
  EXPECT_EQ(problemLine(), problem("config.dat could not be put back: Permission denied. Press any key"));
  EXPECT_EQ(configBytes(), encodeScheme(changed)) << "a whole record, the colours chosen so far";
  program.press(" ");
  expectMainMenuIn(program, changed);
  EXPECT_EQ(configBytes(), encodeScheme(changed));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
  EXPECT_FALSE(folder.exists("count.dat"));
}

// Nothing changed in the visit: F9 writes nothing, so it leaves at once
// even where nothing may be written.
TEST_F(ColourFilesTest, F9WithoutChangesWritesNothing) {
  program.press("3<Enter>");
  program.files().failEvery(FileOp::writeAt, kPermissionDenied);
  program.files().failEvery(FileOp::truncate, kPermissionDenied);
  program.press("<F9>");
  expectMainMenuIn(program, scheme);
  EXPECT_EQ(program.files().faultsRaised(), 0);
  EXPECT_EQ(configBytes(), start);
}

TEST_F(ColourFilesTest, ACountFileThatCannotBeWrittenDoesNotLiftTheLimit) {
  // A stale count.dat that can no longer be replaced must not count either
  // (one left by an earlier run is removed at the start: this one comes later).
  program.start();
  folder.writeFile("count.dat", "3\r\n");
  program.files().failEvery(FileOp::rename, kDiskFull, "count.dat");
  program.press("3<Enter>");
  EXPECT_EQ(problemLine(), problem("count.dat could not be written: Disk full. Press any key"));
  program.press(" <Enter>");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt) << "no second message";
  program.press("q<Enter> ");
  for (int i = 0; i < 4; ++i) program.press("1<Enter>w<Enter>1<Enter>q<Enter> ");
  program.press("1<Enter>u<Enter>");
  EXPECT_EQ(configBytes(), encodeScheme(with(scheme, &ColourScheme::foreground, 1))) << "the tenth prompt";
  program.press("<Enter>");
  EXPECT_EQ(program.textAt(2, 2, 77), kLimitMessage);
  EXPECT_EQ(folder.readFile("count.dat"), "3\r\n");
  program.press("<F10>");
  EXPECT_TRUE(showsMainMenu(program));
  EXPECT_FALSE(folder.exists("count.dat")) << "it can still be removed";
}

TEST_F(ColourFilesTest, ACountFileThatFailsAtAnEnterIsReportedOnceAndTheCountGoesOn) {
  program.press("3<Enter>1<Enter>q<Enter> ");
  EXPECT_EQ(folder.readFile("count.dat"), "2\r\n");
  program.files().failEvery(FileOp::rename, kDiskFull, "count.dat");
  program.press("<Enter>");
  EXPECT_EQ(problemLine(), problem("count.dat could not be written: Disk full. Press any key"));
  program.press(" ");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt) << "the prompt follows the message";
  program.press("w<Enter><Enter>");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt) << "reported once a visit";
  program.press("q<Enter> ");
  for (int i = 0; i < 3; ++i) program.press("1<Enter>w<Enter>1<Enter>q<Enter> ");
  program.press("1<Enter>w<Enter>");  // the tenth
  EXPECT_NE(program.textAt(2, 2, 77), kLimitMessage);
  program.press("<Enter>");
  EXPECT_EQ(program.textAt(2, 2, 77), kLimitMessage) << "ten prompts, counted on without the file";
  EXPECT_EQ(folder.readFile("count.dat"), "2\r\n");
}

TEST_F(ColourFilesTest, WhenTheMainMenuCouldNotResetTheCountTheScreenDoes) {
  folder.writeFile("count.dat", "11\r\n");
  program.files().failNth(FileOp::rename, 1, kDiskFull, "count.dat");
  program.press("3<Enter>");
  EXPECT_EQ(program.files().faultsRaised(), 1);
  EXPECT_EQ(program.textAt(2, 2, 77), std::string(77, ' ')) << "no message";
  EXPECT_EQ(folder.readFile("count.dat"), "1\r\n");
  program.press("<Enter>");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt);
}

}  // namespace
}  // namespace lodewise::testing
