#pragma once
// What a disk holds after a power cut, for the in-memory folder: a change
// reaches the disk for certain only once it is synced, and until then a
// crash may or may not have let it through. The rules are the ones the
// ALICE study of crash states and SQLite's crash tests use:
// - a write or a truncation of a file is certain once the file is synced;
//   until then a crash keeps all of the file's pending changes, none of
//   them, or all of them with the last write only in part, as when the
//   write spans pages and the system had written back only some: cut just
//   after the first byte it changes, or just before the last one (a write
//   that changes one byte only is whole or not at all);
// - a creation, a rename or a removal of a name (a second name too) is
//   certain once its folder is synced; until then a crash keeps any number
//   of the folder's oldest pending name changes, in the order they were
//   made, as a journalling file system does.
// Each file and each folder goes its own way: a file's bytes can be on the
// disk while the name that leads to it is not, and the other way round.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lodewise {

// What a crash left of a file's pending writes and truncations.
enum class PendingContent { lost, kept, lastCutAfterItsFirstChange, lastCutBeforeItsLastChange };

// One way in which a crash can have left the pending changes.
struct CrashSurvival {
  // By folder ("" for the program's own, else as folderPartOf gives it):
  // how many of its oldest pending name changes reached the disk; none
  // when the folder is not listed.
  std::map<std::string, std::size_t> namesKept;
  // By file (its inode): what reached the disk of its pending changes;
  // lost when the file is not listed.
  std::map<std::uint64_t, PendingContent> content;

  // For test messages: which changes that were not synced were kept.
  std::string describe() const;
};

// A file as the disk holds it after a crash.
struct SurvivingFile {
  std::string name;
  std::uint64_t inode = 0;
  std::string bytes;
  bool operator==(const SurvivingFile&) const = default;
};
// Every file that a crash left, by name.
using CrashImage = std::vector<SurvivingFile>;

class CrashModel {
 public:
  // A folder whose files are all on the disk already: name -> (inode, bytes).
  explicit CrashModel(const std::map<std::string, std::pair<std::uint64_t, std::string>, std::less<>>& onDisk);

  // The changes as the file system makes them; each counts as one.
  void wrote(std::uint64_t inode, std::uint64_t offset, std::string_view bytes);
  void truncated(std::uint64_t inode, std::uint64_t length);
  void synced(std::uint64_t inode);
  // A name made for a file (a new file, or a second name of one).
  void named(std::string_view name, std::uint64_t inode);
  void unnamed(std::string_view name);
  void renamed(std::string_view from, std::string_view to);
  void folderSynced(std::string_view folder);

  // The changes recorded so far.
  int changes() const { return changes_; }

  // What a crash now leaves in the way `survival` says.
  CrashImage image(const CrashSurvival& survival) const;
  // Every way a crash now can leave the pending changes.
  std::vector<CrashSurvival> possibleSurvivals() const;
  // Every different folder a crash now can leave, each with one way it
  // comes about.
  std::vector<std::pair<CrashSurvival, CrashImage>> possibleImages() const;

 private:
  struct ContentChange {
    bool truncation = false;
    std::uint64_t offset = 0;  // a truncation's new length
    std::string bytes;
  };
  struct FileHistory {
    std::string onDisk;
    std::vector<ContentChange> pending;
  };
  struct NameChange {
    enum class Kind { name, unname, rename } kind = Kind::name;
    std::string name;
    std::string to;  // a rename's new name
    std::uint64_t inode = 0;
    // The folders it is in that have not been synced since.
    std::set<std::string> unsynced;
  };

  FileHistory& historyOf(std::uint64_t inode);
  std::string contentAfterCrash(std::uint64_t inode, PendingContent what) const;
  void recordName(NameChange change);
  static bool endsInAWrite(const FileHistory& history);

  std::map<std::uint64_t, FileHistory> files_;
  std::map<std::string, std::uint64_t, std::less<>> namesOnDisk_;
  std::vector<NameChange> pendingNames_;
  int changes_ = 0;
};

}  // namespace lodewise
