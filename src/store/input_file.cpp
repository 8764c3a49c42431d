/*
 * Opens a path for reading and hands out its bytes in order, turning system call failures into
 * InputFileError.
 */
#include "store/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace lodewise {

namespace {

[[noreturn]] void fail(int cause) { throw InputFileError(std::strerror(cause)); }

}  // namespace

InputFile::InputFile(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) fail(errno);
  fd_ = Descriptor(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) fail(errno);
  // Opening a folder read-only succeeds, so it is refused here, before any read.
  if (S_ISDIR(status.st_mode)) fail(EISDIR);
}

std::string InputFile::nextPiece() {
  std::string piece(kPieceSize, '\0');
  for (;;) {
    const ssize_t got = ::read(fd_.get(), piece.data(), piece.size());
    if (got < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    // A pipe may give 100 bytes of the 65536 asked; only 0 means the end.
    piece.resize(static_cast<std::size_t>(got));
    return piece;
  }
}

}  // namespace lodewise
