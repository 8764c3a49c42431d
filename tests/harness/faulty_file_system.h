#pragma once
// A FileSystem for tests that passes every operation to another one and can
// be told to fail some of them: the Nth operation of a kind, optionally only
// on one file, raises a given error number. It counts every operation of
// each kind, so a test can first run a path to learn how many writes (say) it
// makes, then run it again failing each of them in turn.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "store/file_system.h"

namespace lodewise::testing {

class FaultyFile;

enum class FileOp { open, readAt, writeAt, truncate, sync, size, exists, rename, remove, syncFolder };

std::string_view fileOpName(FileOp op);

struct Fault {
  FileOp op = FileOp::writeAt;
  // The nth operation of that kind (from 1) counted from when the fault was
  // set; 0 fails every one from then on.
  int nth = 1;
  int errorNumber = 61;
  // Only operations on this file count (for rename: either name); empty for all.
  std::string name;
  // A failing writeAt first writes this many of its bytes, as a disk that
  // fills up half-way through a write does.
  std::size_t bytesWrittenFirst = 0;
};

// Files it opens refer back to it: it must outlive them.
class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  void fail(Fault fault);
  // Shorthand: the nth operation `op` (on `name`, when given) raises errorNumber.
  void failNth(FileOp op, int nth, int errorNumber, std::string name = {});
  void failEvery(FileOp op, int errorNumber, std::string name = {});
  void clearFaults() { faults_.clear(); }
  // Every counted operation waits this long before it is made (0: none), so
  // that a process killed while it saves is caught between any two of the
  // save's steps, not only inside the slowest one. It may be changed while
  // another thread works through the file system.
  void slowDown(std::chrono::microseconds pause) { pauseMicroseconds_ = pause.count(); }

  // How many operations of the kind were made (failed ones included), on any
  // file or on the one named.
  int count(FileOp op) const;
  int count(FileOp op, std::string_view name) const;
  void resetCounts();
  // How many faults have fired.
  int faultsRaised() const { return faultsRaised_; }
  // Every open in order: the name and the mode asked for.
  const std::vector<std::pair<std::string, OpenMode>>& opens() const { return opens_; }

  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override;
  bool exists(std::string_view name) override;
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  void syncFolder() override;
  void syncFolderOf(std::string_view name) override;
  std::unique_ptr<FolderLock> lockFolder() override { return inner_.lockFolder(); }
  std::string resolve(std::string_view name) override { return inner_.resolve(name); }
  std::optional<FileStatus> statusOf(std::string_view name) override { return inner_.statusOf(name); }
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override {
    return inner_.namesStartingWith(prefix, near);
  }

 private:
  friend class FaultyFile;

  // Counts the operation; the fault that is due on it, if any.
  std::optional<Fault> due(FileOp op, std::string_view name, std::string_view otherName = {});
  // Counts the operation and raises the fault that is due on it, if any.
  void check(FileOp op, std::string_view name, std::string_view otherName = {});

  struct ArmedFault {
    Fault fault;
    int seen = 0;
  };

  FileSystem& inner_;
  std::vector<ArmedFault> faults_;
  std::map<FileOp, int> counts_;
  std::map<std::pair<FileOp, std::string>, int> countsByName_;
  std::vector<std::pair<std::string, OpenMode>> opens_;
  int faultsRaised_ = 0;
  std::atomic<std::chrono::microseconds::rep> pauseMicroseconds_{0};
};

// Raises the error of a fault, detail "injected fault".
[[noreturn]] void raiseFault(const Fault& fault);

}  // namespace lodewise::testing
