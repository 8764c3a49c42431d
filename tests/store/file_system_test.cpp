/*
 * Checks the file layer at two levels: the disk operations through posix, and the helpers for
 * whole files and appends mostly through files, which wraps posix, counts operations and raises
 * planned errors. Test content is put in place and read back through folder, so the code under
 * test does not have to vouch for itself. Failures are compared by error number, which rests on
 * the errno table checked first. Where a test goes on after a planned fault, it clears that fault
 * before planning the next.
 */
#include "store/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <algorithm>

#include "store/posix_file_system.h"
#include "data_fixture.h"

namespace lodewise::testing {
namespace {

// The whole content, read as the program reads its files: in pieces.
std::string readWholeFile(FileSystem& files, std::string_view name) {
  const auto file = files.open(name, OpenMode::readOnly);
  std::string bytes;
  // The callback returns true after every piece; the 200000-byte test below shows that reading
  // then goes on to the end.
  readInPieces(*file, [&](std::string_view piece) {
    bytes += piece;
    return true;
  });
  return bytes;
}

// Bytes added at the end of a file (created when missing) as del.dat's
// marks are: all or nothing, and a new file's name made durable too.
void appendToFile(FileSystem& files, std::string_view name, std::string_view bytes) {
  // Asked before the open: readWriteCreate makes a missing file, after which exists would be true
  // either way.
  const bool existed = files.exists(name);
  const auto file = files.open(name, OpenMode::readWriteCreate);
  // Writing at the current size is what makes this an append: with "3\r\n" in the file, the next
  // mark starts at byte 3.
  writeAllOrNothing(*file, file->size(), bytes);
  if (!existed) files.syncFolderOf(name);
}

// Sorted because a directory is listed in no fixed order. Names with a leading dot are listed too,
// so a leftover such as ".big.new" would show up in the comparisons.
std::vector<std::string> namesIn(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ErrnoToErrorNumber, EachCauseHasItsNumber) {
  // Several causes share a number: a full disk, a file grown too large and a used-up quota are all
  // 61. EINVAL and EXDEV land on 57 beside the true device error EIO.
  const struct {
    int errnoValue;
    int number;
  } cases[] = {
      {ENOSPC, 61}, {EFBIG, 61},  {EDQUOT, 61}, {EACCES, 70},  {EPERM, 70},   {EROFS, 70},
      {ENOENT, 53}, {EMFILE, 67}, {ENFILE, 67}, {EISDIR, 75},  {ELOOP, 75},   {ENOTDIR, 75},
      {EIO, 57},    {EBADF, 57},  {EINVAL, 57}, {EXDEV, 57},
  };
  for (const auto& c : cases) EXPECT_EQ(errorNumberForErrno(c.errnoValue), c.number) << std::strerror(c.errnoValue);
}

TEST(ErrnoToErrorNumber, RaisedWithTheSystemTextAsDetail) {
  try {
    raiseSystemError(ENOSPC);
    // Without this line a raiseSystemError that simply returned would let the test pass with
    // nothing checked.
    ADD_FAILURE() << "nothing raised";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), err::diskFull);
    EXPECT_EQ(error.detail(), std::strerror(ENOSPC));
  }
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class PosixFileSystemTest : public DataFolderTest {};

TEST_F(PosixFileSystemTest, OpenModes) {
  // A refused open for reading must not create the file as a side effect, hence the look into the
  // folder afterwards.
  EXPECT_EQ(errorRaisedBy([&] { posix.open("missing", OpenMode::readOnly); }), err::fileNotFound);
  EXPECT_FALSE(folder.exists("missing"));

  // The open alone creates the file; nothing is written through the returned handle, which is
  // dropped at once.
  posix.open("made", OpenMode::readWriteCreate);
  EXPECT_EQ(folder.readFile("made"), "");

  folder.writeFile("kept", "old content");
  const auto file = posix.open("kept", OpenMode::readWriteCreate);
  // All 11 bytes of "old content" are still there, so readWriteCreate does not empty a file that
  // exists.
  EXPECT_EQ(file->size(), 11u);
  // A read gives what there is: 100 bytes asked for at offset 4 of 11 yield the last 7, and a
  // start past the end yields an empty string, not an error.
  EXPECT_EQ(file->readAt(4, 100), "content");
  EXPECT_EQ(file->readAt(50, 10), "");
  // 16 bytes written at offset 4 replace the 7 that were there and extend the file from 11 to 20.
  file->writeAt(4, "CONTENT and more");
  file->sync();
  EXPECT_EQ(folder.readFile("kept"), "old CONTENT and more");
  file->truncate(3);
  EXPECT_EQ(folder.readFile("kept"), "old");
}

TEST_F(PosixFileSystemTest, FileOpenedForReadingRefusesWrites) {
  folder.writeFile("data", "12345");
  const auto file = posix.open("data", OpenMode::readOnly);
  EXPECT_EQ(file->readAt(0, 5), "12345");
  // Opening succeeded, so the refusal has to come from each changing call itself.
  EXPECT_EQ(errorRaisedBy([&] { file->writeAt(0, "x"); }), err::permissionDenied);
  EXPECT_EQ(errorRaisedBy([&] { file->truncate(0); }), err::permissionDenied);
  EXPECT_EQ(folder.readFile("data"), "12345");
}

TEST_F(PosixFileSystemTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(::mkdir(folder.pathOf("adir").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(folder.pathOf("apipe").c_str(), 0644), 0);
  for (const auto mode : {OpenMode::readOnly, OpenMode::readWriteCreate}) {
    EXPECT_EQ(errorRaisedBy([&] { posix.open("adir", mode); }), err::pathFileAccessError);
    // Must not wait for a writer to come to the pipe.
    EXPECT_EQ(errorRaisedBy([&] { posix.open("apipe", mode); }), err::pathFileAccessError);
  }
  // createNew may replace a file, a link or a second name, as the next test shows, but not a
  // folder.
  EXPECT_EQ(errorRaisedBy([&] { posix.open("adir", OpenMode::createNew); }), err::pathFileAccessError);
  // No temporary file is left behind by the refused creation.
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"adir", "apipe"}));
}

