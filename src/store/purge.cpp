#include "store/purge.h"

#include <algorithm>
#include <string>
#include <vector>

#include "store/deletion_list.h"
#include "core/error.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "DELTRUCK";

struct KeptRecords {
  std::string bytes;
  int count = 0;
  // Where the first marked record was: everything before stays as it is.
  std::uint64_t firstChange = 0;
};

// The records that stay, in their order, as the bytes of the new file, read
// a few hundred at a time.
KeptRecords keptRecords(TruckFile& truckFile, const std::vector<bool>& marked, int count) {
  KeptRecords kept;
  bool changed = false;
  constexpr int kRecordsPerRead = 512;
  for (int first = 1; first <= count; first += kRecordsPerRead) {
    const int many = std::min(kRecordsPerRead, count - first + 1);
    const std::vector<TruckRecord> records = truckFile.readTruckRecords(first, many);
    for (int i = 0; i < many; ++i) {
      const int n = first + i;
      if (marked[static_cast<std::size_t>(n)]) {
        if (!changed) kept.firstChange = kept.bytes.size();
        changed = true;
        continue;
      }
      kept.bytes += records[static_cast<std::size_t>(i)].encode();
      ++kept.count;
    }
  }
  if (!changed) kept.firstChange = kept.bytes.size();
  return kept;
}

// False when the marks stay set aside.
bool putMarksBack(FileSystem& files) {
  bool back = false;
  bestEffort([&] {
    files.rename(kSetAsideListName, kDeletionListName);
    back = true;
    files.syncFolder();
  });
  return back;
}

// The marks go aside, durably, or stay where they were.
void setMarksAside(FileSystem& files) {
  aboutFile(kDeletionListName, [&] {
    files.rename(kDeletionListName, kSetAsideListName);
    try {
      files.syncFolder();
    } catch (const ProgramError&) {
      putMarksBack(files);
      throw;
    }
  });
}

// The new content in a work file of its own that has the old file's mode,
// owner and group and is taken for the run: nothing when the old file has
// other names, or attributes this process cannot give, and so must be
// rewritten in place instead.
std::unique_ptr<File> replacementFile(FileSystem& files, DataFile& trucks, const std::string& work,
                                      const std::string& bytes) {
  const FileStatus old = trucks.file().status();
  if (old.links != 1) return nullptr;
  auto file = files.open(work, OpenMode::createNew);
  try {
    if (!file->takeAttributesOf(old)) {
      file.reset();
      files.remove(work);
      return nullptr;
    }
    if (!bytes.empty()) file->writeAt(0, bytes);
    file->sync();
    file->lockForRun();
  } catch (const ProgramError&) {
    file.reset();
    removeIfThere(files, work);
    throw;
  }
  return file;
}

// The rename of the work file over the truck file is the moment the purge
// happens: until then the marks can come back.
void replaceWhole(FileSystem& files, DataFile& trucks, const std::string& work, std::unique_ptr<File> file,
                  PurgeResult& result) {
  try {
    setMarksAside(files);
  } catch (const ProgramError&) {
    file.reset();
    removeIfThere(files, work);
    throw;
  }
  try {
    trucks.requireSaveable();
    aboutFile(trucks.name(), [&] { files.rename(work, trucks.realName()); });
  } catch (const ProgramError&) {
    file.reset();
    // A work file left beside the set-aside marks tells the next start that
    // the purge did not happen, and the marks come back then.
    if (putMarksBack(files)) removeIfThere(files, work);
    throw;
  }
  trucks.adopt(std::move(file));
  try {
    files.syncFolderOf(trucks.realName());
  } catch (const ProgramError& error) {
    result.unconfirmedError = error.number();
  }
}

// In place under the journal: removing the journal is the moment the purge
// happens; the marks go aside once the journal is durable.
void rewriteInPlace(FileSystem& files, DataFile& trucks, const KeptRecords& kept) {
  FileChange change;
  change.offset = kept.firstChange;
  change.length = kept.bytes.size() - kept.firstChange;
  change.newBytes = [&](std::uint64_t at, std::size_t count) {
    return kept.bytes.substr(static_cast<std::size_t>(kept.firstChange + at), count);
  };
  change.newSize = kept.bytes.size();
  bool marksAside = false;
  change.onceJournalled = [&] {
    setMarksAside(files);
    marksAside = true;
  };
  try {
    trucks.change(change);
  } catch (const ProgramError&) {
    if (marksAside) putMarksBack(files);
    throw;
  }
}

}  // namespace

std::string purgeWorkFileFor(std::string_view truckFileName) {
  const std::string_view base = basePartOf(truckFileName);
  const std::string_view stem = base.ends_with(".dat") ? base.substr(0, base.size() - 4) : base;
  if (truckFileName == kTruckFileName) return std::string{kPurgeWorkFileName};
  return std::string{folderPartOf(truckFileName)} + std::string{stem} + ".bak";
}

PurgeResult purgeMarkedRecords(FileSystem& files, TruckFile& truckFile) {
  return inModule(kModule, [&] {
    DataFile& trucks = truckFile.dataFile();
    // Nothing is read or written for a file that cannot take the result.
    trucks.requireSaveable();
    truckFile.requireCountUnchanged();

    PurgeResult result;
    result.recordsBefore = truckFile.countTruckRecords();
    const std::vector<bool> marked =
        aboutFile(kDeletionListName, [&] { return markedRecords(files, result.recordsBefore); });
    const KeptRecords kept = keptRecords(truckFile, marked, result.recordsBefore);
    result.recordsAfter = kept.count;

    // Unless a record goes, or a part of one at the end, the file stays as it is.
    if (kept.bytes.size() != trucks.size()) {
      const std::string work = purgeWorkFileFor(trucks.realName());
      if (auto file = aboutFile(basePartOf(work), [&] { return replacementFile(files, trucks, work, kept.bytes); })) {
        replaceWhole(files, trucks, work, std::move(file), result);
      } else {
        rewriteInPlace(files, trucks, kept);
      }
    }

    // The purge has happened; what is left only tidies up. A set-aside list
    // left behind is never read as marks again.
    removeIfThere(files, kSetAsideListName);
    removeIfThere(files, kDeletionListName);
    bestEffort([&] { files.syncFolder(); });
    return result;
  });
}

void finishInterruptedPurge(FileSystem& files, TruckFile& truckFile, bool undone) {
  inModule(kModule, [&] {
    const std::string work = purgeWorkFileFor(truckFile.dataFile().realName());
    const bool workLeft = files.exists(work);
    if (files.exists(kSetAsideListName)) {
      if (workLeft || undone) {
        // The new content never took the file's place: the marks still name
        // its records, and are offered again at the next exit.
        files.rename(kSetAsideListName, kDeletionListName);
      } else {
        files.remove(kSetAsideListName);
      }
      files.syncFolder();
    }
    // Something of another's under the name (a folder, say) stays; the
    // next purge refuses to use it.
    if (workLeft) bestEffort([&] {
        files.remove(work);
        files.syncFolderOf(work);
      });
  });
}

}  // namespace lodewise
