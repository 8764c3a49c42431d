/*
 * These tests pin how ten colours pass between a ColourScheme and the 20 bytes of config.dat, two
 * bytes per entry, low byte first. Most cases put bytes in the folder, let a ColourFile read them
 * and compare the result with a scheme built by hand. An entry that is absent or out of range is
 * replaced on its own by the default, and its neighbours keep what the file says. The write cases
 * look at the stored bytes, at a read that follows, and at what is left when a write fails or is
 * refused.
 */
#include "store/colour_scheme.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "data_fixture.h"
#include "harness/as_unprivileged_user.h"

namespace lodewise::testing {
namespace {

// Ten entries in file order as the 20 bytes of config.dat.
std::string colourBytes(std::initializer_list<int> entries) {
  std::string bytes;
  for (const int value : entries) {
    // Going through the unsigned type wraps negative values modulo 65536 before the shift, so -1
    // becomes 0xFFFF and is stored as FF FF, while 256 becomes 00 01.
    const auto bits = static_cast<std::uint16_t>(value);
    bytes += static_cast<char>(bits & 0xFF);
    bytes += static_cast<char>(bits >> 8);
  }
  return bytes;
}

// The scheme used for what the file does not say, written out.
ColourScheme classicScheme() {
  ColourScheme s;
  s.background = 1;
  s.foreground = 7;
  s.selectionBarForeground = 0;
  s.selectionBarBackground = 3;
  s.optionBarForeground = 0;
  s.optionBarBackground = 7;
  s.letterHighlightForeground = 14;
  s.letterHighlightBackground = 1;
  s.answerFieldForeground = 15;
  s.answerFieldBackground = 0;
  return s;
}

class ColourFileTest : public DataFolderTest {
 protected:
  // Each call replaces config.dat and opens a new ColourFile on it, so no state of an earlier
  // reader can reach the result.
  ColourScheme readFrom(std::string_view bytes) {
    folder.writeFile("config.dat", bytes);
    ColourFile file(files);
    ColourScheme scheme;
    file.readColourScheme(scheme);
    return scheme;
  }
};

TEST(ColourSchemeEntries, FileOrderAndKinds) {
  ColourScheme scheme;
  // Ten different values make any two swapped entries show up in the named fields.
  for (int i = 0; i < ColourScheme::kEntries; ++i) scheme.entry(i) = static_cast<std::int16_t>(100 + i);
  EXPECT_EQ(scheme.background, 100);
  EXPECT_EQ(scheme.foreground, 101);
  EXPECT_EQ(scheme.selectionBarForeground, 102);
  EXPECT_EQ(scheme.selectionBarBackground, 103);
  EXPECT_EQ(scheme.optionBarForeground, 104);
  EXPECT_EQ(scheme.optionBarBackground, 105);
  EXPECT_EQ(scheme.letterHighlightForeground, 106);
  EXPECT_EQ(scheme.letterHighlightBackground, 107);
  EXPECT_EQ(scheme.answerFieldForeground, 108);
  EXPECT_EQ(scheme.answerFieldBackground, 109);
  // The file does not keep one order for its pairs: entry 0 is a background followed by its
  // foreground, but from entry 2 on the foreground comes first. Backgrounds are therefore entry 0
  // and the odd entries from 3 up, and their limit is 7 instead of 15.
  const bool background[] = {true, false, false, true, false, true, false, true, false, true};
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    EXPECT_EQ(ColourScheme::isBackgroundEntry(i), background[i]) << "entry " << i;
    EXPECT_EQ(ColourScheme::highestColour(i), background[i] ? 7 : 15) << "entry " << i;
  }
  // Valid indexes end at 9, so 10 is the first that must raise.
  EXPECT_EQ(errorRaisedBy([&] { scheme.entry(10); }), err::subscriptOutOfRange);
}

// The other tests take their fallback values from classicScheme(), so this equality is what ties
// them to the real default.
TEST(ColourSchemeDefault, IsTheClassicScheme) { EXPECT_EQ(defaultColourScheme(), classicScheme()); }

TEST_F(ColourFileTest, MissingFileIsCreatedEmptyAndReadsAsTheDefault) {
  ColourFile file(files);
  ASSERT_TRUE(folder.exists("config.dat"));
  EXPECT_EQ(folder.readFile("config.dat"), "");
  ColourScheme scheme;
  // A value planted in the caller's scheme shows that a read of an empty file overwrites it with
  // the default and does not just leave it alone.
  scheme.foreground = 99;
  file.readColourScheme(scheme);
  EXPECT_EQ(scheme, classicScheme());
}

TEST_F(ColourFileTest, EntriesTheFileDoesNotHoldComeFromTheDefault) {
  ColourScheme fromFour = classicScheme();
  // Four bytes hold entries 0 and 1, and the other eight must come from the default.
  fromFour.background = 2;
  fromFour.foreground = 14;
  EXPECT_EQ(readFrom(colourBytes({2, 14})), fromFour);

  // A file of odd length: the last entry has its low byte only, the high
  // byte missing reads as 0.
  ColourScheme fromThree = classicScheme();
  fromThree.background = 2;
  fromThree.foreground = 14;
  // The three bytes are 02 00 0E, so the foreground is still 14.
  EXPECT_EQ(readFrom(colourBytes({2, 14}).substr(0, 3)), fromThree);
  // Cutting the 20th byte removes only the zero high byte of the last entry, so that entry still
  // reads as 2 and not as its default 0.
  const auto entries = {6, 5, 5, 6, 5, 6, 5, 6, 5, 2};
  ColourScheme fromNineteen;
  int i = 0;
  for (const int entry : entries) fromNineteen.entry(i++) = static_cast<std::int16_t>(entry);
  EXPECT_EQ(readFrom(colourBytes(entries).substr(0, 19)), fromNineteen);
  // A low byte out of range is refused like any other entry.
  ColourScheme fromTwo = classicScheme();
  fromTwo.background = 2;
  // The lone byte is 16, one above the foreground limit, so the foreground falls back to 7 while
  // background 2 stays.
  EXPECT_EQ(readFrom(colourBytes({2}) + "\x10"), fromTwo);

  EXPECT_EQ(readFrom(""), classicScheme());
}

TEST_F(ColourFileTest, WholeRecordIsReadAsStored) {
  const std::string bytes = colourBytes({0, 15, 1, 2, 3, 4, 5, 6, 0, 0});  // black on black answers too
  ColourScheme expected;
  expected.background = 0;
  expected.foreground = 15;
  expected.selectionBarForeground = 1;
  expected.selectionBarBackground = 2;
  expected.optionBarForeground = 3;
  expected.optionBarBackground = 4;
  expected.letterHighlightForeground = 5;
  expected.letterHighlightBackground = 6;
  expected.answerFieldForeground = 0;
  expected.answerFieldBackground = 0;
  EXPECT_EQ(readFrom(bytes), expected);
  EXPECT_EQ(readFrom(bytes + "trailing"), expected);  // only record 1 counts
}

TEST_F(ColourFileTest, EntriesOutOfRangeComeFromTheDefault) {
  const struct {
    const char* what;
    int entry;
    int stored;
    bool kept;
  } cases[] = {
      {"background 7", 0, 7, true},       {"background 8", 0, 8, false},
      {"foreground 15", 1, 15, true},     {"foreground 16", 1, 16, false},
      {"negative", 2, -1, false},         {"high byte set", 4, 0x0100, false},
      {"bar background 8", 3, 8, false},  {"answer background 15", 9, 15, false},
      {"answer foreground 9", 8, 9, true}, {"most negative", 6, -32768, false},
  };
  for (const auto& c : cases) {
    // One entry at a time is changed in a record of zeros. For "foreground 16", bytes 2 and 3
    // become 10 00, and the expected scheme has foreground 7 and zero everywhere else.
    std::string bytes(20, '\0');
    bytes.replace(static_cast<std::size_t>(2 * c.entry), 2, colourBytes({c.stored}));
    const ColourScheme scheme = readFrom(bytes);
    ColourScheme expected;  // all zeros, as the file says
    expected.entry(c.entry) = c.kept ? static_cast<std::int16_t>(c.stored) : classicScheme().entry(c.entry);
    EXPECT_EQ(scheme, expected) << c.what;
  }
}

TEST_F(ColourFileTest, WriteGivesExactlyTwentyBytesThatReadBack) {
  ColourScheme scheme;
  // The values stay within each entry's limit, since a read would replace others, and they all
  // differ. Entry 2 gives 15 - 1 = 14 and entry 3 gives 7 - 1 = 6.
  for (int i = 0; i < ColourScheme::kEntries; ++i)
    scheme.entry(i) = static_cast<std::int16_t>(ColourScheme::highestColour(i) - i / 2);
  {
    ColourFile file(files);
    file.writeColourScheme(scheme);
    EXPECT_GE(files.count(FileOp::sync, "config.dat"), 1);
  }
  EXPECT_EQ(folder.readFile("config.dat"), colourBytes({7, 15, 14, 6, 13, 5, 12, 4, 11, 3}));
  EXPECT_EQ(readFrom(folder.readFile("config.dat")), scheme);

  // Over a short file the whole record is written.
  folder.writeFile("config.dat", colourBytes({2, 14}));
  ColourFile file(files);
  file.writeColourScheme(scheme);
  EXPECT_EQ(folder.readFile("config.dat"), colourBytes({7, 15, 14, 6, 13, 5, 12, 4, 11, 3}));
}

TEST_F(ColourFileTest, WriteIsSeenByTheNextReadAtOnce) {
  ColourFile file(files);
  ColourScheme scheme = classicScheme();
  scheme.optionBarBackground = 4;
  file.writeColourScheme(scheme);
  // The same open ColourFile does the reading, so the new colours must be visible without opening
  // the file again.
  ColourScheme read;
  file.readColourScheme(read);
  EXPECT_EQ(read, scheme);
}

TEST_F(ColourFileTest, FailedWriteLeavesTheFileAsItWas) {
  const Fault faults[] = {
      {FileOp::writeAt, 1, err::diskFull, "", 0},
      {FileOp::writeAt, 1, err::diskFull, "", 7},
      {FileOp::sync, 1, err::deviceIoError, "", 0},
  };
  for (const auto& fault : faults) {
    // The starting contents are empty, a short file and a full record. The full record differs
    // from the classic scheme in nine of its ten entries, so a partly replaced file would hardly
    // go unnoticed.
    for (const std::string& before : {std::string{}, colourBytes({2, 14}), colourBytes({0, 1, 2, 3, 4, 5, 6, 7, 0, 1})}) {
      folder.writeFile("config.dat", before);
      ColourFile file(files);
      // The fault is set only after the file has been opened, so it strikes the write and not the
      // constructor.
      files.fail(fault);
      EXPECT_EQ(errorRaisedBy([&] { file.writeColourScheme(classicScheme()); }), fault.errorNumber)
          << fileOpName(fault.op) << " over " << before.size() << " bytes";
      files.clearFaults();
      EXPECT_EQ(folder.readFile("config.dat"), before) << fileOpName(fault.op) << " over " << before.size() << " bytes";
    }
  }
}

TEST_F(ColourFileTest, ClosedFileRaises52) {
  ColourFile file(files);
  file.close();
  ColourScheme scheme;
  EXPECT_EQ(errorRaisedBy([&] { file.readColourScheme(scheme); }), err::badFileNameOrNumber);
  EXPECT_EQ(errorRaisedBy([&] { file.writeColourScheme(scheme); }), err::badFileNameOrNumber);
}

TEST_F(ColourFileTest, WriteProtectedFileStillGivesItsColours) {
  folder.writeFile("config.dat", colourBytes({4, 14}));
  // Only the first open is refused, and the constructor must get past that and still give a
  // readable file.
  files.failNth(FileOp::open, 1, err::permissionDenied);
  ColourFile file(files);
  // With the fault gone, the later refusal to write must come from how the ColourFile was opened.
  files.clearFaults();
  ColourScheme scheme;
  file.readColourScheme(scheme);
  EXPECT_EQ(scheme.background, 4);
  EXPECT_EQ(errorRaisedBy([&] { file.writeColourScheme(classicScheme()); }), err::permissionDenied);
  EXPECT_EQ(folder.readFile("config.dat"), colourBytes({4, 14}));
}

TEST_F(ColourFileTest, RealWriteProtectedFile) {
  folder.writeFile("config.dat", colourBytes({4, 14}));
  ASSERT_EQ(::chmod(folder.pathOf("config.dat").c_str(), 0444), 0);
  // The superuser may write to a file of mode 0444, so the refusal can be seen only under an
  // ordinary user.
  asUnprivilegedUser({&folder}, [&] {
    ColourFile file(posix);
    ColourScheme scheme;
    file.readColourScheme(scheme);
    EXPECT_EQ(scheme.foreground, 14);
    EXPECT_EQ(errorRaisedBy([&] { file.writeColourScheme(classicScheme()); }), err::permissionDenied);
    EXPECT_EQ(folder.readFile("config.dat"), colourBytes({4, 14}));
    // A refused write must not leave a journal beside the file either.
    EXPECT_FALSE(folder.exists("config.dat-journal"));
  });
}

}  // namespace
}  // namespace lodewise::testing
