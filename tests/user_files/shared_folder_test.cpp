// A data folder that others may write (a sticky one like /tmp, one open to
// everyone, a group's): what another user puts beside the data does nothing
// that user could not do to the data itself. Their journal is not rolled into
// the trucks or the colours, their marks are not the owner's, their links do
// not lead the program into the owner's own files. Each is told of, named
// with its owner, and left as it is; the commands that only read say so too.
// A journal of a member of the group that may write the file is still
// rolled back.
//
// Files of two users need root to make, so the suite runs as root (as
// scripts/test.sh does): the program runs as nobody, and daemon is the other
// user who puts files beside the data.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "cli/run_lodewise.h"
#include "harness/as_unprivileged_user.h"
#include "store/journal.h"
#include "store/posix_file_system.h"
#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

const std::string kFiveTrucks = truckFileOf({"A1", "B2", "C3", "D4", "E5"});

// Stands for the process dying while it saves: nothing is rolled back.
struct Crash {};

// Leaves a journal in the program's own layout beside the file as it is now
// (its inode), saying that before the save it held `before`; the file is
// then given the content `now`, in place.
void leaveJournal(const TempFolder& folder, std::string_view name, const std::string& before, const std::string& now) {
  folder.writeFile(name, before);
  {
    PosixFileSystem files(folder.path());
    const auto data = files.open(name, OpenMode::readWriteCreate);
    const std::string bytes(std::max<std::size_t>(before.size(), 1), 'x');
    FileChange change = overwriteWith(0, bytes, before.size());
    change.onceJournalled = [] { throw Crash{}; };
    EXPECT_THROW(changeUnderJournal(files, *data, name, change), Crash);
  }
  folder.writeFile(name, now);
}

void give(const std::string& path, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// Rows from..to of the screen, each without its blanks at both ends, joined by blanks.
std::string rowsText(const ProgramHarness& program, int from, int to, int column = 1, int length = 80) {
  std::string text;
  for (int r = from; r <= to; ++r) {
    std::string row = program.textAt(r, column, length);
    row.erase(0, row.find_first_not_of(' '));
    row.erase(row.find_last_not_of(' ') + 1);
    if (row.empty()) continue;
    if (!text.empty()) text += ' ';
    text += row;
  }
  return text;
}

// A message shown a piece at a time on one row, each piece ending in
// `keyWords` until a key: the pieces read together, the keys pressed.
std::string pagedMessage(ProgramHarness& program, int row, int column, int length, std::string_view keyWords) {
  std::string message;
  for (int page = 0; page < 6; ++page) {
    // What follows the words for the key is the screen's own (a frame line).
    std::string text = rowsText(program, row, row, column, length);
    const auto end = text.find(keyWords);
    if (end == std::string::npos) break;
    text.resize(end);
    if (!message.empty()) message += ' ';
    message += text;
    program.press(" ");
  }
  return message;
}

std::string whatItSays(const std::string& file, const SystemUser& user, const std::string& dataFile) {
  return file + ": belongs to the user " + user.name + ", who cannot write " + dataFile +
         ": it was not used; remove it or ask its owner";
}

struct SharedFolder {
  const char* name;
  mode_t mode;
  // A group's folder belongs to the user, in the other user's group; the
  // others belong to root.
  bool ofAGroup;
};

void PrintTo(const SharedFolder& shared, std::ostream* out) { *out << shared.name; }

const SharedFolder kSharedFolders[] = {
    {"sticky, as tmp", 01777, false},
    {"open to everyone", 0777, false},
    {"of a group", 02770, true},
};

class SharedFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!runningAsRoot()) GTEST_SKIP() << "files of two users need root to make: run the suite as root";
  }

  // The folder shared so, with the user's trucks and colours in it, which
  // the other user may not write.
  void share(const SharedFolder& shared) {
    dataGroup = shared.ofAGroup ? other.gid : user.gid;
    folder.writeFile("trucknum.dat", kFiveTrucks);
    folder.writeFile("config.dat", defaultColours());
    giveTheData();
    if (shared.ofAGroup) {
      give(folder.path(), user.uid, other.gid, shared.mode);
    } else {
      give(folder.path(), 0, 0, shared.mode);
    }
  }
  void giveTheData() {
    for (const char* name : {"trucknum.dat", "config.dat"}) give(folder.pathOf(name), user.uid, dataGroup, 0644);
  }
  // A file the other user put there.
  void planted(std::string_view name) { give(folder.pathOf(name), other.uid, other.gid, 0644); }
  void plantFile(std::string_view name, std::string_view bytes) {
    folder.writeFile(name, bytes);
    planted(name);
  }

  ProcessResult runAsTheUser(const std::vector<std::string>& arguments) {
    ProcessResult result;
    const std::string path = folder.path() + "/ran";
    asUser(user, {}, [&] {
      const ProcessResult ran = runLodewise(arguments);
      // Back to the parent through a file: the child's memory is its own.
      std::ofstream(path, std::ios::binary) << ran.status << '\n' << ran.out.size() << '\n' << ran.out << ran.err;
    });
    std::ifstream in(path, std::ios::binary);
    std::size_t outSize = 0;
    in >> result.status >> outSize;
    in.ignore(1);
    result.out.resize(outSize);
    in.read(result.out.data(), static_cast<std::streamsize>(outSize));
    result.err.assign(std::istreambuf_iterator<char>(in), {});
    ::unlink(path.c_str());
    return result;
  }

  SystemUser user = systemUser("nobody");
  SystemUser other = systemUser("daemon");
  gid_t dataGroup = 0;
  TempFolder folder;
};

