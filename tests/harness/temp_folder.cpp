/*
 * Gives a test its own directory on disk: the constructor creates it and keeps its path, the file
 * helpers build on that path, and the destructor deletes the tree.
 */
#include "harness/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace lodewise::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
  pattern += "/lodewise-test-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr)
    throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = name.data();
}

TempFolder::~TempFolder() {
  // Cleanup is best effort: the error_code overloads report failures here instead of throwing out
  // of a destructor.
  std::error_code ignored;
  // A test may have write-protected the folder or folders in it.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // Rights are added before the increment descends into the directory, which needs them to list
    // it. Links are skipped because changing permissions follows them, possibly out of the folder.
    if (it->is_directory(ignored) && !it->is_symlink(ignored))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(path_, ignored);
}

std::string TempFolder::pathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

void TempFolder::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(pathOf(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open ends here too, as the stream stays failed through the write.
  if (!out) throw std::runtime_error("cannot write " + pathOf(name));
}

std::string TempFolder::readFile(std::string_view name) const {
  std::ifstream in(pathOf(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + pathOf(name));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempFolder::exists(std::string_view name) const {
  struct stat status {};
  // lstat does not follow links, so a dangling link exists.
  return ::lstat(pathOf(name).c_str(), &status) == 0;
}

bool runningAsRoot() { return ::geteuid() == 0; }

}  // namespace lodewise::testing
