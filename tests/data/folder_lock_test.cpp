// One running copy per folder: the folder lock.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "data/posix_file_system.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

TEST(FolderLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  TempFolder folder;
  {
    // The inner scope destroys first at its closing brace, and its lock goes with it, so later
    // finds the folder free.
    PosixFileSystem first(folder.path());
    ASSERT_TRUE(first.lockFolder());
    EXPECT_TRUE(first.lockFolder()) << "taking it again in the same copy is harmless";
    PosixFileSystem second(folder.path());
    EXPECT_FALSE(second.lockFolder());
    TempFolder other;
    PosixFileSystem elsewhere(other.path());
    EXPECT_TRUE(elsewhere.lockFolder()) << "another folder is free";
  }
  PosixFileSystem later(folder.path());
  EXPECT_TRUE(later.lockFolder());
}

TEST(FolderLockTest, TheLockDiesWithItsProcess) {
  TempFolder folder;
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    PosixFileSystem holder(folder.path());
    const char answer = holder.lockFolder() ? 'y' : 'n';
    // This byte tells the parent that the attempt to lock is over. The parent's read blocks until
    // it comes, so waiting cannot try the folder before the child holds it.
    if (write(ready[1], &answer, 1) != 1) _exit(2);
    pause();
    _exit(0);
  }
  char answer = 0;
  ASSERT_EQ(read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'y');
  PosixFileSystem waiting(folder.path());
  EXPECT_FALSE(waiting.lockFolder());
  kill(child, SIGKILL);
  int status = 0;
  // The kill only sends the signal. Waiting for the child makes sure that the process has ended,
  // and its lock with it, before the folder is tried again.
  waitpid(child, &status, 0);
  EXPECT_TRUE(waiting.lockFolder()) << "a killed copy leaves no stale lock";
  close(ready[0]);
  close(ready[1]);
}

}  // namespace
}  // namespace lodewise::testing
