#include "DELTRUCK/purge.h"

#include <string>
#include <vector>

#include "DELTRUCK/deletion_list.h"
#include "console/error.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "DELTRUCK";

// The records that stay, in their order, as the bytes of the new file. Each
// record passes through the work area, as every reader of the file does.
std::string keptRecords(Session& session, const std::vector<bool>& marked, int count, int& kept) {
  std::string bytes;
  kept = 0;
  for (int n = 1; n <= count; ++n) {
    session.work = session.truckFile.readTruckRecord(n);
    if (marked[static_cast<std::size_t>(n)]) continue;
    bytes += session.work.encode();
    ++kept;
  }
  return bytes;
}

// trucknum.bak, complete and on the disk. createNew makes a new file of its
// own under the name, so an old file, a link or a file with other names
// that had it is replaced and never written through.
void writeWorkFile(FileSystem& files, const std::string& bytes) {
  const auto file = files.open(kPurgeWorkFileName, OpenMode::createNew);
  if (!bytes.empty()) file->writeAt(0, bytes);
  file->sync();
}

}  // namespace

PurgeResult purgeMarkedRecords(Session& session) {
  return inModule(kModule, [&] {
    FileSystem& files = session.files;
    TruckFile& truckFile = session.truckFile;
    const auto removeWorkFile = [&] {
      bestEffort([&] {
        if (files.exists(kPurgeWorkFileName)) files.remove(kPurgeWorkFileName);
      });
    };

    PurgeResult result;
    try {
      const std::vector<float> marks = readDeletionMarks(files);
      result.recordsBefore = truckFile.countTruckRecords();
      const std::vector<bool> marked = markedRecords(marks, result.recordsBefore);
      writeWorkFile(files, keptRecords(session, marked, result.recordsBefore, result.recordsAfter));
    } catch (const ProgramError&) {
      removeWorkFile();
      throw;
    }

    // The marks name records of the old file. Before the new file takes its
    // place they go aside, durably, so that no moment has the new file
    // together with a del.dat that would purge its renumbered records.
    try {
      files.rename(kDeletionListName, kSetAsideListName);
    } catch (const ProgramError&) {
      removeWorkFile();
      throw;
    }
    try {
      files.syncFolder();
      truckFile.close();
      files.rename(kPurgeWorkFileName, truckFile.name());
    } catch (const ProgramError&) {
      bestEffort([&] { truckFile.reopen(); });
      bestEffort([&] {
        files.rename(kSetAsideListName, kDeletionListName);
        files.syncFolder();
      });
      removeWorkFile();
      throw;
    }

    // The purge has happened; what is left only tidies up.
    try {
      files.syncFolder();
    } catch (const ProgramError& error) {
      result.unconfirmedError = error.number();
    }
    // A set-aside list left behind is never read.
    bestEffort([&] { files.remove(kSetAsideListName); });
    // The program ends right after; a file that cannot be opened again now
    // is opened at the next start.
    bestEffort([&] { truckFile.reopen(); });
    return result;
  });
}

}  // namespace lodewise
