#pragma once
// The file system of the program's folder, behind a small seam so that tests
// can fail any operation. Every failure raises a numbered ProgramError whose
// detail names the cause (the system's error text).
//
// Names are of files in the folder; a name that starts with "/" is a file
// elsewhere (where a symbolic link of the folder leads, see resolve).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lodewise {

// What a name is: a file of data, or something else under its name.
enum class FileKind { regular, directory, symbolicLink, other };

// What the system knows of a file itself, whatever name it is reached by.
struct FileStatus {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // Names the file has; 0 once it has been removed from its folder.
  std::uint64_t links = 1;
  std::uint32_t mode = 0644;  // permission bits
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  FileKind kind = FileKind::regular;
  std::uint64_t size = 0;  // bytes, as the system said when it was asked

  bool sameFileAs(const FileStatus& other) const { return device == other.device && inode == other.inode; }
};

enum class DataLock { shared, exclusive };

// An open file, addressed by byte offset.
class File {
 public:
  virtual ~File() = default;
  virtual std::uint64_t size() = 0;
  // Reads up to length bytes at offset; fewer at the end of the file.
  virtual std::string readAt(std::uint64_t offset, std::size_t length) = 0;
  // Writes all bytes at offset or raises; a short write is a failure.
  // A file opened read-only raises 70 "Permission denied".
  virtual void writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  virtual void truncate(std::uint64_t length) = 0;
  // Makes what was written durable (on the disk, not in a cache).
  virtual void sync() = 0;
  // False for a file that could only be opened for reading.
  virtual bool writable() const { return true; }

  // The file's identity, names, mode, owner and group.
  virtual FileStatus status() = 0;
  // Gives the file the mode, owner and group of `like`. False when the
  // system does not let this process give them (an owner that is not its
  // own to give); other failures raise.
  virtual bool takeAttributesOf(const FileStatus& like) = 0;
  // Takes the file for this run alone, without waiting: false when another
  // running copy holds it, through whatever name. It lasts until the file is
  // closed, and the system drops it when the process ends, however it ends.
  virtual bool lockForRun() { return true; }
  // Waits for the lock that keeps readers and a writer apart: shared for a
  // reader, exclusive for a writer. unlockData gives it up.
  virtual void lockData(DataLock) {}
  virtual void unlockData() {}
};

// A lock on the folder, given up when it goes.
class FolderLock {
 public:
  virtual ~FolderLock() = default;
};

enum class OpenMode {
  readOnly,         // must exist (53 when missing)
  readWriteCreate,  // created empty when missing
  // A new, empty regular file of ours under the name. Whatever had the name
  // before (a file, a link, a file with other names) is removed first and
  // never written through. A folder of that name raises 75.
  createNew,
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual std::unique_ptr<File> open(std::string_view name, OpenMode mode) = 0;
  virtual bool exists(std::string_view name) = 0;
  // Removing a missing file raises error 53.
  virtual void remove(std::string_view name) = 0;
  // Atomically replaces `to` by `from`.
  virtual void rename(std::string_view from, std::string_view to) = 0;
  // Makes creations, renames and removals in the folder durable.
  virtual void syncFolder() = 0;
  // The same for the folder that holds the named file (a file elsewhere).
  virtual void syncFolderOf(std::string_view name) {
    static_cast<void>(name);
    syncFolder();
  }
  // Takes the folder for this run alone: nothing when another running copy
  // of the program holds it. The lock lasts as long as what is returned.
  virtual std::unique_ptr<FolderLock> lockFolder() { return std::make_unique<FolderLock>(); }

  // Where the name leads: a symbolic link is followed to the name of the
  // file it points to (also when that file does not exist yet); any other
  // name comes back as it is.
  virtual std::string resolve(std::string_view name) { return std::string{name}; }
  // The file the name leads to now (links followed); nothing when it leads
  // to no file.
  virtual std::optional<FileStatus> statusOf(std::string_view name) = 0;
  // The names in the folder that holds `near` (the program's own folder for
  // a plain name) that start with `prefix`, as names this seam takes.
  virtual std::vector<std::string> namesStartingWith(std::string_view prefix, std::string_view near = {}) = 0;

  // What follows tells whose a file is, so that a file found beside the
  // data can be judged by who could have made it (see file_trust.h).

  // A new, empty regular file as createNew makes it, born with no more
  // permission bits than `permissions` (the process's umask may take more
  // away): there is no moment in which anyone those bits leave out can open
  // it. A seam that keeps no permissions makes it as createNew does.
  virtual std::unique_ptr<File> createNew(std::string_view name, std::uint32_t permissions) {
    static_cast<void>(permissions);
    return open(name, OpenMode::createNew);
  }
  // The name itself, a symbolic link not followed: its owner, mode and kind.
  virtual std::optional<FileStatus> entryStatusOf(std::string_view name) { return statusOf(name); }
  // The folder that holds the name (the program's own folder for a plain
  // name); nothing when it cannot be looked at.
  virtual std::optional<FileStatus> folderStatusOf(std::string_view name) {
    static_cast<void>(name);
    return std::nullopt;
  }
  // The names a name passes through to its file: the name itself, then
  // where each symbolic link of the chain leads, the last being the file
  // (which need not exist). One name when it is no link.
  virtual std::vector<std::string> linkChainOf(std::string_view name) { return {std::string{name}}; }
  // The user the program runs as.
  virtual std::uint32_t processUser() { return 0; }
  // Whether the user is a member of the group (as its own group or one of
  // its others), as the system's user database says.
  virtual bool userInGroup(std::uint32_t user, std::uint32_t group) {
    static_cast<void>(user);
    static_cast<void>(group);
    return false;
  }
  // The user's name for messages; its number when it has none.
  virtual std::string userName(std::uint32_t user) { return std::to_string(user); }

