#pragma once
// The whole program, as ProgramHarness runs it, over a folder whose file
// operations can be made to fail (FaultyFileSystem).
//
//   FaultyProgram program(folder.path(), printer);
//   program.files().failNth(FileOp::writeAt, 1, err::diskFull);
//   program.press("1<Enter>...");

#include <string>

#include "store/posix_file_system.h"
#include "harness/faulty_file_system.h"
#include "harness/program_harness.h"

namespace lodewise::testing {

// The folder's files behind the failing layer; a base of FaultyProgram, so
// that they outlive its harness.
struct FaultyFolderFiles {
  explicit FaultyFolderFiles(const std::string& folder) : posix(folder) {}
  PosixFileSystem posix;
  FaultyFileSystem faulty{posix};
};

class FaultyProgram : private FaultyFolderFiles, public ProgramHarness {
 public:
  FaultyProgram(const std::string& folder, PrinterDevice& printer)
      : FaultyFolderFiles(folder), ProgramHarness(faulty, printer) {}
  FaultyFileSystem& files() { return faulty; }
};

}  // namespace lodewise::testing
