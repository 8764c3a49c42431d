/*
 * Builds the kill cases from the fault fixture's saving paths, finds one by name for the child
 * process, and lays out its start files.
 */
#include "kill/kill_paths.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace lodewise::testing {

std::vector<std::string> KillPath::dataNames() const {
  std::vector<std::string> names{"trucknum.dat", "config.dat", "del.dat"};
  if (!secondName.empty()) names.push_back(secondName);
  return names;
}

std::vector<KillPath> killPaths() {
  std::vector<KillPath> paths;
  for (SavingPath& path : savingPaths()) {
    const bool purge = path.name == "Purge";
    // Copied, not moved, because the purge is renamed and used again below: "Purge" gives two
    // cases, the second with backup.dat as its second name.
    paths.push_back({path, {}, {}});
    if (purge) {
      path.name = "PurgeOfAFileWithTwoNames";
      paths.push_back({std::move(path), "backup.dat", {}});
    }
  }
  return paths;
}

KillPath killPathNamed(std::string_view name) {
  for (KillPath& kill : killPaths())
    if (kill.path.name == name) return kill;
  throw std::invalid_argument("no saving path " + std::string{name});
}

void prepareFolder(const std::string& folder, const KillPath& kill) {
  writeFolder(folder, kill.path.files);
  if (kill.secondName.empty()) return;
  const std::filesystem::path at(folder);
  // The link comes after writeFolder because its target must exist; it fails if the second name is
  // already taken.
  if (::link((at / "trucknum.dat").c_str(), (at / kill.secondName).c_str()) != 0)
    throw std::runtime_error("cannot link trucknum.dat as " + kill.secondName + ": " + std::strerror(errno));
}

}  // namespace lodewise::testing
