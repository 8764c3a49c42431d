// The in-memory folder the fuzz checks read through must behave as the disk
// does where the readers can tell, or the checks would prove nothing.

#include "store/memory_file_system.h"

#include <gtest/gtest.h>

#include "core/error.h"
#include "store/file_system.h"
#include "data_fixture.h"

namespace lodewise::testing {
namespace {

TEST(MemoryFileSystem, ReadsWritesAndGrowsWithZeros) {
  MemoryFileSystem files;
  files.put("a", "hello");
  auto file = files.open("a", OpenMode::readWriteCreate);
  EXPECT_EQ(file->size(), 5u);
  EXPECT_EQ(file->readAt(1, 3), "ell");
  EXPECT_EQ(file->readAt(3, 10), "lo");
  // A start past the end gives an empty string, as on disk.
  EXPECT_EQ(file->readAt(9, 4), "");
  file->writeAt(7, "xy");
  // Writing 2 bytes at offset 7 of a 5-byte file leaves offsets 5 and 6 as zeros, 9 bytes in all.
  // The length is given because a plain literal would stop at the first zero.
  EXPECT_EQ(files.content("a"), std::string("hello\0\0xy", 9));
  file->truncate(2);
  EXPECT_EQ(files.content("a"), "he");
}

TEST(MemoryFileSystem, MissingAndReadOnlyFilesRaiseAsOnDisk) {
  MemoryFileSystem files;
  EXPECT_EQ(errorRaisedBy([&] { files.open("none", OpenMode::readOnly); }), err::fileNotFound);
  EXPECT_EQ(errorRaisedBy([&] { files.remove("none"); }), err::fileNotFound);
  EXPECT_EQ(errorRaisedBy([&] { files.rename("none", "other"); }), err::fileNotFound);
  // Opening is enough to create the file, as on disk.
  files.open("made", OpenMode::readWriteCreate);
  EXPECT_TRUE(files.exists("made"));
  EXPECT_EQ(files.content("made"), "");

  files.put("r", "x");
  auto reading = files.open("r", OpenMode::readOnly);
  EXPECT_EQ(errorRaisedBy([&] { reading->writeAt(0, "y"); }), err::permissionDenied);
  EXPECT_EQ(errorRaisedBy([&] { reading->truncate(0); }), err::permissionDenied);
  EXPECT_EQ(files.content("r"), "x");
}

TEST(MemoryFileSystem, AFileOpenBeforeAReplacementKeepsItsContent) {
  MemoryFileSystem files;
  files.put("data", "old");
  // This handle must stay with the old content, as an open file on disk does when another one is
  // renamed over its name.
  auto before = files.open("data", OpenMode::readOnly);
  writeWholeFile(files, "data", "new!");
  EXPECT_EQ(files.content("data"), "new!");
  // The temporary name used for the replacement must be gone, which shows that it was renamed and
  // not copied.
  EXPECT_FALSE(files.exists(".data.new"));
  EXPECT_EQ(before->readAt(0, 10), "old");

  // createNew empties the name at once, before any write, so what is moved below is an empty file.
  auto fresh = files.open("data", OpenMode::createNew);
  EXPECT_EQ(fresh->size(), 0u);
  files.rename("data", "moved");
  EXPECT_FALSE(files.exists("data"));
  EXPECT_EQ(files.content("moved"), "");
}

}  // namespace
}  // namespace lodewise::testing
