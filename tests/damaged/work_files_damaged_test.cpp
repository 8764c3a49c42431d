// The work files with any bytes in them: del.dat as the exit reads it,
// count.dat before and during a visit of the colour options screen, and
// CONFIG.BAK and trucknum.bak left behind by a run that was cut off.

#include <set>
#include <string>
#include <vector>

#include "damaged/damaged_fixture.h"

namespace lodewise::testing {
namespace {

constexpr int kTrucks = 5;

struct DeletionListCase {
  const char* name;
  std::string bytes;
  // The exit asks only when the first number of the list is not 0.
  bool asks;
  // The records that Y removes: those a number of the list equals.
  std::set<int> removes;
  // Numbers after the first that name records, lost when no question comes.
  bool dropsMarks = false;
};

void PrintTo(const DeletionListCase& c, std::ostream* out) { *out << c.name; }

std::vector<DeletionListCase> deletionListCases() {
  return {
      {"GarbageBytes", std::string("\xff\xfe\x00zz\x01\r\n", 8), false, {}},
      {"Nuls", std::string(6, '\0'), false, {}},
      {"Zero", "0\r\n", false, {}},
      {"ZeroBeforeAMark", "0\r\n2\r\n", false, {}, true},
      {"GarbageBeforeAMark", "zz\r\n2\r\n", false, {}, true},
      {"MinusOne", "-1\r\n", true, {}},
      {"BeyondTheFile", "99999\r\n", true, {}},
      {"OnePastTheLastRecord", "6\r\n", true, {}},
      {"AFraction", "1.5\r\n", true, {}},
      {"AHugeExponent", "1e30\r\n", true, {}},
      {"HexMinusOne", "&HFFFF\r\n", true, {}},
      {"NoLineEnd", "2", true, {2}},
      {"FourThousandDigits", std::string(4000, '9') + "\r\n", false, {}},
      {"MarksTwiceAndOutOfOrder", "3\r\n3\r\n1\r\n", true, {1, 3}},
      {"BlankLinesFirst", "\r\n\r\n2\r\n", true, {2}},
      {"BlanksAroundTheNumber", " 4 \r\n", true, {4}},
      {"GarbageAfterAMark", "2\r\nxyz\r\n", true, {2}},
      {"LineFeedsOnly", "2\n4\n", true, {2, 4}},
      {"WholeNumbersWrittenOtherwise", "2.0\r\n+3\r\n4E0\r\n", true, {2, 3, 4}},
      {"AFractionNearAWholeNumber", "2.000001\r\n", true, {}},
  };
}

class DeletionListDamage : public DamagedInputTest, public ::testing::WithParamInterface<DeletionListCase> {
 protected:
  void SetUp() override {
    trucks = storedTrucks(kTrucks);
    folder.writeFile("trucknum.dat", trucks);
    folder.writeFile("del.dat", GetParam().bytes);
  }
  std::string trucks;
};

// Y to the question removes exactly the records the list names by a whole
// number, and nothing when no question comes; del.dat is gone either way.
TEST_P(DeletionListDamage, TheExitRemovesOnlyTheRecordsTheListNames) {
  const DeletionListCase& c = GetParam();
  start();
  EXPECT_EQ(lookUp("S3", c.name), LookUp::shown) << "a marked truck is still shown before the exit";
  const bool asked = exitProgram('y');
  EXPECT_EQ(asked, c.asks);
  const std::string expected = asked ? withoutMarked(trucks, c.removes) : trucks;
  EXPECT_EQ(folder.readFile("trucknum.dat"), expected)
      << "left " << truckNumbersOf(folder.readFile("trucknum.dat")).size() << " records";
  EXPECT_FALSE(folder.exists("del.dat"));
  EXPECT_FALSE(folder.exists("trucknum.bak"));
  if (c.dropsMarks) observe(std::string(c.name) + ": no question, so the marks after the first line were dropped");
}

// A mark made in this run goes after whatever the list held, on a line of
// its own, and is purged with the list's own marks.
TEST_P(DeletionListDamage, AMarkMadeNowIsAddedOnItsOwnLine) {
  const DeletionListCase& c = GetParam();
  start();
  keys("4<Enter>S5<Enter><F10>");
  const std::string list = file("del.dat");
  ASSERT_EQ(list.substr(0, c.bytes.size()), c.bytes) << "the list's own bytes are kept";
  const std::string added = list.substr(c.bytes.size());
  EXPECT_TRUE(added == "5\r\n" || added == "\r\n5\r\n") << "added \"" << printable(added) << "\"";
  const bool asked = exitProgram('y');
  std::set<int> marked = c.removes;
  marked.insert(5);
  const std::string expected = asked ? withoutMarked(trucks, marked) : trucks;
  EXPECT_EQ(folder.readFile("trucknum.dat"), expected);
  if (!asked) observe(std::string(c.name) + ": the mark of S5 made in the run was dropped without a question");
  EXPECT_FALSE(folder.exists("del.dat"));
}

INSTANTIATE_TEST_SUITE_P(Lists, DeletionListDamage, ::testing::ValuesIn(deletionListCases()),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(DamagedInputTest, AnsweringNKeepsEveryRecordAndDropsTheMarks) {
  const std::string trucks = storedTrucks(kTrucks);
  folder.writeFile("trucknum.dat", trucks);
  folder.writeFile("del.dat", "2\r\n-1\r\nzz\r\n");
  start();
  EXPECT_TRUE(exitProgram('n'));
  EXPECT_EQ(folder.readFile("trucknum.dat"), trucks);
  EXPECT_FALSE(folder.exists("del.dat"));
}

struct CountCase {
  const char* name;
  std::string bytes;
  bool present = true;
};

void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

std::vector<CountCase> countCases() {
  return {{"Garbage", "\x01zz\xff"}, {"Eleven", "11\r\n"}, {"Huge", "1e30\r\n"}, {"Empty", ""},
          {"Missing", "", false},   {"Negative", "-5\r\n"}, {"NoLineEnd", "10"}};
}

class CountFileDamage : public DamagedInputTest, public ::testing::WithParamInterface<CountCase> {
 protected:
  void writeCount() {
    if (GetParam().present) {
      folder.writeFile("count.dat", GetParam().bytes);
    } else if (folder.exists("count.dat")) {
      std::remove(folder.pathOf("count.dat").c_str());
    }
  }
  bool showsColourPrompt() { return program->shows(2, 7, "Enter the highlighted letter of the color you prefer:"); }
  bool showsLimit() { return program->shows(2, 2, "You have made 11 color changes"); }
};

// Whatever count.dat held before, choosing 3 starts the count at 1.
TEST_P(CountFileDamage, ChoosingColoursStartsTheCountAfresh) {
  writeCount();
  start();
  keys("3<Enter><Enter>");
  EXPECT_TRUE(showsColourPrompt()) << program->report();
  keys("t<Enter><F10>");
  EXPECT_EQ(program->kind(), ScreenKind::mainMenu);
  EXPECT_FALSE(folder.exists("count.dat"));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

// count.dat spoilt while the screen is open: the screen goes on, with the
// prompt or the limit, and F10 still leaves it and tidies up. The count is
// read back from the file at each Enter, so a count that says 11 or more
// brings the limit at once, and one that reads lower gives more prompts.
TEST_P(CountFileDamage, ACountSpoiltDuringTheVisitDoesNotStopTheScreen) {
  start();
  keys("3<Enter>");
  writeCount();
  int prompts = 0;
  while (prompts < 20) {
    keys("<Enter>");
    if (!showsColourPrompt()) break;
    ++prompts;
    keys("t<Enter>");
  }
  if (showsLimit()) {
    EXPECT_FALSE(program->harness().terminal().tones.empty()) << "the limit sounds its tone";
  } else {
    EXPECT_EQ(prompts, 20) << program->report();
  }
  if (GetParam().bytes.rfind("11", 0) == 0 || GetParam().bytes.rfind("1e30", 0) == 0) {
    EXPECT_EQ(prompts, 0) << "count.dat says the limit is reached";
  }
  observe(std::string("count.dat ") + GetParam().name + " during a visit: " + std::to_string(prompts) +
          " more prompts" + (showsLimit() ? " before the limit" : " and no limit yet"));
  keys("<F10>");
  EXPECT_EQ(program->kind(), ScreenKind::mainMenu);
  EXPECT_FALSE(folder.exists("count.dat"));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

INSTANTIATE_TEST_SUITE_P(Counts, CountFileDamage, ::testing::ValuesIn(countCases()),
                         [](const auto& param) { return std::string(param.param.name); });

// A CONFIG.BAK left behind is replaced when the screen is entered, so F9
// puts back the colours of this visit, not the stale ones.
TEST_F(DamagedInputTest, AStaleColourBackupIsNotRestored) {
  const std::string colours = encodedScheme(soakColours());
  folder.writeFile("config.dat", colours);
  folder.writeFile("CONFIG.BAK", "\xff\xff\xff stale");
  start();
  keys("3<Enter>2<Enter>u<Enter><F9>");
  EXPECT_EQ(folder.readFile("config.dat"), colours);
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

// A trucknum.bak left behind is replaced by the purge, never added to.
TEST_F(DamagedInputTest, AStalePurgeWorkFileIsReplaced) {
  const std::string trucks = storedTrucks(kTrucks);
  folder.writeFile("trucknum.dat", trucks);
  folder.writeFile("trucknum.bak", storedTrucks(2) + std::string(300, 'x'));
  start();
  keys("4<Enter>S2<Enter><F10>");
  EXPECT_TRUE(exitProgram('y'));
  EXPECT_EQ(folder.readFile("trucknum.dat"), withoutMarked(trucks, {2}));
  EXPECT_FALSE(folder.exists("trucknum.bak"));
}

}  // namespace
}  // namespace lodewise::testing
