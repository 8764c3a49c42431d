#pragma once
// Whether a save could take a data file's lock at this moment: the
// exclusive open-file-description lock the program's saves wait for, tried
// without waiting.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace lodewise::testing {

inline bool aSaveCanLock(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  const bool locked = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
  const int cause = errno;
  ::close(fd);
  if (!locked && cause != EAGAIN && cause != EACCES) throw std::runtime_error("fcntl failed on " + path);
  return locked;
}

}  // namespace lodewise::testing
