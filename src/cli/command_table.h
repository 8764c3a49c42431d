#pragma once
// Every command, option, option value and exit status of lodewise's command
// line, in one table. The parser, --help, the usage on standard error and
// the machine-readable listing (--list-interface) are all read from it, so
// they cannot disagree.

#include <span>
#include <string_view>

namespace lodewise::command {

struct OptionEntry {
  std::string_view longName = {};   // "--format"
  std::string_view shortName = {};  // "-o", or empty
  std::string_view argument = {};   // "FORMAT", or empty for a flag
  // The values the argument may take, the first being the default; empty
  // when any text is taken.
  std::span<const std::string_view> values = {};
  std::string_view help = {};
  bool repeatable = false;
  std::string_view needs = {};  // the long name of an option it only goes with, or empty
};

struct CommandEntry {
  std::string_view name;
  std::string_view operands;  // "NUMBER...", for the usage line
  int minOperands;
  int maxOperands;  // -1: no limit
  std::string_view summary;
  std::span<const OptionEntry> options;
};

struct ExitStatusEntry {
  std::string_view status;  // "0", "128+N"
  std::string_view meaning;
};

// Options taken before or after any command, and without one.
std::span<const OptionEntry> globalOptions();
std::span<const CommandEntry> commands();
std::span<const ExitStatusEntry> exitStatuses();

// The command of that name, or nullptr.
const CommandEntry* findCommand(std::string_view name);

namespace status {
inline constexpr int success = 0;
inline constexpr int failure = 1;
inline constexpr int misuse = 2;
inline constexpr int folderInUse = 3;
}  // namespace status

}  // namespace lodewise::command
