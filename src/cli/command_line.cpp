/*
 * Turns the argument words into an Invocation in one pass from left to right, looking names up in
 * the command table. The first word that is not an option, or the first two together, fixes the
 * command; an option name is then looked up among the global options and after that among this
 * command's own. Listed values are checked as each option is read, while rules that need the whole
 * line, such as operand counts, wait until the loop has ended. Whatever does not fit leaves as a
 * UsageError, and commands later query the result through has, value and values.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <optional>

namespace lodewise::command {

namespace {

// values() returns a reference, so an option that was not given needs an empty vector that
// outlives the call.
const std::vector<std::string> kNone;

// Many options have no short name; the test for an empty one keeps it from taking part in the
// comparison. The pointer returned points into the caller's table.
const OptionEntry* findOption(std::span<const OptionEntry> options, std::string_view name) {
  for (const OptionEntry& option : options)
    if (option.longName == name || (!option.shortName.empty() && option.shortName == name)) return &option;
  return nullptr;
}

// The separator goes before each value but the first, and is " or " only before the last: table,
// csv and json give "table, csv or json".
std::string joined(std::span<const std::string_view> values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i != 0) text += i + 1 == values.size() ? " or " : ", ";
    text += values[i];
  }
  return text;
}

// An option without listed values lets any text through, so numbers, dates and file names are left
// for the command to check.
void checkValue(const OptionEntry& option, const std::string& argument) {
  if (option.values.empty()) return;
  if (std::find(option.values.begin(), option.values.end(), argument) != option.values.end()) return;
  throw UsageError(std::string(option.longName) + " takes " + joined(option.values) + ", not '" + argument + "'");
}

void checkOperands(const CommandEntry& command, const std::vector<std::string>& operands) {
  const int count = static_cast<int>(operands.size());
  if (count < command.minOperands)
    throw UsageError(std::string(command.name) + " needs " + std::string(command.operands));
  // This case comes before the general one because a command without operands has an empty
  // operands text, which would leave a hole in that message.
  if (command.maxOperands == 0 && count > 0)
    throw UsageError(std::string(command.name) + " takes no operand, not '" + operands.front() + "'");
  // A negative maximum means no upper limit. The index picks the first operand too many: "show 12
  // 15" has a count of 2 against 1 and names operands[1], "15".
  if (command.maxOperands >= 0 && count > command.maxOperands)
    throw UsageError(std::string(command.name) + " takes " + std::string(command.operands) + ", not also '" +
                     operands[static_cast<std::size_t>(command.maxOperands)] + "'");
}

}  // namespace

// back() has an element to return, because add creates a list only together with its first
// argument. A default looks the same as a given value, so a caller that must tell them apart asks
// has() first.
std::string Invocation::value(std::string_view longName) const {
  if (const auto given = options_.find(longName); given != options_.end()) return given->second.back();
  if (command == nullptr) return {};
  const OptionEntry* option = findOption(command->options, longName);
  return option == nullptr || option->values.empty() ? std::string{} : std::string(option->values.front());
}

const std::vector<std::string>& Invocation::values(std::string_view longName) const {
  const auto given = options_.find(longName);
  return given == options_.end() ? kNone : given->second;
}

// The key is a view of the entry's long name, so the table must outlive the Invocation. Since -o
// and --output share one entry, both are stored under "--output".
void Invocation::add(const OptionEntry& option, std::string argument) {
  options_[option.longName].push_back(std::move(argument));
}

Invocation parseCommandLine(std::span<const std::string> arguments) {
  Invocation invocation;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    // A lone "-" has length 1 and so counts as an operand, which lets it name standard input. A
    // word such as "-5" is read as an option unless "--" came before it.
    const bool looksLikeOption = !optionsEnded && word.size() > 1 && word[0] == '-';
    if (!looksLikeOption) {
      if (invocation.command == nullptr) {
        invocation.command = findCommand(word);
        // A command of two words, "fuel add": the second names what is done.
        if (invocation.command == nullptr && i + 1 < arguments.size()) {
          // The two words must be adjacent: "fuel --dry-run import" tries "fuel --dry-run", finds
          // nothing and reports "fuel" as unknown.
          invocation.command = findCommand(word + " " + arguments[i + 1]);
          if (invocation.command != nullptr) ++i;
        }
        if (invocation.command == nullptr) throw UsageError("unknown command '" + word + "'");
      } else {
        invocation.operands.push_back(word);
      }
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    if (word == "--list-interface") {
      invocation.listInterface = true;
      continue;
    }

    // --name=value, -xVALUE, or the name alone with its argument next.
    std::string name = word;
    // Kept optional so that "--output=", an empty argument, differs from "--output", which takes
    // the next word.
    std::optional<std::string> attached;
    if (word.starts_with("--")) {
      // Only the first equals sign splits, so "--set=FIELD=VALUE" keeps "FIELD=VALUE" whole as the
      // argument.
      if (const auto equals = word.find('='); equals != std::string::npos) {
        name = word.substr(0, equals);
        attached = word.substr(equals + 1);
      }
    } else if (word.size() > 2) {
      // Short options cannot be bundled: whatever follows the letter is its argument, so
      // "-oout.csv" means "-o" with "out.csv".
      name = word.substr(0, 2);
      attached = word.substr(2);
    }
    const OptionEntry* option = findOption(globalOptions(), name);
    if (option == nullptr && invocation.command != nullptr) option = findOption(invocation.command->options, name);
    if (option == nullptr) {
      if (invocation.command == nullptr) {
        for (const CommandEntry& command : commands())
          if (findOption(command.options, name) != nullptr)
            throw UsageError("option " + name + " goes after a command (" + std::string(command.name) + ", ...)");
        throw UsageError("unknown option '" + name + "'");
      }
      throw UsageError(std::string(invocation.command->name) + " has no option '" + name + "'");
    }

    std::string argument;
    if (option->argument.empty()) {
      if (attached) throw UsageError(std::string(option->longName) + " takes no argument");
    } else if (attached) {
      argument = *attached;
    } else {
      if (i + 1 >= arguments.size())
        throw UsageError(std::string(option->longName) + " needs " + std::string(option->argument));
      // The next word is taken even when it starts with a dash, which is what makes "-o -" and
      // "--target -5" work.
      argument = arguments[++i];
    }
    checkValue(*option, argument);

    if (option->longName == "--dir") {
      // Paths are built as folder + "/" + name, so an empty folder would point at the root
      // directory.
      if (argument.empty()) throw UsageError("--dir needs a folder");
      invocation.folder = argument;
    } else if (option->longName == "--help") {
      invocation.help = true;
    } else if (option->longName == "--version") {
      invocation.version = true;
    } else {
      invocation.add(*option, std::move(argument));
    }
  }

  // Help, version and the interface list skip these checks, so "show --help" is accepted although
  // show needs a NUMBER.
  if (invocation.command != nullptr && !invocation.help && !invocation.version && !invocation.listInterface) {
    for (const OptionEntry& option : invocation.command->options)
      if (!option.needs.empty() && invocation.has(option.longName) && !invocation.has(option.needs))
        throw UsageError(std::string(option.longName) + " goes only with " + std::string(option.needs));
    checkOperands(*invocation.command, invocation.operands);
  }
  return invocation;
}

}  // namespace lodewise::command
