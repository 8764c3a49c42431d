// The in-memory folder's model of a disk under a power cut: only what was
// synced is certain; what was not may be there, in part, or not at all.
// The crash tests of every save rest on it, so it must keep what a disk
// keeps and lose what a disk can lose.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>

#include "store/file_system.h"
#include "store/memory_file_system.h"

namespace lodewise::testing {
namespace {

using Names = std::map<std::string, std::string>;

Names namesIn(const CrashImage& image) {
  Names names;
  for (const SurvivingFile& file : image) names[file.name] = file.bytes;
  return names;
}

// Every folder a crash now can leave.
std::set<Names> possibleFolders(const MemoryFileSystem& files) {
  std::set<Names> folders;
  for (const auto& crash : files.possibleCrashes()) folders.insert(namesIn(crash.second));
  return folders;
}

// What the file holds in each folder a crash now can leave ("<none>" when
// the crash leaves no file of that name).
std::set<std::string> possibleContents(const MemoryFileSystem& files, const std::string& name) {
  std::set<std::string> contents;
  for (const Names& folder : possibleFolders(files)) {
    const auto found = folder.find(name);
    contents.insert(found == folder.end() ? "<none>" : found->second);
  }
  return contents;
}

TEST(CrashModel, AWriteIsCertainOnlyOnceTheFileIsSynced) {
  MemoryFileSystem files;
  files.put("a", "abcdef");
  files.modelCrashes();
  const auto file = files.open("a", OpenMode::readWriteCreate);
  // Bytes 1 and 4 change: the write may be cut after the first, or before the last.
  file->writeAt(0, "aXcdYf");
  EXPECT_EQ(possibleContents(files, "a"), (std::set<std::string>{"abcdef", "aXcdYf", "aXcdef"}));
  // The earlier write alone is what a crash just before this one left.
  file->writeAt(6, "gh");
  EXPECT_EQ(possibleContents(files, "a"), (std::set<std::string>{"abcdef", "aXcdYfg", "aXcdYfgh"}));
  file->sync();
  EXPECT_EQ(possibleContents(files, "a"), (std::set<std::string>{"aXcdYfgh"}));
  file->truncate(2);
  EXPECT_EQ(possibleContents(files, "a"), (std::set<std::string>{"aXcdYfgh", "aX"}));
  EXPECT_EQ(files.afterCrash().content("a"), "aXcdYfgh") << "by default nothing that was not synced survives";
}

TEST(CrashModel, ANameIsCertainOnlyOnceItsFolderIsSynced) {
  MemoryFileSystem files;
  files.modelCrashes();
  {
    const auto made = files.open("new", OpenMode::readWriteCreate);
    made->writeAt(0, "x");
    made->sync();
  }
  EXPECT_EQ(possibleContents(files, "new"), (std::set<std::string>{"<none>", "x"}));
  files.syncFolder();
  files.remove("new");
  EXPECT_EQ(possibleContents(files, "new"), (std::set<std::string>{"<none>", "x"}));
  files.syncFolderOf("new");
  EXPECT_EQ(possibleContents(files, "new"), (std::set<std::string>{"<none>"}));
}

// The oldest name changes of a folder reach the disk first: after "a"
// became "b" and "c" was made, no crash leaves "a" beside "c".
TEST(CrashModel, AFoldersNameChangesSurviveOldestFirst) {
  MemoryFileSystem files;
  files.put("a", "1");
  files.modelCrashes();
  files.rename("a", "b");
  files.open("c", OpenMode::readWriteCreate);
  EXPECT_EQ(possibleFolders(files), (std::set<Names>{{{"a", "1"}}, {{"b", "1"}}, {{"b", "1"}, {"c", ""}}}));
}

// A whole-file write syncs its work file before the rename and the folder
// after it: a crash after any of its changes leaves the old content or the
// new. Without the first sync a crash can leave the name on an empty file.
TEST(CrashModel, AReplacementIsWholeOnlyWhenSyncedBeforeItsRename) {
  struct Case {
    const char* name;
    bool syncBeforeRename;
    std::set<std::string> contents;
  };
  const Case cases[] = {
      {"synced", true, {"old", "new"}},
      {"not synced", false, {"old", "new", "", "n", "ne"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem files;
    files.put("data", "old");
    files.modelCrashes();
    std::set<std::string> seen;
    files.watchChanges([&](int) {
      for (const std::string& content : possibleContents(files, "data")) seen.insert(content);
    });
    if (c.syncBeforeRename) {
      writeWholeFile(files, "data", "new");
    } else {
      {
        const auto work = files.open(".data.new", OpenMode::createNew);
        work->writeAt(0, "new");
      }
      files.rename(".data.new", "data");
      files.syncFolder();
    }
    EXPECT_EQ(seen, c.contents);
  }
}

TEST(CrashModel, APowerCutAfterAChangeStopsTheDiskThere) {
  MemoryFileSystem files;
  files.put("a", "1");
  files.modelCrashes();
  std::vector<int> watched;
  files.watchChanges([&](int change) { watched.push_back(change); });
  files.crashAfterChange(2);
  const auto file = files.open("a", OpenMode::readWriteCreate);
  file->writeAt(0, "2");
  file->sync();
  file->writeAt(0, "3");
  file->sync();
  EXPECT_EQ(watched, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(files.changesMade(), 4);
  EXPECT_EQ(files.content("a"), "3") << "the program goes on seeing its own changes";
  EXPECT_EQ(files.afterCrash().content("a"), "2");
  EXPECT_EQ(possibleContents(files, "a"), (std::set<std::string>{"2"}));
}

// A file keeps its identity across the crash: a journal that names the
// file it belongs to by its inode still finds it, and a second name still
// leads to the same file.
TEST(CrashModel, TheFolderAfterACrashKeepsEachFilesIdentity) {
  MemoryFileSystem files;
  files.put("data", "abc");
  files.link("data", "second");
  const std::uint64_t inode = files.statusOf("data")->inode;
  files.modelCrashes();
  files.put("other", "x");

  MemoryFileSystem after = files.afterCrash();
  ASSERT_TRUE(after.statusOf("data"));
  EXPECT_EQ(after.statusOf("data")->inode, inode);
  EXPECT_EQ(after.statusOf("data")->links, 2u);
  EXPECT_TRUE(after.statusOf("second")->sameFileAs(*after.statusOf("data")));
  after.open("second", OpenMode::readWriteCreate)->writeAt(0, "X");
  EXPECT_EQ(after.content("data"), "Xbc");
  EXPECT_EQ(after.content("other"), "x") << "a file put in place is on the disk at once";
  // A file made after the crash never takes the number of one that was there.
  const auto made = after.open("made", OpenMode::readWriteCreate);
  EXPECT_NE(made->status().inode, inode);
  EXPECT_NE(made->status().inode, files.statusOf("other")->inode);
}

}  // namespace
}  // namespace lodewise::testing
