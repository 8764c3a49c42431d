#pragma once
// Runs the real lodewise binary as its own process, with arguments, an
// environment and standard input of the test's choosing, and gives back what
// it wrote and its exit status.

#include <string>
#include <vector>

namespace lodewise::testing {

struct ProcessResult {
  int status = -1;  // the exit status; 128 + N when killed by signal N
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the program's peak resident memory (ru_maxrss)
  std::size_t inputTaken = 0;  // bytes of standard input it took before it ended
};

struct RunOptions {
  // Added to (or replacing in) a small fixed environment: PATH, HOME,
  // LANG=C.UTF-8; NO_COLOR and COLUMNS unset.
  std::vector<std::string> environment;
  std::string input;        // standard input (a pipe)
  std::string workingDirectory;  // empty: the test's own
  // A file-size limit (ulimit -f) in bytes for the program; 0: none.
  unsigned long fileSizeLimit = 0;
};

// The binary named by the LODEWISE_BINARY variable that CTest sets.
std::string lodewiseBinary();

// The environment a run of it gets: RunOptions' fixed one, with these
// assignments added or replacing.
std::vector<std::string> lodewiseEnvironment(const std::vector<std::string>& assignments);

ProcessResult runLodewise(const std::vector<std::string>& arguments, const RunOptions& options = {});

}  // namespace lodewise::testing
