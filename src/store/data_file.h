#pragma once
// One of the program's data files (trucknum.dat, config.dat), treated as the
// user's file rather than as a name in the folder. The name is resolved once,
// when the file is taken (a symbolic link is followed; a dangling one makes
// the file where it points), and every later read, save, check and lock acts
// on the file found then:
// - each save first checks that the name still leads to that file, and that
//   the file may be written; otherwise it changes nothing and says why;
// - each save changes the file in place under a rollback journal, so the
//   file keeps its mode, owner, group and every name it has, and a crash at
//   any moment leaves it as before the save or as after, byte for byte;
// - readers and the writer take the data lock, so that a reader never sees
//   half a save, and a journal is rolled back only under the writer's lock;
// - a journal found beside the file is believed only by the rules of
//   file_trust.h and never beyond what the file can hold; a refused one is
//   left as it is, the file is read as it is, and every save is refused
//   with the message that names the journal while it is there;
// - in a folder that others may write, a link is followed only by the
//   rules of file_trust.h.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "store/file_system.h"
#include "store/journal.h"
#include "store/file_trust.h"

namespace lodewise {

class DataFile {
 public:
  enum class Access {
    // For the run: created empty when missing; read-only when it exists but
    // may not be written.
    forTheRun,
    // Only to be read: a missing file raises 53, nothing is ever created.
    readOnly,
  };

  // Opens the file. Errors name the file; a link that may not be followed
  // raises the refusal that names it.
  DataFile(FileSystem& files, std::string name, Access access = Access::forTheRun);

  // A save never writes past this many bytes from the start of the file: a
  // journal that says more is damaged (see JournalLimits).
  void limitSavesTo(std::uint64_t mostWritten) { limits_.mostWritten = mostWritten; }
  // The files beside this one that were refused and left as they are (a
  // journal of another user's, a damaged one), each as the error that says
  // which, whose and what to do; each is told once.
  std::vector<ProgramError> takeRefusals();

  // The name the user knows it by, for messages.
  const std::string& name() const { return name_; }
  // Where the file is: the name, or the name a link of it leads to.
  const std::string& realName() const { return realName_; }
  bool writable() const { return file_ && file_->writable(); }

  // Takes the file for this run alone (see File::lockForRun).
  bool lockForRun();
  // Puts the file back as it was before a save that a crash cut short,
  // under the exclusive data lock. True when there was one. A file that may
  // not be written and has such a save left raises: it cannot be put right.
  // A refused journal is left as it is (see takeRefusals).
  bool recover();
  // Whether recover() has a save that a crash cut short to undo (or what
  // is left of one to remove); a refused journal is not one.
  bool saveToUndo();

  std::uint64_t size();
  std::string readAt(std::uint64_t offset, std::size_t length);
  // The whole file as it stood after some completed save: read under the
  // shared data lock, so never half a save of a running copy, and as it was
  // before a save that a crash cut short (from its journal, which is left
  // for the next start to roll back). It writes nothing.
  std::string readConsistently();
  // For a reader that holds the shared data lock across several reads (see
  // DataSnapshot): the lock, then the length and the bytes of [offset,
  // offset + length) as readConsistently has them. `fromJournal` is set
  // when they are the file as a journal says it was, not as it stands.
  void lockForReading();
  void unlockAfterReading();
  std::uint64_t sizeWhileLocked(bool* fromJournal = nullptr);
  std::string readWhileLockedAt(std::uint64_t offset, std::size_t length);

  // Raises when the name no longer leads to the file taken at the start
  // (removed, moved away or replaced while the program ran), when the
  // file may not be written, or when a refused file has its journal's name.
  void requireSaveable();
  // The file as a found file beside it is judged against.
  DataFileFacts facts();
  // A save: requireSaveable, then the change under the journal and the data lock.
  void change(const FileChange& change);
  void write(std::uint64_t offset, std::string_view bytes);

  // The open file; for whole-file replacement by the purge.
  File& file();
  FileSystem& files() { return files_; }
  // After the file was replaced by a new one of the program's own under the
  // same name: the run goes on with that one.
  void adopt(std::unique_ptr<File> replacement);
  // While closed, every operation raises 52.
  void close() { file_.reset(); }

 private:
  FileSystem& files_;
  std::string name_;
  std::string realName_;
  // A save failed and could not be rolled back: its journal is still there,
  // and the file is read as the journal says it was before that save.
  bool unfinishedSave();
  void noteRefusal(const std::optional<ProgramError>& refusal);

  std::unique_ptr<File> file_;
  bool journalLeft_ = false;
  // Under the shared data lock, whether the file is read from a journal:
  // no copy can save while the lock is held, so it is looked for once
  // (sizeWhileLocked) and not again for every run of bytes.
  std::optional<bool> fromJournalWhileLocked_;
  JournalLimits limits_;
  std::vector<ProgramError> refusals_;
  std::vector<std::string> told_;
};

// Raises error `number` about a file with the program's own words for why.
[[noreturn]] void raiseFileProblem(int number, std::string_view name, std::string words,
                                   SourcePlace where = SourcePlace::current());

}  // namespace lodewise
