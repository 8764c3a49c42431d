#include "data/file_system.h"

#include "console/error.h"

namespace lodewise {

std::string readWholeFile(FileSystem& files, std::string_view name) {
  const auto file = files.open(name, OpenMode::readOnly);
  std::string bytes;
  // Read until the end rather than trusting the size alone: it can change under us.
  constexpr std::size_t kChunk = 64 * 1024;
  for (;;) {
    std::string chunk = file->readAt(bytes.size(), kChunk);
    bytes += chunk;
    if (chunk.size() < kChunk) break;
  }
  return bytes;
}

namespace {
// ".name.new" beside the file, in the same folder, so a rename replaces it at once.
std::string workFileFor(std::string_view name) {
  const auto slash = name.rfind('/');
  const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(name.substr(0, base)) + "." + std::string(name.substr(base)) + ".new";
}
}  // namespace

void writeWholeFile(FileSystem& files, std::string_view name, std::string_view bytes) {
  const std::string work = workFileFor(name);
  try {
    {
      const auto file = files.open(work, OpenMode::createNew);
      file->writeAt(0, bytes);
      file->sync();
    }
    files.rename(work, name);
  } catch (const ProgramError&) {
    bestEffort([&] {
      if (files.exists(work)) files.remove(work);
    });
    throw;
  }
  files.syncFolder();
}

void appendToFile(FileSystem& files, std::string_view name, std::string_view bytes) {
  const bool existed = files.exists(name);
  const auto file = files.open(name, OpenMode::readWriteCreate);
  writeAllOrNothing(*file, file->size(), bytes);
  if (!existed) files.syncFolder();
}

void copyFile(FileSystem& files, std::string_view from, std::string_view to) {
  writeWholeFile(files, to, readWholeFile(files, from));
}

void writeAllOrNothing(File& file, std::uint64_t offset, std::string_view bytes) {
  const std::uint64_t oldSize = file.size();
  const std::string oldBytes = offset < oldSize ? file.readAt(offset, bytes.size()) : std::string{};
  try {
    file.writeAt(offset, bytes);
    file.sync();
  } catch (const ProgramError&) {
    // Put the file back as it was, as far as it lets us; the first error is
    // the one to report, so a failure while restoring is not.
    bestEffort([&] {
      if (!oldBytes.empty()) file.writeAt(offset, oldBytes);
      if (file.size() != oldSize) file.truncate(oldSize);
      file.sync();
    });
    throw;
  }
}

std::unique_ptr<File> openRecordFile(FileSystem& files, std::string_view name) {
  try {
    return files.open(name, OpenMode::readWriteCreate);
  } catch (const ProgramError& error) {
    if (error.number() != err::permissionDenied || !files.exists(name)) throw;
  }
  return files.open(name, OpenMode::readOnly);
}

void reopenRecordFile(FileSystem& files, std::string_view name, std::unique_ptr<File>& file) {
  std::unique_ptr<File> fresh;
  try {
    fresh = openRecordFile(files, name);
  } catch (const ProgramError&) {
    if (!file) throw;
    return;
  }
  file = std::move(fresh);
}

}  // namespace lodewise
