#pragma once
// What the program believes of the files it finds beside its data.
//
// The data folder is often shared: a group folder on an office server, a
// folder anyone may write, a sticky one like /tmp. Whatever the program
// finds there under one of its own names (a journal, trucknum.bak, del.bak,
// del.dat, CONFIG.BAK, count.dat) could have been put there by someone
// else, so one rule decides whether it is used: nothing found beside the
// data may do what its maker could not have done to the data file itself.
//
// A found file is used only when it is a regular file (not a link) whose
// owner could have written the data file it acts on directly (by the data
// file's permission bits: its owner, root, a member of its group where the
// group may write it, anyone where everyone may), and which no one may write
// who may not write the data file. Anything else is refused: never rolled
// back, renamed, read or written through, and never removed (it is not the
// program's to remove); a save that needs its name is refused with the
// message that says which file it is, whose it is and what to do.
//
// The data files themselves may be links. In a folder that others may
// write, a link is followed only when its owner could write the file it
// leads to (so a link gives no one more than they had); otherwise the file
// is refused, naming the link and its owner.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/error.h"
#include "store/file_system.h"

namespace lodewise {

// Whether the user may write the file directly by its permission bits: its
// owner (who may always give themself the right), root, a member of its
// group where the group may write it, anyone where everyone may.
bool couldWrite(FileSystem& files, std::uint32_t user, const FileStatus& file);

// The data file that a found file acts on.
struct DataFileFacts {
  // As the user knows it, for messages ("trucknum.dat").
  std::string name;
  // The file itself; nothing when there is none (then only the program's
  // own user and root could have made what is found beside it).
  std::optional<FileStatus> status;
};

// The facts of the data file under a name (links followed).
DataFileFacts dataFileFacts(FileSystem& files, std::string_view name);

// What is under one of the program's own names beside the data.
struct FoundFile {
  enum class Standing {
    missing,  // nothing has the name
    usable,   // may be believed: of a user who could write the data file, written by no one else
    // A symbolic link of such a user: never followed or read, and the
    // program may take its name, as it would take the name of a file of
    // its own left behind.
    link,
    refused,  // anything else: never used, never touched
  };
  Standing standing = Standing::missing;
  // The name itself (a link not followed), when something has it.
  std::optional<FileStatus> status;
  // For a refused file, the error that says which file, whose it is and
  // what to do, with the file as its subject.
  std::optional<ProgramError> refusal;

  bool usable() const { return standing == Standing::usable; }
  bool refused() const { return standing == Standing::refused; }
};

FoundFile examineFoundFile(FileSystem& files, std::string_view name, const DataFileFacts& data);

// For a save that will make a file under the name: raises the refusal
// when a refused file has it; otherwise nothing.
void requireNameFree(FileSystem& files, std::string_view name, const DataFileFacts& data);

// The refusal of a data file that is a link: raised when a link of the
// chain stands in a folder that others may write and its owner could not
// write the file the chain leads to (or, when that does not exist yet,
// make it in its folder). Gives the name the chain leads to.
std::string resolveDataFileName(FileSystem& files, std::string_view name);

// A new work file under the name, beside a data file: born with no
// permission bits the data file does not have (and none for its group
// until it has the data file's group), then given the data file's owner,
// group and mode as far as this process may give them, so that no one may
// read or write it who may not read or write the data file. Without a
// data file it is made as createNew makes it.
std::unique_ptr<File> createWorkFile(FileSystem& files, std::string_view name, const std::optional<FileStatus>& like);

}  // namespace lodewise
