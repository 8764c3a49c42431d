#pragma once
// A fresh, empty folder for one test, removed with everything in it when the
// test is done (write protection set by the test is lifted first).

#include <cstdint>
#include <string>
#include <string_view>

namespace lodewise::testing {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string pathOf(std::string_view name) const;

  // Whole files as bytes. readFile throws std::runtime_error for a missing file.
  void writeFile(std::string_view name, std::string_view bytes) const;
  std::string readFile(std::string_view name) const;
  bool exists(std::string_view name) const;

 private:
  std::string path_;
};

// True when the tests run as root, for whom permission bits do not stop writes.
bool runningAsRoot();

}  // namespace lodewise::testing
