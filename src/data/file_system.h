#pragma once
// The file system of the current folder, behind a small seam so that tests
// can fail any operation. Every failure raises a numbered ProgramError whose
// detail names the cause (the system's error text).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace lodewise {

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
};

enum class OpenMode {
  readOnly,         // must exist (53 when missing)
  readWriteCreate,  // created empty when missing
  // A new, empty regular file of ours under the name. Whatever had the name
  // before (a file, a link, a file with other names) is replaced, never
  // written through: the new file is made under a unique temporary name and
  // renamed over the name at once. A folder of that name raises 75.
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
  // Takes the folder for this run alone: false when another running copy of
  // the program holds it. The lock lasts as long as this object.
  virtual bool lockFolder() { return true; }
};

// Whole-file helpers built on the seam.
// The whole content; 53 when the file is missing.
std::string readWholeFile(FileSystem& files, std::string_view name);
// Writes a whole file durably: a new file's content on the disk before it
// returns. It is all or nothing: the bytes go to a work file ".name.new"
// beside it, which is synced and then renamed over the name, so the name
// holds the old content or the new, never a part. A file held open under the
// name keeps seeing the old content: close it first and open it again after.
void writeWholeFile(FileSystem& files, std::string_view name, std::string_view bytes);
// Adds bytes at the end of the file (created when missing), durably; when the
// write fails the file is cut back to its old length and the error raised.
void appendToFile(FileSystem& files, std::string_view name, std::string_view bytes);
// A durable byte copy of `from` under the name `to`, all or nothing as writeWholeFile.
void copyFile(FileSystem& files, std::string_view from, std::string_view to);

// Writes bytes at offset and syncs. When either fails, what was there before
// is put back (the old bytes, the old length) as far as the file still lets
// it, and the first error is raised: a save is all or nothing.
void writeAllOrNothing(File& file, std::uint64_t offset, std::string_view bytes);

// Opens a record file that stays open for the run: for reading and writing,
// created empty when missing. A file that exists but may not be written (a
// write-protected file or folder) is opened read-only instead, so its data
// can still be shown; its writes then raise 70. A missing file that cannot
// be created raises 70 (or the error of the cause).
std::unique_ptr<File> openRecordFile(FileSystem& files, std::string_view name);
// Opens such a file afresh into `file`, the fresh handle before the old one
// goes: when none can be had (no file handles left, say), the one there is
// kept, and what was written through it is already on the disk, so the run
// goes on with it. The error rises only when there is no handle at all.
void reopenRecordFile(FileSystem& files, std::string_view name, std::unique_ptr<File>& file);

}  // namespace lodewise