  // The first `length` bytes of `from` (fewer when it is shorter) in a new
  // file that has no name and can never be given one, readable by this
  // process alone and gone when it is closed: a reader copies a file's state
  // into it and goes on reading there, whatever later becomes of the file.
  // Nothing when no such file can be made or filled (no room for it, no
  // support for unnamed files); a failure to read `from` raises. A seam that
  // has no place for such files gives nothing.
  virtual std::unique_ptr<File> unnamedCopyOf(File& from, std::uint64_t length) {
    static_cast<void>(from);
    static_cast<void>(length);
    return nullptr;
  }
};

// The folder part of a name ("" for a file of the program's folder) and the
// rest: "/data/trucks.dat" is "/data/" and "trucks.dat".
std::string_view folderPartOf(std::string_view name);
std::string_view basePartOf(std::string_view name);

// Whole-file helpers built on the seam.
// What a whole-file write that returns tells: the new content is under the
// name, and either the disk confirmed the name or it did not (the folder
// could not be synced after the rename), which `unconfirmed` says: the
// write is done, but a power cut before the disk catches up could undo it.
struct Durability {
  std::optional<int> unconfirmed;  // the error number of the folder's sync
  std::string unconfirmedReason;   // its text, for messages
  bool confirmed() const { return !unconfirmed; }
};

// Writes a whole file durably: a new file's content on the disk before it
// returns. It is all or nothing: the bytes go to a work file ".name.new"
// beside it, which is synced and then renamed over the name, so the name
// holds the old content or the new, never a part. A failure before the
// rename raises with the old content kept. With `like`, the new file is
// born with no permission bits that file lacks and given its owner, group
// and mode where it may be (see createWorkFile).
Durability writeWholeFile(FileSystem& files, std::string_view name, std::string_view bytes,
                          const std::optional<FileStatus>& like = std::nullopt);
// The same with the content written by `fill` into the new file from its start.
Durability replaceWholeFile(FileSystem& files, std::string_view name, const std::function<void(File&)>& fill,
                            const std::optional<FileStatus>& like = std::nullopt);
// Removes the file when it is there; a failure is not raised (for tidying up).
void removeIfThere(FileSystem& files, std::string_view name);
// Removes what whole-file writes of these files left when they were cut
// short: ".name.new" and the ".name.new.*" of earlier versions, beside each
// file. Nothing it cannot remove is raised. With `listedHere`, the names of
// the program's own folder as namesStartingWith("") gave them, that folder
// is not listed again: a start lists it once for all its tidying.
void removeWorkFilesOf(FileSystem& files, const std::vector<std::string>& names,
                       const std::vector<std::string>* listedHere = nullptr);
// A durable byte copy of `from` under the name `to`, all or nothing as
// writeWholeFile, made in pieces so that a file of any size is copied in
// little memory.
Durability copyFile(FileSystem& files, std::string_view from, std::string_view to);
// The same from a file already open.
Durability copyFile(FileSystem& files, File& from, std::string_view to);
// Reads a file piece by piece from the start: `take` gets each piece in turn
// and says whether to go on. 53 when the file is missing.
template <class Take>
void readInPieces(File& file, Take&& take);
inline constexpr std::size_t kPieceSize = 64 * 1024;
// The pieces of a file from its start, one a call, empty at its end: for a
// reader that takes a file piece by piece. It keeps the file open.
std::function<std::string()> piecesOf(std::unique_ptr<File> file);

// Writes bytes at offset and syncs. When either fails, what was there before
// is put back (the old bytes, the old length) as far as the file still lets
// it, and the first error is raised.
void writeAllOrNothing(File& file, std::uint64_t offset, std::string_view bytes);

// Opens a file that stays open for the run: for reading and writing, created
// empty when missing. A file that exists but may not be written (a
// write-protected file or folder) is opened read-only instead, so its data
// can still be shown; its writes then raise 70. A missing file that cannot
// be created raises 70 (or the error of the cause).
std::unique_ptr<File> openRecordFile(FileSystem& files, std::string_view name);

// Calls step(at, count) over [0, length) in pieces of at most kPieceSize bytes.
template <class Step>
void forEachPiece(std::uint64_t length, Step&& step) {
  for (std::uint64_t at = 0; at < length; at += kPieceSize)
    step(at, static_cast<std::size_t>(length - at < kPieceSize ? length - at : kPieceSize));
}

template <class Take>
void readInPieces(File& file, Take&& take) {
  for (std::uint64_t at = 0;;) {
    const std::string piece = file.readAt(at, kPieceSize);
    if (piece.empty() || !take(std::string_view{piece})) return;
    at += piece.size();
  }
}

}  // namespace lodewise