TEST_F(PosixFileSystemTest, CreateNewReplacesWhateverHadTheName) {
  folder.writeFile("plain", "old");
  folder.writeFile("target", "someone else's file");
  folder.writeFile("twin", "a file with two names");
  // Two ways for a write to leak into another file: "link" points to target by name, while
  // "othername" and "twin" are one file under two names.
  ASSERT_EQ(::symlink(folder.pathOf("target").c_str(), folder.pathOf("link").c_str()), 0);
  ASSERT_EQ(::link(folder.pathOf("twin").c_str(), folder.pathOf("othername").c_str()), 0);

  for (const char* name : {"plain", "link", "othername", "fresh"}) {
    const auto file = posix.open(name, OpenMode::createNew);
    EXPECT_EQ(file->size(), 0u) << name;
    file->writeAt(0, "new");
    file->sync();
    struct stat status {};
    // lstat does not follow links, so a symbolic link still in place would show as a link here and
    // not as the regular file behind it.
    ASSERT_EQ(::lstat(folder.pathOf(name).c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode)) << name;
    // The file shared by "othername" and "twin" had a link count of 2; a count of 1 proves that
    // the name now belongs to a new file.
    EXPECT_EQ(status.st_nlink, 1u) << name;
    EXPECT_EQ(folder.readFile(name), "new") << name;
  }
  // Nothing was written through the link or the second name.
  EXPECT_EQ(folder.readFile("target"), "someone else's file");
  EXPECT_EQ(folder.readFile("twin"), "a file with two names");
  EXPECT_EQ(namesIn(folder.path()),
            (std::vector<std::string>{"fresh", "link", "othername", "plain", "target", "twin"}));
}

TEST_F(PosixFileSystemTest, RemoveRenameAndExists) {
  EXPECT_EQ(errorRaisedBy([&] { posix.remove("missing"); }), err::fileNotFound);
  EXPECT_EQ(errorRaisedBy([&] { posix.rename("missing", "other"); }), err::fileNotFound);

  folder.writeFile("from", "new data");
  folder.writeFile("to", "old data");
  EXPECT_TRUE(posix.exists("from"));
  // The target exists, so this also checks that a rename replaces it instead of failing.
  posix.rename("from", "to");
  posix.syncFolder();
  EXPECT_FALSE(posix.exists("from"));
  EXPECT_EQ(folder.readFile("to"), "new data");
  posix.remove("to");
  EXPECT_FALSE(posix.exists("to"));
  EXPECT_FALSE(folder.exists("to"));
}

TEST_F(PosixFileSystemTest, WholeFileHelpers) {
  // Larger than one read, with every byte value.
  std::string big;
  // 7 is odd, so the low byte takes all 256 values before it repeats; a piece lost or swapped
  // would show up in the comparison.
  for (int i = 0; i < 200000; ++i) big += static_cast<char>((i * 7) & 0xFF);
  // Goes through files, not posix, because the order of the steps is judged below by the counted
  // operations.
  writeWholeFile(files, "big", big);
  EXPECT_EQ(folder.readFile("big"), big);
  EXPECT_EQ(readWholeFile(files, "big"), big);
  EXPECT_GE(files.count(FileOp::sync, ".big.new"), 1);  // synced before it takes the name
  EXPECT_EQ(files.count(FileOp::rename, "big"), 1);
  EXPECT_GE(files.count(FileOp::syncFolder), 1);

  writeWholeFile(files, "big", "short");  // replaced, not overwritten in part
  EXPECT_EQ(folder.readFile("big"), "short");

  copyFile(files, "big", "copy");
  EXPECT_EQ(folder.readFile("copy"), "short");
  EXPECT_EQ(readWholeFile(files, "copy"), "short");

  EXPECT_EQ(errorRaisedBy([&] { readWholeFile(files, "missing"); }), err::fileNotFound);
  EXPECT_EQ(errorRaisedBy([&] { copyFile(files, "missing", "copy"); }), err::fileNotFound);
  // A copy whose source is missing must leave the existing destination alone.
  EXPECT_EQ(folder.readFile("copy"), "short");
}

