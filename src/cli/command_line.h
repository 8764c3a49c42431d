#pragma once
// The arguments of lodewise, read against the command table: the global
// options, the command, its options and its operands.

#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_table.h"

namespace lodewise::command {

// Arguments that do not fit the table: the program's misuse (status 2).
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Invocation {
  std::string folder = ".";
  bool help = false;
  bool version = false;
  // Hidden: the table as JSON, for tests and packaging tools.
  bool listInterface = false;
  const CommandEntry* command = nullptr;  // none: the full-screen program
  std::vector<std::string> operands;

  // Whether the option (by long name) was given.
  bool has(std::string_view longName) const { return options_.contains(longName); }
  // Its argument as last given, or else its default (its first value), or "".
  std::string value(std::string_view longName) const;
  // Every argument given to a repeatable option, in order.
  const std::vector<std::string>& values(std::string_view longName) const;

  void add(const OptionEntry& option, std::string argument);

 private:
  std::map<std::string_view, std::vector<std::string>, std::less<>> options_;
};

// Reads the arguments after the program's name. Global options may stand
// anywhere; a command's options after the command. "--" ends the options.
// Raises UsageError with the reason.
Invocation parseCommandLine(std::span<const std::string> arguments);

}  // namespace lodewise::command
