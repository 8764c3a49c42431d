/*
 * Runs a test body in a forked child that has given up root, and brings the result back in the
 * exit code: 0 for a pass, 1 for failed expectations, 3 when the change of user failed and, in
 * asUser, 4 when the body threw. The parent keeps its own identity, waits for the child and turns
 * any code but 0 into a failure of the running test.
 */
#include "harness/as_unprivileged_user.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <filesystem>

namespace lodewise::testing {

namespace {

namespace fs = std::filesystem;

// Everything in the folder, the folder included, given to the user.
bool giveTo(const std::string& folder, uid_t user, gid_t group) {
  std::error_code failed;
  // lchown changes a symbolic link itself, not the file it points to, which may lie outside the
  // folder.
  if (::lchown(folder.c_str(), user, group) != 0) return false;
  for (auto it = fs::recursive_directory_iterator(folder, failed); !failed && it != fs::recursive_directory_iterator();
       it.increment(failed)) {
    if (::lchown(it->path().c_str(), user, group) != 0) return false;
  }
  // An error while walking also ends the loop, so only this tells a full walk from one cut short.
  return !failed;
}

}  // namespace

void asUnprivilegedUser(std::initializer_list<const TempFolder*> folders, const std::function<void()>& body) {
  if (!runningAsRoot()) {
    body();
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  ASSERT_NE(nobody, nullptr) << "no user nobody on this system";
  // Copied at once, since getpwnam may reuse its storage on the next call.
  const uid_t user = nobody->pw_uid;
  const gid_t group = nobody->pw_gid;
  for (const TempFolder* folder : folders) ASSERT_TRUE(giveTo(folder->path(), user, group)) << folder->path();

  // Output still buffered at the fork would exist in both processes and be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    // The order matters: once the user id is no longer root's, the process may not change its
    // groups. Setting the real, effective and saved ids together leaves no way back to root.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
        ::setresuid(user, user, user) != 0) {
      std::fprintf(stderr, "cannot become nobody\n");
      code = 3;
    } else {
      body();
      code = ::testing::Test::HasFailure() ? 1 : 0;
    }
    // _exit runs no destructors or exit handlers, so the child cannot remove folders the parent
    // still uses; it also flushes nothing, hence the fflush.
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  // A signal can interrupt waitpid, which then returns -1, so it is asked again.
  while (::waitpid(child, &status, 0) < 0) {
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as nobody failed (see above); status " << status;
  // Back to root, so that the test and the folder's removal go on as before.
  for (const TempFolder* folder : folders) giveTo(folder->path(), 0, 0);
}

SystemUser systemUser(const char* name) {
  const passwd* entry = ::getpwnam(name);
  if (entry == nullptr) {
    // An ASSERT needs a function returning void, so the failure is added by hand and an empty user
    // returned.
    ADD_FAILURE() << "no user " << name << " on this system";
    return {};
  }
  return SystemUser{entry->pw_uid, entry->pw_gid, entry->pw_name};
}

void asUser(const SystemUser& user, const std::vector<gid_t>& otherGroups, const std::function<void()>& body) {
  ASSERT_TRUE(runningAsRoot()) << "only root can run a part of a test as " << user.name;
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    // setgroups replaces the whole list, so none of root's other groups stay with the child.
    if (::setgroups(otherGroups.size(), otherGroups.data()) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
        ::setresuid(user.uid, user.uid, user.uid) != 0) {
      std::fprintf(stderr, "cannot become %s\n", user.name.c_str());
      code = 3;
    } else {
      // Whatever the body throws ends the child here: it must never go on
      // to run the rest of the tests as that user.
      try {
        body();
        code = ::testing::Test::HasFailure() ? 1 : 0;
      } catch (const std::exception& failure) {
        std::fprintf(stderr, "the part run as %s threw: %s\n", user.name.c_str(), failure.what());
        code = 4;
      } catch (...) {
        std::fprintf(stderr, "the part run as %s threw\n", user.name.c_str());
        code = 4;
      }
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  // The status printed is the raw one from waitpid: on Linux an exit code of 3 shows as 768 (3 *
  // 256).
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "the part run as " << user.name << " failed (see above); status " << status;
}

}  // namespace lodewise::testing
