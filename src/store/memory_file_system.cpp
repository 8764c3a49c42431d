/*
 * Keeps a folder as a map from names to shared inodes, so names, hard links and open files can all
 * point at the same bytes. The work is done on the map and the inode first; then each step that
 * matters to a disk is told to the crash model, if one was started, and after that to the watcher.
 * From the model's state, live or frozen at a chosen change, a fresh folder can be built that
 * holds what a crash left. Owner, group and mode live on the inode and pass through no crash
 * record.
 */
#include "store/memory_file_system.h"

#include <algorithm>
#include <stdexcept>

#include "core/error.h"

namespace lodewise {

namespace {

[[noreturn]] void raiseMissing(std::string_view name) {
  raiseError(err::fileNotFound, std::string(name) + ": No such file or directory");
}

}  // namespace

// An open file is its inode: renames keep it, a new file under the name has
// another one.
class MemoryFileSystem::OpenFile final : public File {
 public:
  OpenFile(MemoryFileSystem& owner, std::shared_ptr<Inode> inode, bool writable)
      : owner_(owner), inode_(std::move(inode)), writable_(writable) {}

  std::uint64_t size() override { return inode_->bytes.size(); }

  std::string readAt(std::uint64_t offset, std::size_t length) override {
    // Needed before substr, which throws when the start lies beyond the end. A read that runs over
    // the end comes back short: 5 bytes asked at 8 of a 10-byte file give 2.
    if (offset >= inode_->bytes.size()) return {};
    return inode_->bytes.substr(static_cast<std::size_t>(offset), length);
  }

  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    requireWritable();
    // Writing nothing beyond the end neither makes a hole nor counts as a change.
    if (bytes.empty()) return;
    std::string& content = inode_->bytes;
    const auto at = static_cast<std::size_t>(offset);
    // Writing beyond the end leaves a hole of zeros, as a disk file does.
    if (content.size() < at + bytes.size()) content.resize(at + bytes.size(), '\0');
    // With 4 bytes held, 2 bytes written at 6 make the length 8, and positions 4 and 5 are zero.
    std::copy(bytes.begin(), bytes.end(), content.begin() + static_cast<std::ptrdiff_t>(at));
    owner_.recordChange([&](CrashModel& model) { model.wrote(inode_->number, offset, bytes); });
  }

  void truncate(std::uint64_t length) override {
    requireWritable();
    inode_->bytes.resize(static_cast<std::size_t>(length), '\0');
    owner_.recordChange([&](CrashModel& model) { model.truncated(inode_->number, length); });
  }

  // The bytes are in the inode already, so a sync matters to the crash model alone, and a
  // read-only file may ask for it too.
  void sync() override {
    owner_.recordChange([&](CrashModel& model) { model.synced(inode_->number); });
  }
  bool writable() const override { return writable_; }
  FileStatus status() override { return owner_.statusOf(*inode_); }
  bool takeAttributesOf(const FileStatus& like) override { return owner_.giveAttributes(*inode_, like); }

 private:
  void requireWritable() const {
    if (!writable_) raiseError(err::permissionDenied, "the file is open for reading only");
  }

  // A plain reference: the folder must outlive its open files and stay at its address. The inode
  // is shared instead, so it lasts after its name is removed.
  MemoryFileSystem& owner_;
  std::shared_ptr<Inode> inode_;
  bool writable_;
};

// Callers change the folder or the inode first and record afterwards, so the watcher finds the
// change made. Without a model nothing is recorded or watched.
template <class Record>
void MemoryFileSystem::recordChange(Record&& record) {
  if (!crashes_) return;
  record(*crashes_);
  const int change = crashes_->changes();
  // Frozen before the watcher runs, so that changes the watcher makes don't get into the crash
  // state.
  if (change == crashAfter_) crashed_ = std::make_unique<CrashModel>(*crashes_);
  // A change made inside the watcher comes through here again; the flag keeps it from calling the
  // watcher without end.
  if (watch_ && !watching_) {
    watching_ = true;
    try {
      watch_(change);
    } catch (...) {
      // What the watcher raises goes on to whoever made the change, which stays made and counted.
      // The flag must be cleared first, or later changes would go unwatched.
      watching_ = false;
      throw;
    }
    watching_ = false;
  }
}

std::shared_ptr<MemoryFileSystem::Inode> MemoryFileSystem::newInode() {
  auto inode = std::make_shared<Inode>();
  inode->number = nextInode_++;
  return inode;
}

