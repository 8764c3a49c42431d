/*
 * Builds whole-file replacement, copies and undoable writes from the plain FileSystem and File
 * calls. replaceWholeFile is the centre: it fills a work file, syncs it and renames it over the
 * target, while writeWholeFile and copyFile only supply the content. A failure up to the rename
 * raises with the target as it was; a failure to sync the folder afterwards is returned in
 * Durability. removeWorkFilesOf finds leftovers by the same workFileFor names.
 */
#include "store/file_system.h"

#include <algorithm>
#include <map>
#include <set>

#include "core/error.h"
#include "store/file_trust.h"

namespace lodewise {

// Keeps the slash, so folder and base join again as they were: data/del.dat gives data/ and
// del.dat, a bare del.dat gives an empty folder.
std::string_view folderPartOf(std::string_view name) {
  const auto slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : name.substr(0, slash + 1);
}

std::string_view basePartOf(std::string_view name) { return name.substr(folderPartOf(name).size()); }

std::function<std::string()> piecesOf(std::unique_ptr<File> file) {
  // std::function needs a copyable callable and a unique_ptr is not one. Copies of the function
  // share the file, but each has its own position.
  std::shared_ptr<File> shared = std::move(file);
  return [shared, at = std::uint64_t{0}]() mutable {
    std::string piece = shared->readAt(at, kPieceSize);
    at += piece.size();
    return piece;
  };
}

namespace {
// ".name.new" beside the file, in the same folder, so a rename replaces it at once.
std::string workFileFor(std::string_view name) {
  return std::string{folderPartOf(name)} + "." + std::string{basePartOf(name)} + ".new";
}

}  // namespace

void removeIfThere(FileSystem& files, std::string_view name) {
  bestEffort([&] {
    if (files.exists(name)) files.remove(name);
  });
}

void removeWorkFilesOf(FileSystem& files, const std::vector<std::string>& names,
                       const std::vector<std::string>* listedHere) {
  // The work files' names, by the folder they are in: each folder is listed once.
  std::map<std::string, std::set<std::string>, std::less<>> worksByFolder;
  for (const std::string& name : names) worksByFolder[std::string{folderPartOf(name)}].insert(workFileFor(name));
  for (const auto& entry : worksByFolder) {
    const std::set<std::string>& works = entry.second;
    bestEffort([&] {
      const bool here = listedHere != nullptr && entry.first.empty();
      // The set holds at least one name, put in when its folder was entered, so begin() can be
      // read.
      for (const std::string& found : here ? *listedHere : files.namesStartingWith(".", *works.begin())) {
        const bool isWorkFile = std::any_of(works.begin(), works.end(), [&](const std::string& work) {
          // For del.dat this takes .del.dat.new and .del.dat.new.7, but not .del.dat.newer.
          return found.starts_with(work) && (found.size() == work.size() || found[work.size()] == '.');
        });
        if (isWorkFile) removeIfThere(files, found);
      }
    });
  }
}

Durability replaceWholeFile(FileSystem& files, std::string_view name, const std::function<void(File&)>& fill,
                            const std::optional<FileStatus>& like) {
  const std::string work = workFileFor(name);
  try {
    {
      const auto file = createWorkFile(files, work, like);
      fill(*file);
      // Synced before the rename, or a power cut could leave the name on content that never
      // reached the disk.
      file->sync();
    }
    files.rename(work, name);
  } catch (const ProgramError&) {
    removeIfThere(files, work);
    throw;
  }
  // The new content has the name: what fails now does not undo that.
  Durability durability;
  try {
    files.syncFolderOf(name);
  } catch (const ProgramError& error) {
    durability.unconfirmed = error.number();
    durability.unconfirmedReason = error.reason();
  }
  return durability;
}

Durability writeWholeFile(FileSystem& files, std::string_view name, std::string_view bytes,
                          const std::optional<FileStatus>& like) {
  return replaceWholeFile(
      files, name,
      [&](File& file) {
        if (!bytes.empty()) file.writeAt(0, bytes);
      },
      like);
}

Durability copyFile(FileSystem& files, std::string_view from, std::string_view to) {
  // A source that cannot be opened raises before a work file is made.
  const auto source = files.open(from, OpenMode::readOnly);
  return copyFile(files, *source, to);
}

Durability copyFile(FileSystem& files, File& from, std::string_view to) {
  return replaceWholeFile(files, to, [&](File& file) {
    std::uint64_t at = 0;
    readInPieces(from, [&](std::string_view piece) {
      file.writeAt(at, piece);
      at += piece.size();
      return true;
    });
  });
}

void writeAllOrNothing(File& file, std::uint64_t offset, std::string_view bytes) {
  const std::uint64_t oldSize = file.size();
  // Only the bytes to be overwritten are kept. Writing 20 bytes at 90 into a file of 100 saves 10;
  // on failure those go back and the file is cut to 100.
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
    // Only a denied open of an existing file leads to the read-only try; a missing file that may
    // not be created still raises.
    if (error.number() != err::permissionDenied || !files.exists(name)) throw;
  }
  return files.open(name, OpenMode::readOnly);
}

}  // namespace lodewise
