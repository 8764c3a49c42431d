#pragma once
// One state of a data file, for a reader that takes it a piece at a time
// and may stop for long between pieces (its output blocked behind a pager).
// Read under the shared data lock, as DataFile::readConsistently reads, and
// kept as it stood then: a save made while the pieces are read never shows
// in them, and a purge that moves records up and cuts the file shorter
// cannot make a record appear twice or not at all.
//
// How it is kept, in order of preference:
// - a file of no more than a given length is read into memory at once;
// - a longer one is copied, under the lock, into a file that has no name
//   (FileSystem::unnamedCopyOf), and the lock is given up: a save never
//   waits on the reader;
// - where no such file can be made (a full or read-only temporary folder,
//   a file system without unnamed files), the lock is held until the
//   snapshot goes: the state is still one, but saves wait for the reader.
// A snapshot taken with holding::always never copies: for a reader that
// makes one pass and writes only after it.

#include <cstdint>
#include <memory>
#include <string>

#include "store/data_file.h"
#include "store/file_system.h"

namespace lodewise {

class DataSnapshot {
 public:
  enum class Kind { inMemory, copied, lockHeld };
  enum class Holding { onlyWhereNoCopy, always };

  // Raises, naming the file, as its reads do; nothing is held when it does.
  DataSnapshot(DataFile& file, std::uint64_t keptInMemoryUpTo, Holding holding = Holding::onlyWhereNoCopy);
  ~DataSnapshot();
  DataSnapshot(const DataSnapshot&) = delete;
  DataSnapshot& operator=(const DataSnapshot&) = delete;

  Kind kind() const { return kind_; }
  // The length of the file in the state kept.
  std::uint64_t size() const { return size_; }
  // Bytes of [offset, offset + length) of that state; fewer at its end.
  std::string readAt(std::uint64_t offset, std::size_t length);

 private:
  DataFile& file_;
  Kind kind_ = Kind::inMemory;
  std::uint64_t size_ = 0;
  std::string bytes_;            // inMemory
  std::unique_ptr<File> copy_;   // copied
};

}  // namespace lodewise