std::unique_ptr<File> MemoryFileSystem::open(std::string_view name, OpenMode mode) {
  auto found = files_.find(name);
  switch (mode) {
    case OpenMode::readOnly:
      if (found == files_.end()) raiseMissing(name);
      return std::make_unique<OpenFile>(*this, found->second, false);
    case OpenMode::readWriteCreate:
      if (found == files_.end()) {
        found = files_.emplace(std::string(name), newInode()).first;
        recordChange([&](CrashModel& model) { model.named(name, found->second->number); });
      }
      return std::make_unique<OpenFile>(*this, found->second, true);
    case OpenMode::createNew: {
      // Whatever had the name goes first, as on the disk.
      if (found != files_.end()) {
        // Files already open on the old inode keep it. Replacing a name is recorded as two steps,
        // unnamed and then named, so the watcher is called in between, when the name is gone.
        files_.erase(found);
        recordChange([&](CrashModel& model) { model.unnamed(name); });
      }
      auto fresh = newInode();
      files_.emplace(std::string(name), fresh);
      recordChange([&](CrashModel& model) { model.named(name, fresh->number); });
      return std::make_unique<OpenFile>(*this, std::move(fresh), true);
    }
  }
  // Each case returns or raises, so only a mode that no case names gets here.
  raiseError(err::illegalFunctionCall);
}

bool MemoryFileSystem::exists(std::string_view name) { return files_.find(name) != files_.end(); }

void MemoryFileSystem::remove(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseMissing(name);
  files_.erase(found);
  recordChange([&](CrashModel& model) { model.unnamed(name); });
}

void MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  const auto found = files_.find(from);
  if (found == files_.end()) raiseMissing(from);
  // Comes after the check for a missing name, so renaming an absent file to itself still raises,
  // while a present one is left alone with no change counted.
  if (from == to) return;
  // Held here because erasing the entry makes `found` invalid.
  auto inode = found->second;
  files_.erase(found);
  files_.insert_or_assign(std::string(to), std::move(inode));
  recordChange([&](CrashModel& model) { model.renamed(from, to); });
}

void MemoryFileSystem::syncFolder() {
  recordChange([&](CrashModel& model) { model.folderSynced(""); });
}

void MemoryFileSystem::syncFolderOf(std::string_view name) {
  recordChange([&](CrashModel& model) { model.folderSynced(folderPartOf(name)); });
}

std::optional<FileStatus> MemoryFileSystem::statusOf(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) return std::nullopt;
  return statusOf(*found->second);
}

FileStatus MemoryFileSystem::statusOf(const Inode& inode) const {
  FileStatus status = inode.attributes;
  status.inode = inode.number;
  // Counted from the map each time: 2 after one link(), 0 for an unnamed copy or a file removed
  // while open.
  status.links = namesOf(inode);
  status.size = inode.bytes.size();
  return status;
}

bool MemoryFileSystem::giveAttributes(Inode& inode, const FileStatus& like) const {
  // Only user 0 may give a file to another owner. For process user 1000 and a file of 1000,
  // attributes owned by 0 are refused before anything is changed.
  if (processUser_ != 0 && like.owner != inode.attributes.owner) return false;
  inode.attributes.owner = like.owner;
  inode.attributes.group = like.group;
  // Keeps the permission, set-id and sticky bits and drops the file type: 0100644 becomes 0644.
  inode.attributes.mode = like.mode & 07777u;
  return true;
}

void MemoryFileSystem::setAttributes(std::string_view name, std::uint32_t owner, std::uint32_t group,
                                     std::uint32_t mode) {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseMissing(name);
  // The test sets what it likes, whoever the process is.
  found->second->attributes.owner = owner;
  found->second->attributes.group = group;
  found->second->attributes.mode = mode & 07777u;
}

void MemoryFileSystem::setProcessUser(std::uint32_t user, std::uint32_t group) {
  processUser_ = user;
  processGroup_ = group;
}

void MemoryFileSystem::addGroupMember(std::uint32_t user, std::uint32_t group) { members_.insert({user, group}); }

// Only pairs given to addGroupMember count; the group set by setProcessUser is not among them by
// itself.
bool MemoryFileSystem::userInGroup(std::uint32_t user, std::uint32_t group) {
  return members_.count({user, group}) != 0;
}

std::unique_ptr<File> MemoryFileSystem::unnamedCopyOf(File& from, std::uint64_t length) {
  if (unnamedRefused_) return nullptr;
  // Under no name, so the crash model and the folder never see it; only read.
  auto inode = newInode();
  inode->attributes.owner = processUser_;
  inode->attributes.group = processGroup_;
  inode->attributes.mode = 0600;
  for (std::uint64_t at = 0; at < length;) {
    const std::string piece =
        from.readAt(at, static_cast<std::size_t>(std::min<std::uint64_t>(length - at, kPieceSize)));
    // The source may be shorter than `length`; without this stop the loop would never end. The
    // copy is then as short as the source.
    if (piece.empty()) break;
    inode->bytes += piece;
    at += piece.size();
  }
  ++unnamedCopies_;
  // The bytes went straight into the inode, so the file can be handed out read-only. It is the
  // inode's only holder, and closing it frees the copy.
  return std::make_unique<OpenFile>(*this, std::move(inode), false);
}

