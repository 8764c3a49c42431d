#include "store/memory_file_system.h"

#include <algorithm>

#include "core/error.h"

namespace lodewise {

namespace {

// A file's identity is its content buffer: renames keep it, a new file
// under the name has another one.
FileStatus statusOfBuffer(const std::string* bytes, std::uint64_t links) {
  FileStatus status;
  status.inode = reinterpret_cast<std::uintptr_t>(bytes);
  status.links = links;
  return status;
}

class MemoryFile final : public File {
 public:
  MemoryFile(MemoryFileSystem& owner, std::shared_ptr<std::string> bytes, bool writable)
      : owner_(owner), bytes_(std::move(bytes)), writable_(writable) {}

  std::uint64_t size() override { return bytes_->size(); }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    if (offset >= bytes_->size()) return {};
    return bytes_->substr(static_cast<std::size_t>(offset), length);
  }

  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    requireWritable();
    const auto at = static_cast<std::size_t>(offset);
    // Writing beyond the end leaves a hole of zeros, as a disk file does.
    if (bytes_->size() < at + bytes.size()) bytes_->resize(at + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(at));
  }

  void truncate(std::uint64_t length) override {
    requireWritable();
    bytes_->resize(static_cast<std::size_t>(length), '\0');
  }

  void sync() override {}
  bool writable() const override { return writable_; }
  FileStatus status() override {
    FileStatus status = owner_.attributesOf(bytes_);
    const FileStatus identity = statusOfBuffer(bytes_.get(), owner_.namesOf(bytes_.get()));
    status.inode = identity.inode;
    status.links = identity.links;
    status.size = bytes_->size();
    return status;
  }
  bool takeAttributesOf(const FileStatus& like) override { return owner_.giveAttributes(bytes_, like); }

 private:
  void requireWritable() const {
    if (!writable_) raiseError(err::permissionDenied, "the file is open for reading only");
  }

  MemoryFileSystem& owner_;
  std::shared_ptr<std::string> bytes_;
  bool writable_;
};

[[noreturn]] void raiseMissing(std::string_view name) {
  raiseError(err::fileNotFound, std::string(name) + ": No such file or directory");
}

}  // namespace

std::unique_ptr<File> MemoryFileSystem::open(std::string_view name, OpenMode mode) {
  auto found = files_.find(name);
  switch (mode) {
    case OpenMode::readOnly:
      if (found == files_.end()) raiseMissing(name);
      return std::make_unique<MemoryFile>(*this, found->second, false);
    case OpenMode::readWriteCreate:
      if (found == files_.end())
        found = files_.emplace(std::string(name), std::make_shared<std::string>()).first;
      return std::make_unique<MemoryFile>(*this, found->second, true);
    case OpenMode::createNew: {
      auto fresh = std::make_shared<std::string>();
      files_.insert_or_assign(std::string(name), fresh);
      return std::make_unique<MemoryFile>(*this, std::move(fresh), true);
    }
  }
  raiseError(err::illegalFunctionCall);
}

bool MemoryFileSystem::exists(std::string_view name) { return files_.find(name) != files_.end(); }

void MemoryFileSystem::remove(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseMissing(name);
  files_.erase(found);
}

void MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  const auto found = files_.find(from);
  if (found == files_.end()) raiseMissing(from);
  auto bytes = found->second;
  files_.erase(found);
  files_.insert_or_assign(std::string(to), std::move(bytes));
}

std::optional<FileStatus> MemoryFileSystem::statusOf(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  FileStatus status = attributesOf(found->second);
  const FileStatus identity = statusOfBuffer(found->second.get(), namesOf(found->second.get()));
  status.inode = identity.inode;
  status.links = identity.links;
  status.size = found->second->size();
  return status;
}

std::vector<std::string> MemoryFileSystem::namesStartingWith(std::string_view prefix, std::string_view) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_)
    if (std::string_view{name}.starts_with(prefix)) names.push_back(name);
  return names;
}

std::uint64_t MemoryFileSystem::namesOf(const std::string* bytes) const {
  return static_cast<std::uint64_t>(
      std::count_if(files_.begin(), files_.end(), [&](const auto& entry) { return entry.second.get() == bytes; }));
}

void MemoryFileSystem::put(std::string_view name, std::string bytes) {
  files_.insert_or_assign(std::string(name), std::make_shared<std::string>(std::move(bytes)));
}

const std::string& MemoryFileSystem::content(std::string_view name) const {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseMissing(name);
  return *found->second;
}

FileStatus MemoryFileSystem::attributesOf(const std::shared_ptr<std::string>& bytes) const {
  for (const auto& [content, attributes] : attributes_)
    if (content.lock() == bytes) return attributes;
  return FileStatus{};
}

bool MemoryFileSystem::giveAttributes(const std::shared_ptr<std::string>& bytes, const FileStatus& like) {
  const FileStatus now = attributesOf(bytes);
  if (processUser_ != 0 && like.owner != now.owner) return false;
  std::erase_if(attributes_, [&](const auto& entry) { return entry.first.expired() || entry.first.lock() == bytes; });
  FileStatus given;
  given.owner = like.owner;
  given.group = like.group;
  given.mode = like.mode & 07777u;
  attributes_.emplace_back(bytes, given);
  return true;
}

void MemoryFileSystem::setAttributes(std::string_view name, std::uint32_t owner, std::uint32_t group,
                                     std::uint32_t mode) {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseMissing(name);
  const std::uint32_t user = processUser_;
  processUser_ = 0;  // the test sets what it likes
  FileStatus like;
  like.owner = owner;
  like.group = group;
  like.mode = mode;
  giveAttributes(found->second, like);
  processUser_ = user;
}

void MemoryFileSystem::setProcessUser(std::uint32_t user, std::uint32_t group) {
  processUser_ = user;
  processGroup_ = group;
}

void MemoryFileSystem::addGroupMember(std::uint32_t user, std::uint32_t group) { members_.insert({user, group}); }

bool MemoryFileSystem::userInGroup(std::uint32_t user, std::uint32_t group) {
  return members_.count({user, group}) != 0;
}

std::unique_ptr<File> MemoryFileSystem::createNew(std::string_view name, std::uint32_t permissions) {
  auto file = open(name, OpenMode::createNew);
  setAttributes(name, processUser_, processGroup_, permissions & 0777u);
  return file;
}

}  // namespace lodewise
