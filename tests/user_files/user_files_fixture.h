#pragma once
// What the tests of the user's files share: the saves a user makes, each as
// the keys from the main menu to the main menu, and what the system says of
// a file by its name.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faults/fault_fixture.h"
#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/temp_folder.h"
#include "harness/worked_example.h"

namespace lodewise::testing {

// Three trucks, A1, T100 (record 2) and Z9, and the default colours.
inline std::string threeTrucks() { return truckFileOf({"A1", "T100", "Z9"}); }
inline std::string defaultColours() { return schemeBytes(defaultColourScheme()); }

struct Save {
  const char* name;
  std::string keys;
  // del.dat before the keys, for the purge.
  std::string marks;
};

inline void PrintTo(const Save& save, std::ostream* out) { *out << save.name; }
// A test's name made of its case's name: what is not a letter or a digit becomes "_".
template <class Case>
std::string testNameOf(const ::testing::TestParamInfo<Case>& each) {
  std::string name;
  for (const char* c = each.param.name; *c != '\0'; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) != 0 ? *c : '_';
  return name;
}

inline std::vector<Save> everySave() {
  return {
      {"new truck", "1<Enter>NEW1<Enter>" + figureAnswers(workedExampleTruck("NEW1")) + "<F10>", ""},
      {"changed figure", "2<Enter>T100<Enter><F6>P<Enter>2<Enter><F10>", ""},
      {"colour kept", "3<Enter>2<Enter>w<Enter><F10>", ""},
      {"colour put back", "3<Enter>2<Enter>w<Enter><F9>", ""},
      {"mark", "4<Enter>T100<Enter><F10>", ""},
      {"purge", "5<Enter>y", "2\r\n"},
  };
}

// Runs keys over a folder, from the start to where they leave the program.
inline void runKeys(const std::string& folder, std::string_view keys) {
  FakePrinter printer;
  ProgramHarness program(folder, printer);
  program.press(keys);
}

// What the system says of the file a name leads to (links followed), and
// whether the name itself is a link.
struct FileFacts {
  bool exists = false;
  bool isLink = false;
  std::string linkTarget;
  ino_t inode = 0;
  nlink_t links = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

inline FileFacts factsOf(const std::string& path) {
  FileFacts facts;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    facts.isLink = true;
    std::string target(4096, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length > 0) facts.linkTarget = target.substr(0, static_cast<std::size_t>(length));
  }
  if (::stat(path.c_str(), &status) != 0) return facts;
  facts.exists = true;
  facts.inode = status.st_ino;
  facts.links = status.st_nlink;
  facts.mode = status.st_mode & 07777;
  facts.owner = status.st_uid;
  facts.group = status.st_gid;
  return facts;
}

// The names of work files in a folder: none may be left once a save is over.
inline std::vector<std::string> workFilesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : readFolder(folder)) {
    if (name.starts_with('.') || name.ends_with("-journal") || name.ends_with(".bak") || name.ends_with(".BAK") ||
        name == "count.dat")
      found.push_back(name);
  }
  return found;
}

}  // namespace lodewise::testing