struct PlantedJournal {
  const char* name;
  std::string before;  // what the journal says the file held
};

void PrintTo(const PlantedJournal& planted, std::ostream* out) { *out << planted.name; }

const PlantedJournal kPlantedJournals[] = {
    {"empty before", ""},
    {"another truck before", truckFileOf({"OTHER"})},
};

class PlantedTruckJournal : public SharedFolderTest,
                            public ::testing::WithParamInterface<std::tuple<SharedFolder, PlantedJournal>> {};

TEST_P(PlantedTruckJournal, IsToldAndNeverRolledIntoTheTrucks) {
  const auto& [shared, journal] = GetParam();
  share(shared);
  leaveJournal(folder, "trucknum.dat", journal.before, kFiveTrucks);
  giveTheData();
  planted("trucknum.dat-journal");
  const std::string plantedBytes = folder.readFile("trucknum.dat-journal");
  const std::string told = whatItSays("trucknum.dat-journal", other, "trucknum.dat");

  asUser(user, {}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(rowsText(program, 2, 4), told + " (press any key)");
    program.press(" ");
    EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
    EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);
    // A save would need the journal's name: it is refused with the same words.
    program.press("2<Enter>B2<Enter><F6>P<Enter>2<Enter><F10>");
    EXPECT_EQ(pagedMessage(program, 4, 7, 73, " (press any key)"), "Save failed: " + told);
    program.press("<F9>1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1")) + "<F10>");
    EXPECT_EQ(pagedMessage(program, 4, 7, 73, " (press any key)"), "Save failed: " + told);
    program.press("<F9>5<Enter>");
    EXPECT_TRUE(program.ended());
  });
  EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);

  // The commands that read say so, and read the file as it is.
  const ProcessResult fleet = runAsTheUser({"-C", folder.path(), "fleet", "--format", "csv"});
  EXPECT_EQ(fleet.status, 0) << fleet.err;
  EXPECT_EQ(fleet.err, "lodewise: " + told + "\n");
  for (const char* number : {"A1", "B2", "C3", "D4", "E5"})
    EXPECT_NE(fleet.out.find(std::string("truck,") + number + ","), std::string::npos) << number << "\n" << fleet.out;
  EXPECT_EQ(fleet.out.find("OTHER"), std::string::npos);

  // An import adds nothing and says why.
  {
    TempFolder source;
    source.writeFile("trucknum.dat", truckFileOf({"NEW1"}));
    const ProcessResult exported = runLodewise({"-C", source.path(), "export"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string csv = folder.path() + "/../" + std::filesystem::path(folder.path()).filename().string() + ".csv";
    std::ofstream(csv, std::ios::binary) << exported.out;
    const ProcessResult imported = runAsTheUser({"-C", folder.path(), "import", csv});
    ::unlink(csv.c_str());
    EXPECT_NE(imported.status, 0);
    EXPECT_NE(imported.err.find(told), std::string::npos) << imported.err;
    EXPECT_EQ(imported.out.find("added"), std::string::npos) << imported.out;
  }
  EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);
  EXPECT_EQ(folder.readFile("trucknum.dat-journal"), plantedBytes) << "it is left as it was";
  EXPECT_EQ(factsOf(folder.pathOf("trucknum.dat-journal")).owner, other.uid);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<SharedFolder, PlantedJournal>>& each) {
  std::string name = std::string(std::get<0>(each.param).name) + " " + std::get<1>(each.param).name;
  std::replace_if(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Folders, PlantedTruckJournal,
                         ::testing::Combine(::testing::ValuesIn(kSharedFolders), ::testing::ValuesIn(kPlantedJournals)),
                         caseName);

// A planted journal of config.dat would make every screen red on red.
TEST_F(SharedFolderTest, APlantedColourJournalChangesNoColour) {
  share(kSharedFolders[0]);
  ColourScheme red;
  for (int i = 0; i < ColourScheme::kEntries; ++i) red.entry(i) = 4;
  leaveJournal(folder, "config.dat", schemeBytes(red), defaultColours());
  giveTheData();
  planted("config.dat-journal");
  const std::string told = whatItSays("config.dat-journal", other, "config.dat");
  asUser(user, {}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(rowsText(program, 2, 4), told + " (press any key)");
    program.press(" ");
    const ColourScheme defaults = defaultColourScheme();
    EXPECT_EQ(program.coloursAt(6, 19), (std::pair<int, int>{defaults.foreground, defaults.background}));
    program.press("3<Enter>2<Enter>w<Enter>");
    EXPECT_EQ(pagedMessage(program, 2, 3, 76, ". Press any key"), "The color could not be saved: " + told);
    program.press("<F10>");
    EXPECT_EQ(pagedMessage(program, 2, 3, 76, ". Press any key"), "config.dat could not be saved: " + told);
    EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU");
  });
  EXPECT_EQ(folder.readFile("config.dat"), defaultColours());
  EXPECT_TRUE(folder.exists("config.dat-journal"));
}