TEST_F(PosixFileSystemTest, FailedWholeFileWriteKeepsTheOldContent) {
  // One fault for each stage of replacing a file: opening the new one, writing it, syncing it and
  // giving it the name. The last figure is how many bytes a failing write still puts down, so the
  // full disk leaves 3 bytes of the new content behind.
  const Fault faults[] = {
      {FileOp::open, 1, err::permissionDenied, "", 0},
      {FileOp::writeAt, 1, err::diskFull, "", 3},
      {FileOp::sync, 1, err::deviceIoError, "", 0},
      {FileOp::rename, 1, err::permissionDenied, "", 0},
  };
  for (const auto& fault : faults) {
    folder.writeFile("config.dat", "old colours");
    files.fail(fault);
    EXPECT_EQ(errorRaisedBy([&] { writeWholeFile(files, "config.dat", "new colours, longer"); }), fault.errorNumber)
        << fileOpName(fault.op);
    files.clearFaults();
    EXPECT_EQ(folder.readFile("config.dat"), "old colours") << fileOpName(fault.op);
    // The half-made new file must be gone as well, or it would be listed beside config.dat.
    EXPECT_EQ(namesIn(folder.path()), std::vector<std::string>{"config.dat"}) << fileOpName(fault.op);
  }
}

TEST_F(PosixFileSystemTest, AppendAddsAtTheEndDurably) {
  appendToFile(files, "del.dat", "3\r\n");
  appendToFile(files, "del.dat", "12\r\n");
  EXPECT_EQ(folder.readFile("del.dat"), "3\r\n12\r\n");
  // Each of the two appends needs a sync of its own; the folder sync is needed just for the first,
  // which created the file.
  EXPECT_GE(files.count(FileOp::sync, "del.dat"), 2);
  EXPECT_GE(files.count(FileOp::syncFolder), 1);  // its new name too
}

TEST_F(PosixFileSystemTest, FailedAppendIsCutBack) {
  folder.writeFile("del.dat", "3\r\n");
  // Two of the four bytes get through, leaving "3\r\n12" until the append is cut back to its old 3
  // bytes.
  files.fail({FileOp::writeAt, 1, err::diskFull, "", 2});
  EXPECT_EQ(errorRaisedBy([&] { appendToFile(files, "del.dat", "12\r\n"); }), err::diskFull);
  files.clearFaults();
  EXPECT_EQ(folder.readFile("del.dat"), "3\r\n");

  // Here all the bytes are written before the failure, yet an append that could not be made
  // durable is taken back too.
  files.failNth(FileOp::sync, 1, err::deviceIoError);
  EXPECT_EQ(errorRaisedBy([&] { appendToFile(files, "del.dat", "12\r\n"); }), err::deviceIoError);
  EXPECT_EQ(folder.readFile("del.dat"), "3\r\n");
}

TEST_F(PosixFileSystemTest, FaultsFireOnTheNthOperationOfTheirFileOnly) {
  // The writes below run a, b, a, b: the fault waits for b's own second write, which is the fourth
  // in all.
  files.failNth(FileOp::writeAt, 2, err::diskFull, "b");
  const auto a = files.open("a", OpenMode::readWriteCreate);
  const auto b = files.open("b", OpenMode::readWriteCreate);
  a->writeAt(0, "1");
  b->writeAt(0, "1");
  a->writeAt(1, "2");
  EXPECT_EQ(errorRaisedBy([&] { b->writeAt(1, "2"); }), err::diskFull);
  b->writeAt(1, "3");  // only the second
  // Refused operations are counted too: two writes to a, and three to b of which one failed.
  EXPECT_EQ(files.count(FileOp::writeAt), 5);
  EXPECT_EQ(files.count(FileOp::writeAt, "b"), 3);
  EXPECT_EQ(files.faultsRaised(), 1);
  EXPECT_EQ(folder.readFile("b"), "13");

  // A fault on a rename matches its file as the new name as well as the old one, so both
  // directions are refused.
  files.failEvery(FileOp::rename, err::permissionDenied, "b");
  EXPECT_EQ(errorRaisedBy([&] { files.rename("a", "b"); }), err::permissionDenied);
  EXPECT_EQ(errorRaisedBy([&] { files.rename("b", "a"); }), err::permissionDenied);
  EXPECT_EQ(folder.readFile("a"), "12");
}

}  // namespace
}  // namespace lodewise::testing
