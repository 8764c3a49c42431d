// Who could have made a file found beside the data decides whether it is
// used: the data file's owner, root, a member of its group where the group
// may write it, anyone where everyone may; and no one may write the found
// file who may not write the data file.

#include <gtest/gtest.h>

#include "store/file_trust.h"
#include "store/memory_file_system.h"

namespace lodewise::testing {
namespace {

// In these tests kOwner owns the data file and also runs the program. kOther belongs to the shared
// group only where a test adds it.
constexpr std::uint32_t kOwner = 1000;
constexpr std::uint32_t kOwnersGroup = 1000;
constexpr std::uint32_t kOther = 2000;
constexpr std::uint32_t kOthersGroup = 2000;
constexpr std::uint32_t kSharedGroup = 3000;

// One situation and its expected verdict. The data file belongs to kOwner throughout, so only its
// group and mode vary; the found fields describe del.dat.
struct Finding {
  const char* name;
  std::uint32_t dataGroup;
  std::uint32_t dataMode;
  std::uint32_t foundOwner;
  std::uint32_t foundGroup;
  std::uint32_t foundMode;
  FoundFile::Standing standing;
  const char* says = "";  // what a refusal says after "del.dat: "
};

// GoogleTest finds this by argument lookup and prints the name for a failing case; it has to stay
// in the namespace of Finding.
void PrintTo(const Finding& finding, std::ostream* out) { *out << finding.name; }

using Standing = FoundFile::Standing;
// The 2000 is kOther written out, so the two must change together. This text is for a file refused
// for its owner, the next for one refused for its permissions.
constexpr const char* kOthers = "belongs to the user 2000, who cannot write trucknum.dat: it was not used; remove it or ask its owner";
constexpr const char* kWritable =
    "may be written by users who cannot write trucknum.dat: it was not used; remove it or ask its owner";

// The verdict depends on both files together. A file of mode 0664 in group 3000 is usable beside a
// data file of the same group and mode, but refused in group 2000: its writers would then be
// people who cannot write trucknum.dat. Likewise 0666 passes only where the data file is 0666
// itself.
const Finding kFindings[] = {
    {"the owner's", kOwnersGroup, 0644, kOwner, kOwnersGroup, 0644, Standing::usable},
    {"root's", kOwnersGroup, 0644, 0, 0, 0644, Standing::usable},
    {"another user's", kOwnersGroup, 0644, kOther, kOthersGroup, 0644, Standing::refused, kOthers},
    {"another user's, the data file private", kOwnersGroup, 0600, kOther, kOthersGroup, 0600, Standing::refused,
     kOthers},
    {"a group member's, the file the group's to write", kSharedGroup, 0664, kOther, kSharedGroup, 0664,
     Standing::usable},
    {"a group member's, the file not the group's to write", kSharedGroup, 0644, kOther, kSharedGroup, 0644,
     Standing::refused, kOthers},
    {"not a member's, the file the group's to write", kOwnersGroup, 0664, kOther, kOthersGroup, 0644,
     Standing::refused, kOthers},
    {"anyone's, the file everyone's to write", kOwnersGroup, 0666, kOther, kOthersGroup, 0644, Standing::usable},
    {"the owner's, writable by everyone", kOwnersGroup, 0644, kOwner, kOwnersGroup, 0666, Standing::refused,
     kWritable},
    {"the owner's, writable by its group", kOwnersGroup, 0644, kOwner, kOwnersGroup, 0664, Standing::refused,
     kWritable},
    {"the owner's, writable by the group that writes the file", kSharedGroup, 0664, kOwner, kSharedGroup, 0664,
     Standing::usable},
    {"the owner's, writable by another group than the file's", kSharedGroup, 0664, kOwner, kOthersGroup, 0664,
     Standing::refused, kWritable},
    {"the owner's, writable by everyone, as the file is", kOwnersGroup, 0666, kOwner, kOwnersGroup, 0666,
     Standing::usable},
};

// The instantiated tests run under the name Findings/FoundFileTest, so the plain tests further
// down can use FoundFileTest without a clash.
class FoundFileTest : public ::testing::TestWithParam<Finding> {};

TEST_P(FoundFileTest, IsUsedOnlyWhenItsMakerCouldHaveWrittenTheDataFile) {
  const Finding& finding = GetParam();
  MemoryFileSystem files;
  files.setProcessUser(kOwner, kOwnersGroup);
  // Done for every row, but it matters only where the data file is in the shared group; a row with
  // data group 1000 still treats kOther as a stranger.
  files.addGroupMember(kOther, kSharedGroup);
  files.put("trucknum.dat", "trucks");
  files.setAttributes("trucknum.dat", kOwner, finding.dataGroup, finding.dataMode);
  files.put("del.dat", "1\r\n");
  files.setAttributes("del.dat", finding.foundOwner, finding.foundGroup, finding.foundMode);

  const FoundFile found = examineFoundFile(files, "del.dat", dataFileFacts(files, "trucknum.dat"));
  EXPECT_EQ(found.standing, finding.standing);
  if (finding.standing == Standing::refused) {
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(found.refusal.has_value());
    EXPECT_EQ(found.refusal->message(), std::string("del.dat: ") + finding.says);
    // Both functions must agree: the name counts as taken exactly where the examination refuses
    // the file, and a usable file under it raises nothing.
    EXPECT_THROW(requireNameFree(files, "del.dat", dataFileFacts(files, "trucknum.dat")), ProgramError);
  } else {
    EXPECT_FALSE(found.refusal.has_value());
    EXPECT_NO_THROW(requireNameFree(files, "del.dat", dataFileFacts(files, "trucknum.dat")));
  }
}

// Test names may hold only letters, digits and underscores, so "the owner's" becomes
// "the_owner_s". Two findings whose names differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Findings, FoundFileTest, ::testing::ValuesIn(kFindings), [](const auto& each) {
  std::string name;
  // The cast is needed because isalnum is undefined for a negative char.
  for (const char* c = each.param.name; *c != '\0'; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  return name;
});

TEST(FoundFileTest, NothingUnderTheNameIsMissingAndTheNameFree) {
  MemoryFileSystem files;
  files.put("trucknum.dat", "trucks");
  const FoundFile found = examineFoundFile(files, "del.dat", dataFileFacts(files, "trucknum.dat"));
  // Missing is a standing of its own, distinct from refused, and it leaves the name free.
  EXPECT_EQ(found.standing, Standing::missing);
  EXPECT_NO_THROW(requireNameFree(files, "del.dat", dataFileFacts(files, "trucknum.dat")));
}

// Without a data file, only the program's own user and root could have
// made what is beside it.
TEST(FoundFileTest, WithoutADataFileOnlyTheUserAndRootAreBelieved) {
  MemoryFileSystem files;
  files.setProcessUser(kOwner, kOwnersGroup);
  files.put("count.dat", "1\r\n");
  // Written 0u and not 0 because all pairs in the list must have the same type as those made from
  // kOwner and kOther.
  for (const auto& [owner, standing] : {std::pair{kOwner, Standing::usable}, std::pair{0u, Standing::usable},
                                        std::pair{kOther, Standing::refused}}) {
    // With mode 0644 only the owner may write the file, so the verdict turns on the owner alone.
    files.setAttributes("count.dat", owner, kOwnersGroup, 0644);
    // config.dat was never put into the folder, so these facts describe an absent data file.
    EXPECT_EQ(examineFoundFile(files, "count.dat", dataFileFacts(files, "config.dat")).standing, standing) << owner;
  }
}

// A work file is born with no permission bits the data file lacks, and
// given its group's only once it is in the data file's group.
TEST(WorkFileTest, IsBornNoWiderThanTheDataFile) {
  struct Case {
    std::uint32_t dataMode;
    std::uint32_t made;
  };
  // Group and others get exactly what they have on the data file. The owner's write bit is there
  // even for a data file of 0444, which gives 0644.
  for (const Case c : {Case{0600, 0600}, Case{0640, 0640}, Case{0644, 0644}, Case{0444, 0644}, Case{0666, 0666}}) {
    MemoryFileSystem files;
    files.setProcessUser(kOwner, kOwnersGroup);
    files.put("trucknum.dat", "trucks");
    files.setAttributes("trucknum.dat", kOwner, kOwnersGroup, c.dataMode);
    const auto data = files.statusOf("trucknum.dat");
    const auto made = createWorkFile(files, "trucknum.dat-journal", data);
    EXPECT_EQ(made->status().mode, c.made) << std::oct << c.dataMode;
    EXPECT_EQ(made->status().owner, kOwner);
  }
}

}  // namespace
}  // namespace lodewise::testing
