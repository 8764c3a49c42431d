#pragma once
// A folder held in memory: the fuzz checks and the benchmarks give the
// readers of the data files their files without a disk in the way. Contents
// are shared buffers, so a file opened before createNew or a rename keeps
// seeing what it had, as an open file on the disk does.
//
// On demand it also models a disk that loses power (see crash_model.h):
// after modelCrashes(), what a crash at any moment would leave can be taken
// as a fresh folder, to start the program on again.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/crash_model.h"
#include "store/file_system.h"

namespace lodewise {

class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override;
  bool exists(std::string_view name) override;
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  void syncFolder() override;
  void syncFolderOf(std::string_view name) override;
  std::optional<FileStatus> statusOf(std::string_view name) override;
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override;

  // The content under the name, made or replaced at once (and, where crashes
  // are modelled, on the disk at once, its folder synced).
  void put(std::string_view name, std::string bytes);
  // The content under the name; raises 53 when there is none.
  const std::string& content(std::string_view name) const;
  // A second name for the file under `existing`, as a hard link makes one.
  void link(std::string_view existing, std::string_view name);

  // Whose the files are, for the judgement of what is found beside the
  // data. A file has root's 0644 until it is given other ones; one made by
  // createNew(name, permissions) is the process user's, with those bits.
  void setAttributes(std::string_view name, std::uint32_t owner, std::uint32_t group, std::uint32_t mode);
  void setProcessUser(std::uint32_t user, std::uint32_t group);
  void addGroupMember(std::uint32_t user, std::uint32_t group);
  std::unique_ptr<File> createNew(std::string_view name, std::uint32_t permissions) override;
  std::uint32_t processUser() override { return processUser_; }
  bool userInGroup(std::uint32_t user, std::uint32_t group) override;

  // Copies into a file of no name, made while unnamed files are not refused.
  std::unique_ptr<File> unnamedCopyOf(File& from, std::uint64_t length) override;
  // From now on no unnamed file can be made (a full or read-only /tmp).
  void refuseUnnamedFiles(bool refused = true) { unnamedRefused_ = refused; }
  // The unnamed copies made so far.
  int unnamedCopiesMade() const { return unnamedCopies_; }

  // The disk under a crash. From modelCrashes() on, each change (a write, a
  // truncation, a sync, a name made, renamed or removed, a folder synced)
  // is counted and reaches the disk only as crash_model.h says; what the
  // folder holds at the call is on the disk. Called again, it counts anew
  // from a disk that has everything, as after sync(1).
  void modelCrashes();
  // The changes made since modelCrashes().
  int changesMade() const;
  // `watch` is called after each change with its number, on the thread
  // that made it. Changes that `watch` itself makes count but are not watched.
  void watchChanges(std::function<void(int change)> watch);
  // The power goes after change n: later changes are still made for the
  // program, but none of them reaches the disk.
  void crashAfterChange(int n);
  // Every different folder that the crash can have left (the one of
  // crashAfterChange once that change was made; otherwise a crash now), each
  // with one way in which it comes about.
  std::vector<std::pair<CrashSurvival, CrashImage>> possibleCrashes() const;
  // What that crash left, when it went the way `survival` says (by default:
  // nothing that was not synced survived), as a fresh folder.
  MemoryFileSystem afterCrash(const CrashSurvival& survival = {}) const;
  // A fresh folder of those files, all of them on the disk.
  static MemoryFileSystem holding(const CrashImage& image);

 private:
  class OpenFile;
  struct Inode {
    std::uint64_t number = 0;
    std::string bytes;
    // Owner, group and mode; the rest of a status is the folder's to say.
    FileStatus attributes;
  };

  std::shared_ptr<Inode> newInode();
  std::uint64_t namesOf(const Inode& inode) const;
  FileStatus statusOf(const Inode& inode) const;
  // Gives the file attributes: false when the process may not give the owner.
  bool giveAttributes(Inode& inode, const FileStatus& like) const;
  const CrashModel& crashModel() const;
  // Records a change in the crash model, when there is one.
  template <class Record>
  void recordChange(Record&& record);

  std::map<std::string, std::shared_ptr<Inode>, std::less<>> files_;
  std::uint64_t nextInode_ = 1;
  std::unique_ptr<CrashModel> crashes_;
  // The disk as the crash of crashAfterChange left it.
  std::unique_ptr<CrashModel> crashed_;
  int crashAfter_ = -1;
  std::function<void(int)> watch_;
  bool watching_ = false;
  std::uint32_t processUser_ = 0;
  std::uint32_t processGroup_ = 0;
  std::set<std::pair<std::uint32_t, std::uint32_t>> members_;
  bool unnamedRefused_ = false;
  int unnamedCopies_ = 0;
};

}  // namespace lodewise
