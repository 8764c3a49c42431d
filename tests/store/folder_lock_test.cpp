// One running copy per folder: the folder lock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "store/posix_file_system.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

TEST(FolderLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempFolder folder;
  PosixFileSystem files(folder.path());
  {
    // The lock lasts as long as this object, so the end of the block gives it up; the check after
    // the block relies on that.
    const auto first = files.lockFolder();
    ASSERT_TRUE(first);
    EXPECT_FALSE(files.lockFolder()) << "a second run over the same files object is a second copy too";
    PosixFileSystem other(folder.path());
    EXPECT_FALSE(other.lockFolder());
    TempFolder elsewhere;
    PosixFileSystem free(elsewhere.path());
    EXPECT_TRUE(free.lockFolder()) << "another folder is free";
  }
  EXPECT_TRUE(files.lockFolder()) << "given up with the lock";
}

TEST(FolderLockTest, TheLockDiesWithItsProcess) {
  TempFolder folder;
  // The child sends one byte once it has tried for the lock, so the parent cannot test too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem holder(folder.path());
    const auto lock = holder.lockFolder();
    const char answer = lock ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    // Holds the lock until the signal comes. The child leaves by _exit so that it never runs the
    // parent's cleanup of the shared folder.
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  PosixFileSystem waiting(folder.path());
  EXPECT_FALSE(waiting.lockFolder());
  // SIGKILL runs no destructors, so only the system can free the lock.
  kill(child, SIGKILL);
  int status = 0;
  // Waiting makes sure the child is really gone, and its open files with it, before the lock is
  // tried again.
  waitpid(child, &status, 0);
  EXPECT_TRUE(waiting.lockFolder()) << "a killed copy leaves no stale lock";
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace lodewise::testing