// What a purge cut short leaves (del.bak, trucknum.bak), put there by
// another user: not the user's marks, not renamed, not removed.
class PlantedPurgeFiles : public SharedFolderTest, public ::testing::WithParamInterface<SharedFolder> {};

TEST_P(PlantedPurgeFiles, AreNotTheUsersMarks) {
  share(GetParam());
  const std::string allFive = "1\r\n2\r\n3\r\n4\r\n5\r\n";
  plantFile("del.bak", allFive);
  plantFile("trucknum.bak", truckFileOf({"OTHER"}));
  asUser(user, {}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(rowsText(program, 2, 4), whatItSays("trucknum.bak", other, "trucknum.dat") + " (press any key)");
    program.press(" ");
    EXPECT_EQ(rowsText(program, 2, 4), whatItSays("del.bak", other, "trucknum.dat") + " (press any key)");
    program.press(" ");
    EXPECT_FALSE(folder.exists("del.dat"));
    // Nothing is marked: the exit asks nothing.
    program.press("5<Enter>");
    EXPECT_TRUE(program.ended());
  });
  EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);
  EXPECT_EQ(folder.readFile("del.bak"), allFive);
  EXPECT_EQ(folder.readFile("trucknum.bak"), truckFileOf({"OTHER"}));
  EXPECT_FALSE(folder.exists("del.dat"));
  const ProcessResult fleet = runAsTheUser({"-C", folder.path(), "fleet", "--format", "csv"});
  EXPECT_EQ(fleet.status, 0) << fleet.err;
  EXPECT_EQ(fleet.out.find(",true,"), std::string::npos) << fleet.out;
}

// A del.dat of another user's: no truck is marked by it, none can be added
// to it, and the exit leaves it as it is, saying so.
TEST_P(PlantedPurgeFiles, APlantedListOfMarksMarksNothing) {
  share(GetParam());
  const std::string allFive = "1\r\n2\r\n3\r\n4\r\n5\r\n";
  plantFile("del.dat", allFive);
  const std::string told = whatItSays("del.dat", other, "trucknum.dat");
  asUser(user, {}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(rowsText(program, 2, 4), told + " (press any key)");
    program.press(" 4<Enter>B2<Enter>");
    EXPECT_EQ(rowsText(program, 6, 8, 7, 73), "Truck B2 NOT marked: " + told);
    program.press("<F10>5<Enter>");
    EXPECT_EQ(pagedMessage(program, 3, 1, 80, " (press any key)"), told);
    EXPECT_TRUE(program.ended());
  });
  EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);
  EXPECT_EQ(folder.readFile("del.dat"), allFive);
  const ProcessResult fleet = runAsTheUser({"-C", folder.path(), "fleet", "--format", "csv"});
  EXPECT_EQ(fleet.status, 0) << fleet.err;
  EXPECT_EQ(fleet.err, "lodewise: " + told + "\n");
  EXPECT_EQ(fleet.out.find(",true,"), std::string::npos) << fleet.out;
}

