// The work files that an interrupted or failed save can leave behind are
// harmless: with stale ones of every kind in the folder, each save gives the
// screen and the files that it gives in a clean folder.

#include "faults/fault_fixture.h"

namespace lodewise::testing {
namespace {

// Stale work files whose content would do harm if it were ever used: other
// colours, a count at the limit, a truck file of one other record, journals
// cut short. (A purge's work file beside its set-aside marks is no stale
// file: it says the purge was cut short, and the marks come back.)
Folder withStaleWorkFiles(Folder files) {
  const std::string otherTrucks = truckFileOf({"STALE"});
  ColourScheme other = defaultColourScheme();
  other.background = 4;
  files["trucknum.bak"] = otherTrucks;
  files["trucknum.dat-journal"] = "LODEWISE JRNL 1\n stale";
  files["config.dat-journal"] = "stale";
  files["CONFIG.BAK"] = schemeBytes(other);
  files["count.dat"] = "11\r\n";
  for (const char* name : {".trucknum.dat.new", ".config.dat.new", ".count.dat.new", ".CONFIG.BAK.new",
                           ".del.dat.new"})
    files[name] = "stale";
  return files;
}

class StaleWorkFiles : public ::testing::TestWithParam<SavingPath> {};

TEST_P(StaleWorkFiles, ChangeNothingThatASaveShowsOrStores) {
  SavingPath path = GetParam();
  const Reference clean = referenceRun(path);
  path.files = withStaleWorkFiles(path.files);
  const Reference stale = referenceRun(path);
  EXPECT_EQ(stale.after.screen, clean.after.screen);
  EXPECT_EQ(stale.after.ended, clean.after.ended);
  for (const char* name : {"trucknum.dat", "config.dat", "del.dat"}) {
    const auto inClean = clean.after.files.find(name);
    const auto inStale = stale.after.files.find(name);
    ASSERT_EQ(inStale != stale.after.files.end(), inClean != clean.after.files.end()) << name;
    if (inClean != clean.after.files.end()) {
      EXPECT_EQ(inStale->second, inClean->second) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EverySave, StaleWorkFiles, ::testing::ValuesIn(savingPaths()),
                         [](const ::testing::TestParamInfo<SavingPath>& each) { return each.param.name; });

}  // namespace
}  // namespace lodewise::testing
