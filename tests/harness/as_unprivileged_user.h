#pragma once
// Runs a piece of a test as a user that permission bits apply to. Root may
// write a write-protected file, so when the tests run as root the piece runs
// in a child process as `nobody` (the folders it uses given to nobody
// first); otherwise it runs in the test's own process. Failures in the
// child are printed there and fail the test here.
//
//   asUnprivilegedUser({&folder}, [&] {
//     ... EXPECT_... as a user that chmod 0444 does stop ...
//   });

#include <sys/types.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "harness/temp_folder.h"

namespace lodewise::testing {

void asUnprivilegedUser(std::initializer_list<const TempFolder*> folders, const std::function<void()>& body);

// A user of the system, for tests in which files of two users meet in one
// folder: `nobody` works with lodewise, and `daemon` (also in every Debian
// system, with a group of its own) is the other user who puts files beside
// the data.
struct SystemUser {
  uid_t uid = 0;
  gid_t gid = 0;  // its own group
  std::string name;
};
// The user of that name; a test failure when the system has none.
SystemUser systemUser(const char* name);

// Runs the body in a child process as the user, in its own group and the
// other groups given, and nothing else (only root can start one). Failures
// in the child are printed there and fail the test here. No file is given
// to the user: the test gives each the owner it needs.
void asUser(const SystemUser& user, const std::vector<gid_t>& otherGroups, const std::function<void()>& body);

}  // namespace lodewise::testing
