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
  virtual void writeAt(std::uint64_t offset, std::string_view bytes) = 0;
  virtual void truncate(std::uint64_t length) = 0;
  // Makes what was written durable (on the disk, not in a cache).
  virtual void sync() = 0;
};

enum class OpenMode {
  readOnly,         // must exist
  readWriteCreate,  // created empty when missing
  createNew,        // replaces a regular file; never follows a link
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
};

// Whole-file helpers built on the seam.
std::string readWholeFile(FileSystem& files, std::string_view name);
// Writes a whole file durably: a new file's content on the disk before it returns.
void writeWholeFile(FileSystem& files, std::string_view name, std::string_view bytes);
void appendToFile(FileSystem& files, std::string_view name, std::string_view bytes);
void copyFile(FileSystem& files, std::string_view from, std::string_view to);

}  // namespace lodewise
