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
//   half a save.

#include <memory>
#include <string>

#include "core/error.h"
#include "store/file_system.h"
#include "store/journal.h"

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

  // Opens the file. Errors name the file.
  DataFile(FileSystem& files, std::string name, Access access = Access::forTheRun);

  // The name the user knows it by, for messages.
  const std::string& name() const { return name_; }
  // Where the file is: the name, or the name a link of it leads to.
  const std::string& realName() const { return realName_; }
  bool writable() const { return file_ && file_->writable(); }

  // Takes the file for this run alone (see File::lockForRun).
  bool lockForRun();
  // Puts the file back as it was before a save that a crash cut short.
  // True when there was one. A file that may not be written and has such a
  // save left raises: it cannot be put right.
  bool recover();

  std::uint64_t size();
  std::string readAt(std::uint64_t offset, std::size_t length);
  // The whole file as it stood after some completed save: read under the
  // shared data lock, so never half a save of a running copy, and as it was
  // before a save that a crash cut short (from its journal, which is left
  // for the next start to roll back). It writes nothing.
  std::string readConsistently();

  // Raises when the name no longer leads to the file taken at the start
  // (removed, moved away or replaced while the program ran), or when the
  // file may not be written.
  void requireSaveable();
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

  std::unique_ptr<File> file_;
  bool journalLeft_ = false;
};

// Raises error `number` about a file with the program's own words for why.
[[noreturn]] void raiseFileProblem(int number, std::string_view name, std::string words,
                                   SourcePlace where = SourcePlace::current());

}  // namespace lodewise
