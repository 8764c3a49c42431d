/*
 * Builds the texts that tell a user, or a program, how lodewise is called. Help, usage and the
 * JSON listing draw on the tables behind globalOptions(), commands() and exitStatuses(), and
 * follow their order, so an entry added to a table shows up without a change here. Small functions
 * turn one option or command into its name, its text or its JSON, and the public functions join
 * these into whole documents. No state is kept between calls.
 */
#include "cli/help_text.h"

#include <algorithm>
#include <vector>

#include "cli/command_table.h"
#include "cli/figure_columns.h"
#include "cli/json.h"
#include "cli/version.h"

namespace lodewise::command {

namespace {

using Entry = std::pair<std::string, std::string>;

// Entries with their texts in one column.
std::string entries(const std::vector<Entry>& list) {
  // The widest name of this list sets the column, so each list is aligned on its own. With names
  // of 6 and 10 bytes, the first gets 10 - 6 + 2 = 6 spaces. The width is in bytes, which matches
  // screen columns only while the names are ASCII.
  std::size_t width = 0;
  for (const auto& [name, text] : list) width = std::max(width, name.size());
  std::string out;
  for (const auto& [name, text] : list) out += "  " + name + std::string(width - name.size() + 2, ' ') + text + "\n";
  return out;
}

// Gives the form "-x, --long ARG", without the short name or the argument when that is empty.
std::string optionName(const OptionEntry& option) {
  std::string name = option.shortName.empty() ? "" : std::string(option.shortName) + ", ";
  name += option.longName;
  if (!option.argument.empty()) name += " " + std::string(option.argument);
  return name;
}

std::string optionText(const OptionEntry& option) {
  std::string text(option.help);
  if (!option.values.empty()) {
    text += ": ";
    for (std::size_t i = 0; i < option.values.size(); ++i) {
      if (i != 0) text += ", ";
      text += option.values[i];
      // The order of an option's values in the table matters: the first is announced as the
      // default.
      if (i == 0) text += " (default)";
    }
  }
  if (!option.needs.empty()) text += "; only with " + std::string(option.needs);
  if (option.repeatable) text += "; may be given more than once";
  return text;
}

std::vector<Entry> optionEntries(std::span<const OptionEntry> options) {
  std::vector<Entry> list;
  for (const OptionEntry& option : options) list.emplace_back(optionName(option), optionText(option));
  return list;
}

// Uses the short name where there is one, while the list printed below the synopsis shows both. A
// repeatable option with an argument becomes "[-x ARG]...". The -C DIR part is fixed text, not
// taken from globalOptions().
std::string synopsis(const CommandEntry& command) {
  std::string line = "lodewise [-C DIR] " + std::string(command.name);
  for (const OptionEntry& option : command.options) {
    line += " [" + std::string(option.shortName.empty() ? option.longName : option.shortName);
    if (!option.argument.empty()) line += " " + std::string(option.argument);
    line += option.repeatable ? "]..." : "]";
  }
  if (!command.operands.empty()) line += " " + std::string(command.operands);
  return line;
}

// Absent parts stay in the object as empty strings or an empty array, so every option has the same
// keys. The default is not marked; it is the first value, as in optionText().
Json optionJson(const OptionEntry& option) {
  Json values = Json::array();
  for (std::string_view value : option.values) values.push_back(std::string(value));
  return Json{{"long", std::string(option.longName)},   {"short", std::string(option.shortName)},
              {"argument", std::string(option.argument)}, {"values", values},
              {"repeatable", option.repeatable},          {"needs", std::string(option.needs)}};
}

}  // namespace

std::string helpText() {
  std::string out = "Usage: lodewise [-C DIR] [COMMAND [OPTION]... [OPERAND]...]\n\n";
  out += "With no command, lodewise is the full-screen program, in the folder of the data files.\n";
  out += "With a command, it works on the stored trucks and ends.\n\n";
  out += "Options\n" + entries(optionEntries(globalOptions()));

  std::vector<Entry> summaries;
  for (const CommandEntry& command : commands()) {
    std::string name(command.name);
    if (!command.operands.empty()) name += " " + std::string(command.operands);
    summaries.emplace_back(name, std::string(command.summary));
  }
  out += "\nCommands\n" + entries(summaries);

  for (const CommandEntry& command : commands()) {
    out += "\nCommand " + std::string(command.name) + "\n";
    out += "  " + synopsis(command) + "\n";
    // A command without options adds nothing here, as entries() of an empty list is an empty
    // string.
    out += entries(optionEntries(command.options));
  }

  std::vector<Entry> statuses;
  for (const ExitStatusEntry& status : exitStatuses())
    statuses.emplace_back(std::string(status.status), std::string(status.meaning));
  out += "\nExit status\n" + entries(statuses);
  return out;
}

std::string usageText() {
  std::string names;
  // names is empty only before the first command, which keeps a comma from leading the list.
  for (const CommandEntry& command : commands()) names += (names.empty() ? "" : ", ") + std::string(command.name);
  return "Usage: lodewise [-C DIR] [COMMAND [OPTION]... [OPERAND]...]\nCommands: " + names +
         "\nTry 'lodewise --help' for more.\n";
}

// The first line is what scripts read; the others say whose it is and on
// what terms (the LICENSE file and the package's copyright file hold the text).
std::string versionText() {
  return "lodewise " + std::string(kVersion) +
         "\n"
         "Copyright (c) 2026 The lodewise developers\n"
         "Licence: Expat (MIT). This is free software; there is NO WARRANTY.\n";
}

// The key names are what a reading program depends on, so renaming one breaks it even though the
// help stays the same.
std::string interfaceListing() {
  Json globals = Json::array();
  for (const OptionEntry& option : globalOptions()) globals.push_back(optionJson(option));
  Json list = Json::array();
  for (const CommandEntry& command : commands()) {
    Json options = Json::array();
    for (const OptionEntry& option : command.options) options.push_back(optionJson(option));
    list.push_back(Json{{"name", std::string(command.name)},
                        {"operands", std::string(command.operands)},
                        {"summary", std::string(command.summary)},
                        {"options", options}});
  }
  Json statuses = Json::array();
  for (const ExitStatusEntry& status : exitStatuses())
    statuses.push_back(Json{{"status", std::string(status.status)}, {"meaning", std::string(status.meaning)}});
  // The FIELD of --set FIELD=VALUE: the names of the 26 figures.
  Json figures = Json::array();
  // Computed figures are left out: --set looks its names up among the FigureColumn entries only.
  for (const FigureColumn& column : figureColumns()) figures.push_back(std::string(column.name));
  return jsonText(Json{{"global_options", globals},
                       {"commands", list},
                       {"exit_statuses", statuses},
                       {"figures", figures}});
}

}  // namespace lodewise::command
