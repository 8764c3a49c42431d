#include "store/file_trust.h"

#include <vector>

namespace lodewise {

namespace {

constexpr std::uint32_t kRoot = 0;
constexpr std::uint32_t kGroupWrite = 020;
constexpr std::uint32_t kOthersWrite = 002;

constexpr std::string_view kWhatToDo = ": it was not used; remove it or ask its owner";

ProgramError refusalOf(std::string_view subject, std::string words, SourcePlace where = SourcePlace::current()) {
  ProgramError error(err::permissionDenied, where);
  error.withReason(std::move(words));
  error.withSubject(std::string{subject});
  return error;
}

// Whether people who may not write the data file may write the found one:
// everyone when everyone may write it, and its group's members unless they
// are the data file's own writing group.
bool writableByMoreThan(const FileStatus& found, const std::optional<FileStatus>& data) {
  const bool everyoneWritesData = data && (data->mode & kOthersWrite) != 0;
  if ((found.mode & kOthersWrite) != 0 && !everyoneWritesData) return true;
  if ((found.mode & kGroupWrite) != 0) {
    const bool groupWritesData = data && (data->mode & kGroupWrite) != 0 && data->group == found.group;
    if (!everyoneWritesData && !groupWritesData) return true;
  }
  return false;
}

// A folder in which others than this user (and root) may make names.
bool othersMayWrite(FileSystem& files, const std::optional<FileStatus>& folder) {
  if (!folder) return true;
  if ((folder->mode & (kGroupWrite | kOthersWrite)) != 0) return true;
  return folder->owner != files.processUser() && folder->owner != kRoot;
}

}  // namespace

bool couldWrite(FileSystem& files, std::uint32_t user, const FileStatus& file) {
  if (user == kRoot || user == file.owner) return true;
  if ((file.mode & kOthersWrite) != 0) return true;
  return (file.mode & kGroupWrite) != 0 && files.userInGroup(user, file.group);
}

DataFileFacts dataFileFacts(FileSystem& files, std::string_view name) {
  return DataFileFacts{std::string{name}, files.statusOf(name)};
}

FoundFile examineFoundFile(FileSystem& files, std::string_view name, const DataFileFacts& data) {
  FoundFile found;
  found.status = files.entryStatusOf(name);
  if (!found.status) return found;
  const FileStatus& entry = *found.status;
  const bool ownerCouldWrite =
      entry.owner == kRoot ||
      (data.status ? couldWrite(files, entry.owner, *data.status) : entry.owner == files.processUser());
  const bool isLink = entry.kind == FileKind::symbolicLink;
  if (!ownerCouldWrite) {
    found.standing = FoundFile::Standing::refused;
    found.refusal = refusalOf(name, std::string{isLink ? "is a link of the user " : "belongs to the user "} +
                                        files.userName(entry.owner) + ", who cannot write " + data.name +
                                        std::string{kWhatToDo});
    return found;
  }
  if (isLink) {
    found.standing = FoundFile::Standing::link;
    return found;
  }
  if (writableByMoreThan(entry, data.status)) {
    found.standing = FoundFile::Standing::refused;
    found.refusal =
        refusalOf(name, "may be written by users who cannot write " + data.name + std::string{kWhatToDo});
    return found;
  }
  found.standing = FoundFile::Standing::usable;
  return found;
}

void requireNameFree(FileSystem& files, std::string_view name, const DataFileFacts& data) {
  const FoundFile found = examineFoundFile(files, name, data);
  if (found.refused()) throw *found.refusal;
}

std::string resolveDataFileName(FileSystem& files, std::string_view name) {
  const std::vector<std::string> chain = files.linkChainOf(name);
  if (chain.size() == 1) return chain.front();
  const std::string& target = chain.back();
  const std::optional<FileStatus> targetStatus = files.statusOf(target);
  // Who may make the file where a dangling chain leads: who may write its folder.
  const std::optional<FileStatus> targetFolder = targetStatus ? std::nullopt : files.folderStatusOf(target);
  for (std::size_t i = 0; i + 1 < chain.size(); ++i) {
    const std::string& link = chain[i];
    if (!othersMayWrite(files, files.folderStatusOf(link))) continue;
    const std::optional<FileStatus> entry = files.entryStatusOf(link);
    if (!entry) continue;  // gone since the chain was read: nothing is followed through it
    const std::uint32_t owner = entry->owner;
    if (owner == kRoot || owner == files.processUser()) continue;
    const bool ownerCouldWrite = targetStatus   ? couldWrite(files, owner, *targetStatus)
                                 : targetFolder ? couldWrite(files, owner, *targetFolder)
                                                : false;
    if (!ownerCouldWrite)
      throw refusalOf(link, "is a link of the user " + files.userName(owner) + ", who cannot write " + target +
                             ": it was not followed; remove it or ask its owner");
  }
  return target;
}

std::unique_ptr<File> createWorkFile(FileSystem& files, std::string_view name,
                                     const std::optional<FileStatus>& like) {
  if (!like) return files.open(name, OpenMode::createNew);
  // Born with the bits of the owner and of everyone, never the group's: the
  // group it is born with may not be the data file's.
  const std::uint32_t born = (like->mode & 0606u) | 0600u;
  auto file = files.createNew(name, born);
  // Its owner must be able to read it back and roll it back.
  FileStatus wanted = *like;
  wanted.mode = (like->mode & 0666u) | 0600u;
  if (file->takeAttributesOf(wanted)) return file;
  // An owner this process cannot give: the file stays its own, in the data
  // file's group where it may be given that.
  const FileStatus own = file->status();
  wanted.owner = own.owner;
  if (file->takeAttributesOf(wanted)) return file;
  wanted.group = own.group;
  wanted.mode = born;
  file->takeAttributesOf(wanted);
  return file;
}

}  // namespace lodewise
