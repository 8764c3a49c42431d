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

#include <functional>
#include <initializer_list>

#include "harness/temp_folder.h"

namespace lodewise::testing {

void asUnprivilegedUser(std::initializer_list<const TempFolder*> folders, const std::function<void()>& body);

}  // namespace lodewise::testing
