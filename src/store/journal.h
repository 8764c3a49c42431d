#pragma once
// The rollback journal that makes a change to a data file all or nothing
// without replacing the file, so that it keeps its mode, owner, group, links
// and locks.
//
// Before a change overwrites bytes of the file in place, the bytes it will
// overwrite (and the file's length) go to "<file>-journal" beside it, which
// is synced, its name made durable, and only then the file is changed and
// synced. Removing the journal commits the change. A journal found later
// means the change was cut short: rolling it back puts the old bytes and the
// old length back, so the file is as before the change, byte for byte. A
// journal that is itself incomplete (cut short while being written, before
// the file was touched) fails its checksum and is only removed.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "store/file_system.h"

namespace lodewise {

std::string journalNameFor(std::string_view dataName);

// Bytes given piece by piece: `count` bytes from `at`.
using ByteSource = std::function<std::string(std::uint64_t at, std::size_t count)>;

// A change of a file: `length` new bytes at `offset` (given in pieces by
// `newBytes(at, count)`, `at` counted from `offset`), after which the file
// is `newSize` long: equal to or more than offset + length, or less to cut
// its end off.
struct FileChange {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  ByteSource newBytes;
  std::uint64_t newSize = 0;
  // Called once the journal is durable, before the file is touched: a step
  // that must come between (the purge sets its marks aside there). What it
  // raises ends the change with the file untouched.
  std::function<void()> onceJournalled;
};

// The change for bytes held in memory; the file keeps its length or grows.
FileChange overwriteWith(std::uint64_t offset, std::string_view bytes, std::uint64_t currentSize);

// Makes the change under a journal. When a step fails, the file is rolled
// back before the error rises; if even that fails, the journal stays and the
// next rollBackJournal puts the file back.
void changeUnderJournal(FileSystem& files, File& data, std::string_view dataName, const FileChange& change);

// Puts the file back as it was before a change that a journal says was cut
// short, and removes the journal; removes a journal that is incomplete or
// belongs to another file. True when the file was rolled back.
bool rollBackJournal(FileSystem& files, File& data, std::string_view dataName);

// For a reader that may not write, or a file whose rollback failed: the
// length and the bytes of [offset, offset + length) as they were before the
// change that a complete journal describes; nothing when there is no such
// journal.
struct ContentBefore {
  std::uint64_t size = 0;
  std::string bytes;
};
std::optional<ContentBefore> readBeforeJournal(FileSystem& files, File& data, std::string_view dataName,
                                               std::uint64_t offset, std::size_t length);

}  // namespace lodewise
