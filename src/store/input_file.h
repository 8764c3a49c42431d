#pragma once
// A file named on the command line, read a piece at a time, so a file of
// any size costs one piece of memory: a regular file, a FIFO or a device
// (/dev/stdin, a shell's <(...)), never a folder.

#include <stdexcept>
#include <string>

#include "store/descriptor.h"

namespace lodewise {

// Why the file cannot be read, in the system's words ("Is a directory").
class InputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InputFile {
 public:
  static constexpr std::size_t kPieceSize = 64 * 1024;

  // Raises InputFileError.
  explicit InputFile(const std::string& path);
  // The next piece, empty at the end of the file. Raises InputFileError.
  std::string nextPiece();

 private:
  Descriptor fd_;
};

}  // namespace lodewise