std::unique_ptr<File> MemoryFileSystem::createNew(std::string_view name, std::uint32_t permissions) {
  auto file = open(name, OpenMode::createNew);
  // Set-id and sticky bits are dropped here, unlike in setAttributes: 04600 gives 0600.
  setAttributes(name, processUser_, processGroup_, permissions & 0777u);
  return file;
}

std::vector<std::string> MemoryFileSystem::namesStartingWith(std::string_view prefix, std::string_view) {
  std::vector<std::string> names;
  for (const auto& entry : files_)
    if (std::string_view{entry.first}.starts_with(prefix)) names.push_back(entry.first);
  return names;
}

std::uint64_t MemoryFileSystem::namesOf(const Inode& inode) const {
  return static_cast<std::uint64_t>(
      std::count_if(files_.begin(), files_.end(), [&](const auto& entry) { return entry.second.get() == &inode; }));
}

void MemoryFileSystem::put(std::string_view name, std::string bytes) {
  const auto found = files_.find(name);
  if (found != files_.end()) {
    files_.erase(found);
    recordChange([&](CrashModel& model) { model.unnamed(name); });
  }
  auto inode = newInode();
  inode->bytes = std::move(bytes);
  files_.emplace(std::string(name), inode);
  // One record for all the steps, so the watcher is called once, when the new content is already
  // synced.
  recordChange([&](CrashModel& model) {
    model.named(name, inode->number);
    if (!inode->bytes.empty()) model.wrote(inode->number, 0, inode->bytes);
    model.synced(inode->number);
    model.folderSynced(folderPartOf(name));
  });
}

// The reference is to the inode's own buffer: later writes show through it, and it is valid only
// while something holds the inode.
const std::string& MemoryFileSystem::content(std::string_view name) const {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseMissing(name);
  return found->second->bytes;
}

void MemoryFileSystem::link(std::string_view existing, std::string_view name) {
  const auto found = files_.find(existing);
  if (found == files_.end()) raiseMissing(existing);
  auto inode = found->second;
  files_.insert_or_assign(std::string(name), inode);
  recordChange([&](CrashModel& model) { model.named(name, inode->number); });
}

// Linked names go in with the same inode number. A crash point set earlier is forgotten, so
// crashAfterChange must be called after this; the watcher stays.
void MemoryFileSystem::modelCrashes() {
  std::map<std::string, std::pair<std::uint64_t, std::string>, std::less<>> onDisk;
  for (const auto& [name, inode] : files_) onDisk.emplace(name, std::make_pair(inode->number, inode->bytes));
  crashes_ = std::make_unique<CrashModel>(onDisk);
  crashed_.reset();
  // No count of changes equals -1, so no crash is taken.
  crashAfter_ = -1;
}

int MemoryFileSystem::changesMade() const { return crashes_ ? crashes_->changes() : 0; }

void MemoryFileSystem::watchChanges(std::function<void(int change)> watch) { watch_ = std::move(watch); }

void MemoryFileSystem::crashAfterChange(int n) {
  crashAfter_ = n;
  crashed_.reset();
  // recordChange compares only after a new change, so a count that already stands at n is caught
  // here, such as n = 0 right after modelCrashes().
  if (crashes_ && crashes_->changes() == n) crashed_ = std::make_unique<CrashModel>(*crashes_);
}

const CrashModel& MemoryFileSystem::crashModel() const {
  // The frozen state goes before the live one, so changes after the chosen crash don't show.
  if (crashed_) return *crashed_;
  if (!crashes_) throw std::logic_error("crashes are not modelled: call modelCrashes() first");
  return *crashes_;
}

std::vector<std::pair<CrashSurvival, CrashImage>> MemoryFileSystem::possibleCrashes() const {
  return crashModel().possibleImages();
}

MemoryFileSystem MemoryFileSystem::afterCrash(const CrashSurvival& survival) const {
  MemoryFileSystem files = holding(crashModel().image(survival));
  // A file made later never takes the number of one of this folder's.
  files.nextInode_ = std::max(files.nextInode_, nextInode_);
  return files;
}

MemoryFileSystem MemoryFileSystem::holding(const CrashImage& image) {
  MemoryFileSystem files;
  std::map<std::uint64_t, std::shared_ptr<Inode>> inodes;
  for (const SurvivingFile& file : image) {
    // The first entry with a number makes the inode and gives its bytes; further entries with that
    // number become links to it.
    auto& inode = inodes[file.inode];
    if (!inode) {
      inode = std::make_shared<Inode>();
      inode->number = file.inode;
      inode->bytes = file.bytes;
    }
    files.files_.insert_or_assign(file.name, inode);
    files.nextInode_ = std::max(files.nextInode_, file.inode + 1);
  }
  return files;
}

}  // namespace lodewise
