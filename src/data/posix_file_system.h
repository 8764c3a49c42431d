#pragma once
// The real file system: files of one folder, through POSIX calls.

#include <string>

#include "data/file_system.h"

namespace lodewise {

class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(std::string folder = ".");
  std::unique_ptr<File> open(std::string_view name, OpenMode mode) override;
  bool exists(std::string_view name) override;
  void remove(std::string_view name) override;
  void rename(std::string_view from, std::string_view to) override;
  void syncFolder() override;

  const std::string& folder() const { return folder_; }

 private:
  std::string path(std::string_view name) const;
  std::string folder_;
};

// The numbered error for an errno value (ENOSPC is 61 "Disk full", EACCES 70, ...).
int errorNumberForErrno(int errnoValue);

}  // namespace lodewise
