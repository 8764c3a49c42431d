// No save changes a data file's mode, owner or group: the business figures
// of a private 0600 file stay private, and a run as root leaves the user's
// files the user's.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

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
