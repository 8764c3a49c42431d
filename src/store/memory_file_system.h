#pragma once
// A folder held in memory: the fuzz checks and the benchmarks give the
// readers of the data files their files without a disk in the way. Contents
// are shared buffers, so a file opened before createNew or a rename keeps
// seeing what it had, as an open file on the disk does.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "store/file_system.h"

namespace lodewise {

class MemoryFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override;
  bool exists(std::string_view name) override;
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  void syncFolder() override {}
  std::optional<FileStatus> statusOf(std::string_view name) override;
  std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near) override;

  // The content under the name, made or replaced at once.
  void put(std::string_view name, std::string bytes);
  // The content under the name; raises 53 when there is none.
  const std::string& content(std::string_view name) const;
  // How many names hold this content (0 once it has none).
  std::uint64_t namesOf(const std::string* bytes) const;

 private:
  std::map<std::string, std::shared_ptr<std::string>, std::less<>> files_;
};

}  // namespace lodewise
