#pragma once
// The saves that the kill test cuts short: every saving path of the fault
// fixture, and the purge of a trucknum.dat that has a second name, which
// the purge cannot replace and so rewrites in place under its journal.

#include <string>
#include <string_view>
#include <vector>

#include "faults/fault_fixture.h"

namespace lodewise::testing {

struct KillPath {
  SavingPath path;
  // A second name (a hard link) that trucknum.dat is given before the run;
  // empty for none.
  std::string secondName;
  // A fault of the program that kills of this path find and that is not
  // mended yet: the test then only says so, unless LODEWISE_KILL_KNOWN_FAULTS
  // is set in its environment. Empty when there is none.
  std::string knownFault;

  // The files of the user's data in the folder: every one of them is whole
  // after a kill, and nothing else may stay after the next start.
  std::vector<std::string> dataNames() const;
};

inline void PrintTo(const KillPath& kill, std::ostream* out) { *out << kill.path.name; }

std::vector<KillPath> killPaths();
// The path of that name; throws std::invalid_argument for an unknown one.
KillPath killPathNamed(std::string_view name);

// How the test and the child that runs a save talk: the child writes one
// byte on descriptor 3 when it is at the saving key and one when the save is
// over; it waits for a byte on descriptor 4 before it presses the key, and
// for one more (or the end of the pipe) before it ends.
inline constexpr int kToTestDescriptor = 3;
inline constexpr int kFromTestDescriptor = 4;
inline constexpr char kAtSavingKey = 'k';
inline constexpr char kSaveOver = 'd';
inline constexpr char kGoOn = 'g';

// Makes the folder's start files, the second name included.
void prepareFolder(const std::string& folder, const KillPath& kill);

}  // namespace lodewise::testing
