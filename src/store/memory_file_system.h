#pragma once
// A folder held in memory: the fuzz checks and the benchmarks give the
// readers of the data files their files without a disk in the way. Contents
// are shared buffers, so a file opened before createNew or a rename keeps
// seeing what it had, as an open file on the disk does.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

  // Whose the files are, for the judgement of what is found beside the
  // data. A file has root's 0644 until it is given other ones; one made by
  // createNew(name, permissions) is the process user's, with those bits.
  void setAttributes(std::string_view name, std::uint32_t owner, std::uint32_t group, std::uint32_t mode);
  void setProcessUser(std::uint32_t user, std::uint32_t group);
  void addGroupMember(std::uint32_t user, std::uint32_t group);
  std::unique_ptr<File> createNew(std::string_view name, std::uint32_t permissions) override;
  std::uint32_t processUser() override { return processUser_; }
  bool userInGroup(std::uint32_t user, std::uint32_t group) override;
  // The attributes of a content, as status() gives them.
  FileStatus attributesOf(const std::shared_ptr<std::string>& bytes) const;
  // Gives a content attributes: false when the process may not give the owner.
  bool giveAttributes(const std::shared_ptr<std::string>& bytes, const FileStatus& like);

 private:
  std::map<std::string, std::shared_ptr<std::string>, std::less<>> files_;
  // Attributes by content; a content that is gone no longer matches.
  std::vector<std::pair<std::weak_ptr<std::string>, FileStatus>> attributes_;
  std::uint32_t processUser_ = 0;
  std::uint32_t processGroup_ = 0;
  std::set<std::pair<std::uint32_t, std::uint32_t>> members_;
};

}  // namespace lodewise
