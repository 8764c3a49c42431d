#pragma once
// The command line's one entry point, called by main() with its arguments.

#include <functional>
#include <optional>
#include <string>

namespace lodewise::command {

// Runs what the arguments ask for and gives its exit status: a command,
// --help, --version, or a misuse (the reason and the usage on standard
// error, status 2). Gives nothing when the full-screen program is to run;
// `folder` is then the folder of its data files (-C DIR, or ".").
//
// `terminalHasColours` says whether the terminal of standard output shows
// colours (main asks the terminfo entry of TERM); it is asked only when
// standard output is a terminal and NO_COLOR is not set.
std::optional<int> runCommandLine(int argc, const char* const* argv, std::string& folder,
                                  const std::function<bool()>& terminalHasColours);

}  // namespace lodewise::command
