/*
 * Keeps the bytes and names that are certain on the disk, with queues of the changes made since,
 * and works out from them what a crash could leave. Writes, truncations and name changes only join
 * a queue; a sync of a file or folder moves what it settles into the certain state. A survival
 * says how much of each queue got through, and an image is that much replayed over the certain
 * state. Content is held by inode and names lead to inodes, so a rename moves no bytes and two
 * names of one file share them.
 */
#include "store/crash_model.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "store/file_system.h"

namespace lodewise {

namespace {

// Beyond this many ways to crash, a test has made more changes between
// syncs than the model is meant for.
constexpr std::size_t kMostSurvivals = std::size_t{1} << 16;

std::string folderOf(std::string_view name) { return std::string{folderPartOf(name)}; }

}  // namespace

std::string CrashSurvival::describe() const {
  std::ostringstream text;
  // Stays empty until a first piece is written, so it also tells at the end whether anything was
  // kept.
  const char* separator = "";
  for (const auto& [folder, kept] : namesKept) {
    if (kept == 0) continue;
    text << separator << "the first " << kept << " name changes of folder \"" << folder << "\" kept";
    separator = "; ";
  }
  for (const auto& [inode, what] : content) {
    if (what == PendingContent::lost) continue;
    text << separator << "the writes to inode " << inode << " kept";
    if (what == PendingContent::lastCutAfterItsFirstChange) text << ", the last one cut after the first byte it changes";
    if (what == PendingContent::lastCutBeforeItsLastChange) text << ", the last one cut before the last byte it changes";
    separator = "; ";
  }
  if (*separator == '\0') text << "nothing that was not synced kept";
  return text.str();
}

CrashModel::CrashModel(const std::map<std::string, std::pair<std::uint64_t, std::string>, std::less<>>& onDisk) {
  for (const auto& [name, file] : onDisk) {
    namesOnDisk_.emplace(name, file.first);
    files_[file.first].onDisk = file.second;
  }
}

CrashModel::FileHistory& CrashModel::historyOf(std::uint64_t inode) { return files_[inode]; }

namespace {

template <class Change>
void applyContentChange(std::string& bytes, const Change& change) {
  // Resizing works both ways: a length beyond the end adds zeros, so 5 on a file of 3 bytes
  // appends two.
  if (change.truncation) {
    bytes.resize(static_cast<std::size_t>(change.offset), '\0');
    return;
  }
  const auto at = static_cast<std::size_t>(change.offset);
  // Writing beyond the end leaves a hole of zeros, as on the disk.
  if (bytes.size() < at + change.bytes.size()) bytes.resize(at + change.bytes.size(), '\0');
  std::copy(change.bytes.begin(), change.bytes.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

void CrashModel::wrote(std::uint64_t inode, std::uint64_t offset, std::string_view bytes) {
  ++changes_;
  historyOf(inode).pending.push_back({false, offset, std::string{bytes}});
}

void CrashModel::truncated(std::uint64_t inode, std::uint64_t length) {
  ++changes_;
  historyOf(inode).pending.push_back({true, length, {}});
}

// Replays the pending changes in the order they were made, since a later one may overwrite or cut
// an earlier one. Pending names are untouched: the bytes are certain now, but a new name for them
// still waits for its folder.
void CrashModel::synced(std::uint64_t inode) {
  ++changes_;
  FileHistory& history = historyOf(inode);
  for (const ContentChange& change : history.pending) applyContentChange(history.onDisk, change);
  history.pending.clear();
}

// One queue serves all folders, because a later change may act on a name that an earlier one made
// in another folder.
void CrashModel::recordName(NameChange change) {
  ++changes_;
  pendingNames_.push_back(std::move(change));
}

void CrashModel::named(std::string_view name, std::uint64_t inode) {
  // A new file is empty on the disk until its writes are synced.
  historyOf(inode);
  recordName({NameChange::Kind::name, std::string{name}, {}, inode, {folderOf(name)}});
}

void CrashModel::unnamed(std::string_view name) {
  recordName({NameChange::Kind::unname, std::string{name}, {}, 0, {folderOf(name)}});
}

void CrashModel::renamed(std::string_view from, std::string_view to) {
  // The folders form a set, so a rename inside one folder waits for one sync and a rename between
  // two waits for both.
  recordName({NameChange::Kind::rename, std::string{from}, std::string{to}, 0, {folderOf(from), folderOf(to)}});
}

void CrashModel::folderSynced(std::string_view folder) {
  ++changes_;
  for (NameChange& change : pendingNames_) change.unsynced.erase(std::string{folder});
  // The oldest changes that are certain now join what is on the disk; a
  // certain one behind an uncertain one (a rename between folders) waits.
  std::size_t settled = 0;
  // Stops at the first change still waiting for a folder. With a rename from A to B followed by a
  // new name in A, syncing A settles neither; syncing B then settles both, in order.
  for (; settled < pendingNames_.size() && pendingNames_[settled].unsynced.empty(); ++settled) {
    const NameChange& change = pendingNames_[settled];
    switch (change.kind) {
      case NameChange::Kind::name: namesOnDisk_[change.name] = change.inode; break;
      case NameChange::Kind::unname: namesOnDisk_.erase(change.name); break;
      case NameChange::Kind::rename:
        if (const auto found = namesOnDisk_.find(change.name); found != namesOnDisk_.end()) {
          const std::uint64_t inode = found->second;
          namesOnDisk_.erase(found);
          namesOnDisk_[change.to] = inode;
        }
        break;
    }
  }
  pendingNames_.erase(pendingNames_.begin(), pendingNames_.begin() + static_cast<std::ptrdiff_t>(settled));
}

// Only a write of two bytes or more at the end of the queue can be cut; a truncation there is
// whole or lost.
bool CrashModel::endsInAWrite(const FileHistory& history) {
  return !history.pending.empty() && !history.pending.back().truncation && history.pending.back().bytes.size() >= 2;
}

std::string CrashModel::contentAfterCrash(std::uint64_t inode, PendingContent what) const {
  const auto found = files_.find(inode);
  if (found == files_.end()) return {};
  const FileHistory& history = found->second;
  std::string bytes = history.onDisk;
  if (what == PendingContent::lost) return bytes;
  // A cut asked of a file whose last change cannot be cut counts as keeping everything.
  const bool cut = what != PendingContent::kept && endsInAWrite(history);
  const std::size_t whole = history.pending.size() - (cut ? 1 : 0);
  for (std::size_t i = 0; i < whole; ++i) applyContentChange(bytes, history.pending[i]);
  if (!cut) return bytes;

  // The last write in part: up to the first byte it changes, or up to
  // the last one; bytes past the end of the file all change it.
  ContentChange part = history.pending.back();
  const auto at = static_cast<std::size_t>(part.offset);
  // Compares with the content after the earlier pending changes, not with what is on the disk,
  // since those are kept whole here.
  const auto changes = [&](std::size_t i) { return at + i >= bytes.size() || bytes[at + i] != part.bytes[i]; };
  std::size_t first = 0;
  while (first < part.bytes.size() && !changes(first)) ++first;
  std::size_t last = part.bytes.size();
  while (last > first && !changes(last - 1)) --last;
  // Without this return, the cut after the first change would lengthen the write by a zero byte.
  if (first == part.bytes.size()) return bytes;  // it changes nothing
  // For "aXYZe" written over "abcde", first is 1 and last is 4: the early cut writes "aX" and
  // leaves "aXcde", the late one writes "aXY" and leaves "aXYde".
  part.bytes.resize(what == PendingContent::lastCutAfterItsFirstChange ? first + 1 : last - 1);
  applyContentChange(bytes, part);
  return bytes;
}

CrashImage CrashModel::image(const CrashSurvival& survival) const {
  std::map<std::string, std::uint64_t, std::less<>> names = namesOnDisk_;
  // How many of each folder's uncertain changes have been met so far.
  std::map<std::string, std::size_t> met;
  for (const NameChange& change : pendingNames_) {
    // A change with no folder left to sync, queued behind an uncertain one, skips the loop below
    // and so survives whatever the survival says.
    bool survives = true;
    for (const std::string& folder : change.unsynced) {
      // Counted in each folder even when the change is already known to be lost, as the kept
      // numbers are positions in that folder's queue. With 2 kept, indexes 0 and 1 pass and 2
      // fails; a rename between folders must pass in both.
      const std::size_t index = met[folder]++;
      const auto kept = survival.namesKept.find(folder);
      if (kept == survival.namesKept.end() || index >= kept->second) survives = false;
    }
    if (!survives) continue;
    switch (change.kind) {
      case NameChange::Kind::name: names[change.name] = change.inode; break;
      case NameChange::Kind::unname: names.erase(change.name); break;
      case NameChange::Kind::rename:
        // A rename whose file never reached the disk under its old name changes nothing.
        if (const auto found = names.find(change.name); found != names.end()) {
          const std::uint64_t inode = found->second;
          names.erase(found);
          names[change.to] = inode;
        }
        break;
    }
  }
  CrashImage image;
  for (const auto& [name, inode] : names) {
    const auto what = survival.content.find(inode);
    // The names come from a sorted map, so equal folders give equal images that can be compared
    // directly.
    image.push_back({name, inode, contentAfterCrash(inode, what == survival.content.end() ? PendingContent::lost : what->second)});
  }
  return image;
}

std::vector<CrashSurvival> CrashModel::possibleSurvivals() const {
  std::map<std::string, std::size_t> pendingIn;
  for (const NameChange& change : pendingNames_)
    for (const std::string& folder : change.unsynced) ++pendingIn[folder];

  // Starts from the one way that keeps nothing, and each branching step multiplies the list.
  // Folders with 2 and 1 pending changes give 3 * 2 = 6 ways, and a file ending in a write that
  // can be cut makes them 24.
  std::vector<CrashSurvival> survivals{CrashSurvival{}};
  const auto branch = [&](auto&& each) {
    std::vector<CrashSurvival> next;
    for (const CrashSurvival& survival : survivals) each(survival, next);
    if (next.size() > kMostSurvivals) throw std::length_error("too many ways to crash between two syncs");
    survivals = std::move(next);
  };
  for (const auto& [folder, count] : pendingIn) {
    branch([&, &folder = folder, count = count](const CrashSurvival& survival, std::vector<CrashSurvival>& next) {
      for (std::size_t kept = 0; kept <= count; ++kept) {
        CrashSurvival more = survival;
        // Zero is left out of the map, as image() reads a folder not listed as none kept.
        if (kept > 0) more.namesKept[folder] = kept;
        next.push_back(std::move(more));
      }
    });
  }
  // Only files that a name may lead to after the crash matter.
  std::set<std::uint64_t> reachable;
  for (const auto& entry : namesOnDisk_) reachable.insert(entry.second);
  // A rename needs no entry here: it can only pass on an inode that a name on the disk or a
  // pending new name already brought in.
  for (const NameChange& change : pendingNames_)
    if (change.kind == NameChange::Kind::name) reachable.insert(change.inode);
  for (const auto& [inode, history] : files_) {
    if (history.pending.empty() || !reachable.contains(inode)) continue;
    const bool canTear = endsInAWrite(history);
    branch([&, inode = inode](const CrashSurvival& survival, std::vector<CrashSurvival>& next) {
      next.push_back(survival);
      for (const PendingContent what : {PendingContent::kept, PendingContent::lastCutAfterItsFirstChange,
                                        PendingContent::lastCutBeforeItsLastChange}) {
        if (what != PendingContent::kept && !canTear) continue;
        CrashSurvival more = survival;
        more.content[inode] = what;
        next.push_back(std::move(more));
      }
    });
  }
  return survivals;
}

std::vector<std::pair<CrashSurvival, CrashImage>> CrashModel::possibleImages() const {
  std::vector<std::pair<CrashSurvival, CrashImage>> images;
  for (CrashSurvival& survival : possibleSurvivals()) {
    CrashImage image = this->image(survival);
    // Different survivals can give the same folder, as when a cut write changes a single byte. The
    // first one found is kept, and the list begins with the survival that keeps nothing.
    const bool known = std::any_of(images.begin(), images.end(), [&](const auto& seen) { return seen.second == image; });
    if (!known) images.emplace_back(std::move(survival), std::move(image));
  }
  return images;
}

}  // namespace lodewise
