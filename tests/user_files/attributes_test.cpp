// No save changes a data file's mode, owner or group: the business figures
// of a private 0600 file stay private, and a run as root leaves the user's
// files the user's.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include "store/posix_file_system.h"
#include "user_files_fixture.h"

namespace lodewise::testing {
namespace {

class Attributes : public ::testing::TestWithParam<Save> {};

TEST_P(Attributes, EverySaveKeepsModeOwnerAndGroup) {
  const Save& save = GetParam();
  TempFolder run;
  run.writeFile("trucknum.dat", threeTrucks());
  run.writeFile("config.dat", defaultColours());
  if (!save.marks.empty()) run.writeFile("del.dat", save.marks);
  ASSERT_EQ(::chmod(run.pathOf("trucknum.dat").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(run.pathOf("config.dat").c_str(), 0640), 0);
  // Run as root, the files still belong to their user.
  if (runningAsRoot()) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const char* name : {"trucknum.dat", "config.dat"})
      ASSERT_EQ(::chown(run.pathOf(name).c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const FileFacts trucks = factsOf(run.pathOf("trucknum.dat"));
  const FileFacts colours = factsOf(run.pathOf("config.dat"));

  runKeys(run.path(), save.keys);

  for (const auto& [name, before] : {std::pair{"trucknum.dat", trucks}, std::pair{"config.dat", colours}}) {
    const FileFacts after = factsOf(run.pathOf(name));
    EXPECT_EQ(after.mode, before.mode) << name;
    EXPECT_EQ(after.owner, before.owner) << name;
    EXPECT_EQ(after.group, before.group) << name;
  }
}

// Passes every operation on to the folder's files and notes the mode of
// each file the program makes, as the system has it the moment it exists.
class BirthLog : public FileSystem {
 public:
  explicit BirthLog(PosixFileSystem& inner) : inner_(inner) {}
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override {
    auto file = inner_.open(name, mode);
    if (mode == OpenMode::createNew) noteBirth(name);
    return file;
  }
  std::unique_ptr<File> createNew(std::string_view name, std::uint32_t permissions) override {
    auto file = inner_.createNew(name, permissions);
    noteBirth(name);
    return file;
  }
  bool exists(std::string_view name) override { return inner_.exists(name); }
  void remove(std::string_view name) override { inner_.remove(name); }
  void rename(std::string_view from, std::string_view to) override { inner_.rename(from, to); }
  void syncFolder() override { inner_.syncFolder(); }
  void syncFolderOf(std::string_view name) override { inner_.syncFolderOf(name); }
  std::unique_ptr<FolderLock> lockFolder() override { return inner_.lockFolder(); }
  std::string resolve(std::string_view name) override { return inner_.resolve(name); }
  std::optional<FileStatus> statusOf(std::string_view name) override { return inner_.statusOf(name); }
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override {
    return inner_.namesStartingWith(prefix, near);
  }
  std::optional<FileStatus> entryStatusOf(std::string_view name) override { return inner_.entryStatusOf(name); }
  std::optional<FileStatus> folderStatusOf(std::string_view name) override { return inner_.folderStatusOf(name); }
  std::vector<std::string> linkChainOf(std::string_view name) override { return inner_.linkChainOf(name); }
  std::uint32_t processUser() override { return inner_.processUser(); }
  bool userInGroup(std::uint32_t user, std::uint32_t group) override { return inner_.userInGroup(user, group); }
  std::string userName(std::uint32_t user) override { return inner_.userName(user); }

  // Each file made, with its mode when it was born.
  std::vector<std::pair<std::string, mode_t>> births;

 private:
  void noteBirth(std::string_view name) {
    struct stat status {};
    ASSERT_EQ(::lstat(inner_.path(name).c_str(), &status), 0) << name;
    births.emplace_back(std::string{name}, status.st_mode & 07777);
  }
  PosixFileSystem& inner_;
};

class BornPrivate : public ::testing::TestWithParam<Save> {};

// The trucks and colours of private files are never for a moment in a file
// that others may open: journals, trucknum.bak, CONFIG.BAK and the rest are
// born with no permission bits that the data files lack.
TEST_P(BornPrivate, EveryFileASaveMakesIsBornNoWiderThanTheData) {
  const Save& save = GetParam();
  TempFolder run;
  run.writeFile("trucknum.dat", threeTrucks());
  run.writeFile("config.dat", defaultColours());
  if (!save.marks.empty()) run.writeFile("del.dat", save.marks);
  for (const char* name : {"trucknum.dat", "config.dat", "del.dat"})
    if (run.exists(name)) {
      ASSERT_EQ(::chmod(run.pathOf(name).c_str(), 0600), 0);
    }
  // The widest the program may be given: only what the file's bits hold back.
  const mode_t before = ::umask(0);
  PosixFileSystem posix(run.path());
  BirthLog files(posix);
  {
    FakePrinter printer;
    ProgramHarness program(files, printer);
    program.press(save.keys);
  }
  ::umask(before);
  EXPECT_FALSE(files.births.empty()) << "the save made no file";
  for (const auto& [name, mode] : files.births) EXPECT_EQ(mode & 077, 0u) << name << " was born " << std::oct << mode;
}

INSTANTIATE_TEST_SUITE_P(Saves, BornPrivate, ::testing::ValuesIn(everySave()), testNameOf<Save>);

// Marking writes del.dat alone, a file of the program's own.
std::vector<Save> savesOfDataFiles() {
  std::vector<Save> saves;
  for (const Save& save : everySave())
    if (std::string_view{save.name} != "mark") saves.push_back(save);
  return saves;
}

INSTANTIATE_TEST_SUITE_P(Saves, Attributes, ::testing::ValuesIn(savesOfDataFiles()), testNameOf<Save>);

}  // namespace
}  // namespace lodewise::testing
