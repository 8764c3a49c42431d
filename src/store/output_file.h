#pragma once
// The file that -o names, written as what the name is, the way a careful
// editor writes a file (vim's backupcopy=auto, git's lock files):
//
// - A symbolic link is followed to the file it leads to, which is written;
//   the link stays a link. A link to a file that does not exist yet makes
//   the file where it points.
// - A FIFO, a terminal or a device is written directly, as the shell's >
//   writes it; a FIFO waits for its reader. Nothing is ever renamed over
//   one.
// - A new file, and an existing file that a new one can stand in for
//   entirely (one name, a mode, owner and group this process may give, no
//   extended attributes such as an ACL), is replaced in one step: the output
//   goes to a work file ".NAME.new" beside it, made private and given the
//   old file's mode, owner and group, put on the disk and renamed over the
//   name. The name holds the old content or the new at every moment, across
//   a crash too.
// - Any other regular file (more names than one, another user's, extended
//   attributes, a folder this process may not write, a mount point) keeps
//   its identity and is rewritten in place: the output is gathered in a
//   temporary file first, room for it is reserved in the file, and the
//   bytes it overwrites are kept aside, so a full disk, a quota, a size
//   limit or a failed write puts the old content back whole. Only a crash
//   in the middle of that rewrite can leave it part old, part new.
//
// A file this process may not write is not written (as with cp and sort -o),
// even where the folder would let it be replaced.

#include <sys/stat.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "store/descriptor.h"

namespace lodewise {

// Why the output cannot be written, in the system's words ("No space left
// on device").
class OutputFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Finds what the name is and opens what the output goes to. A FIFO waits
  // here for its reader. Raises OutputFileError.
  explicit OutputFile(const std::string& path);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // An output that was never finished leaves a file as it was, and its work
  // file is removed; what went to a FIFO or a device is gone.
  ~OutputFile();

  void write(std::string_view bytes);
  // Puts the whole output in place, durably for a file. Raises
  // OutputFileError, and a file is then as it was; only a failed sync of
  // its folder after the rename is told as written but not confirmed.
  void finish();

 private:
  enum class Way { direct, replace, inPlace };

  void openDirect();
  void openExisting();
  // The work file of a replacement, made like `like` (a new file when null);
  // false when it cannot be made so and the file is to be rewritten in place.
  bool startWorkFile(const struct stat* like);
  void flush();
  void rewriteInPlace(int source, std::uint64_t size);
  int sink() const;

  std::string target_;    // the name the output goes to, links followed
  std::string workName_;  // the work file while it is ours to remove
  Way way_ = Way::direct;
  Descriptor targetFd_;
  Descriptor work_;  // the work file, or the gathered output of an in-place rewrite
  std::uint64_t written_ = 0;
  std::string pending_;
  bool finished_ = false;
};

}  // namespace lodewise