INSTANTIATE_TEST_SUITE_P(Folders, PlantedPurgeFiles, ::testing::Values(kSharedFolders[0], kSharedFolders[1]),
                         testNameOf<SharedFolder>);

// Links made by the other user before the user first starts there, into
// the user's own files: not followed; the start is refused, naming the link
// and its owner, and the files they lead to are as they were.
TEST_F(SharedFolderTest, PlantedLinksIntoTheUsersFilesAreNotFollowed) {
  TempFolder home;
  give(home.path(), user.uid, user.gid, 0700);
  const std::string bashrc = "export PATH=/usr/bin:/bin\n";
  const std::string profile = "umask 022\n";
  home.writeFile(".bashrc", bashrc);
  home.writeFile(".profile", profile);
  for (const char* name : {".bashrc", ".profile"}) give(home.pathOf(name), user.uid, user.gid, 0644);
  give(folder.path(), 0, 0, 01777);
  asUser(other, {}, [&] {
    ASSERT_EQ(::symlink(home.pathOf(".bashrc").c_str(), folder.pathOf("trucknum.dat").c_str()), 0);
    ASSERT_EQ(::symlink(home.pathOf(".profile").c_str(), folder.pathOf("config.dat").c_str()), 0);
  });
  const std::string told = "trucknum.dat: is a link of the user " + other.name + ", who cannot write " +
                           home.pathOf(".bashrc") + ": it was not followed; remove it or ask its owner";
  asUser(user, {}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(program.row(2).substr(0, 39), "Permission denied in module LODEWISE at");
    program.press(" ");
    ASSERT_TRUE(program.ended());
    EXPECT_EQ(program.outcome().exitStatus, 1);
    EXPECT_NE(program.outcome().fatalReport.find(told), std::string::npos) << program.outcome().fatalReport;
  });
  const ProcessResult fleet = runAsTheUser({"-C", folder.path(), "fleet"});
  EXPECT_EQ(fleet.status, 1);
  EXPECT_NE(fleet.err.find(told), std::string::npos) << fleet.err;
  EXPECT_EQ(home.readFile(".bashrc"), bashrc);
  EXPECT_EQ(home.readFile(".profile"), profile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), {}), 2) << "no file was made there";
}

// A link gives no one more than they had: one to a truck file its owner may
// write (the other user's own) is followed as before.
TEST_F(SharedFolderTest, ALinkToAFileItsOwnerMayWriteIsFollowed) {
  TempFolder theirs;
  give(theirs.path(), other.uid, other.gid, 0755);
  theirs.writeFile("trucks.dat", truckFileOf({"THEIRS"}));
  give(theirs.pathOf("trucks.dat"), other.uid, other.gid, 0644);
  give(folder.path(), 0, 0, 01777);
  asUser(other, {}, [&] {
    ASSERT_EQ(::symlink(theirs.pathOf("trucks.dat").c_str(), folder.pathOf("trucknum.dat").c_str()), 0);
  });
  const ProcessResult fleet = runAsTheUser({"-C", folder.path(), "fleet", "--format", "csv"});
  EXPECT_EQ(fleet.status, 0) << fleet.err;
  EXPECT_NE(fleet.out.find("truck,THEIRS,"), std::string::npos) << fleet.out;
}

// A group that shares a truck file: a journal that a member's crashed save
// left is rolled back by the next member who starts.
TEST_F(SharedFolderTest, AGroupMembersJournalIsStillRolledBack) {
  share(kSharedFolders[2]);
  leaveJournal(folder, "trucknum.dat", kFiveTrucks, kFiveTrucks.substr(0, 2 * TruckRecord::kSize) + "torn");
  for (const char* name : {"trucknum.dat", "config.dat"}) give(folder.pathOf(name), user.uid, other.gid, 0664);
  give(folder.pathOf("trucknum.dat-journal"), other.uid, other.gid, 0660);
  asUser(user, {other.gid}, [&] {
    FakePrinter printer;
    ProgramHarness program(folder.path(), printer);
    program.press("");
    EXPECT_EQ(program.textAt(9, 36, 9), "MAIN MENU") << "nothing to tell";
    EXPECT_EQ(folder.readFile("trucknum.dat"), kFiveTrucks);
    EXPECT_FALSE(folder.exists("trucknum.dat-journal"));
  });
}

}  // namespace
}  // namespace lodewise::testing
