// The command line's table, --help, --version and misuse, through the real binary.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_lodewise.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// --help read as a tool would: section headings, and under each its entries
// (the first word or words before a run of two blanks).
std::map<std::string, std::vector<std::string>> helpSections(const std::string& help) {
  // An ordered map, so the order of the headings is lost, while each list keeps its entries in the
  // order printed.
  std::map<std::string, std::vector<std::string>> sections;
  std::istringstream lines(help);
  std::string line, section;
  while (std::getline(lines, line)) {
    if (line.empty()) continue;
    // Only a line that starts with a blank can be an entry. Everything else opens a section, its
    // whole text being the key, and indented lines before the first heading are dropped.
    if (line[0] != ' ') {
      section = line;
      // Makes the key even when no entry follows, so a bare heading still counts as present.
      sections[section];
    } else if (!section.empty()) {
      // Entries are taken to be indented by two blanks, which must go first or the search for the
      // two-blank gap would stop at once. "  -h, --help  Show this" gives "-h, --help"; a line
      // without a gap is kept whole.
      const std::string entry = line.substr(2);
      sections[section].push_back(entry.substr(0, entry.find("  ")));
    }
  }
  return sections;
}

// Matches the whole entry, so "--sort" is not found in a list that has only "--sort KEY".
bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// Checks the text of --help against the JSON of --list-interface, then pins the command names and
// statuses themselves, so that a change made alike in both still has to be made here.
TEST(CommandLine, HelpListsEveryCommandOptionAndStatusOfTheTable) {
  const ProcessResult help = runLodewise({"--help"});
  ASSERT_EQ(help.status, 0);
  EXPECT_EQ(help.err, "");
  const ProcessResult listing = runLodewise({"--list-interface"});
  ASSERT_EQ(listing.status, 0);
  const nlohmann::json table = nlohmann::json::parse(listing.out);

  const auto sections = helpSections(help.out);
  // Builds an option as the help prints it: short "-C", long "--dir" and argument "DIR" give "-C,
  // --dir DIR". An empty short form or argument leaves out its separator too.
  auto optionEntry = [](const nlohmann::json& option) {
    std::string entry = option["short"].get<std::string>();
    if (!entry.empty()) entry += ", ";
    entry += option["long"].get<std::string>();
    if (!option["argument"].get<std::string>().empty()) entry += " " + option["argument"].get<std::string>();
    return entry;
  };
  // Stops the test here if the heading is absent, as at() would otherwise throw.
  ASSERT_TRUE(sections.contains("Options"));
  for (const auto& option : table["global_options"]) EXPECT_TRUE(contains(sections.at("Options"), optionEntry(option)));

  std::vector<std::string> names;
  for (const auto& command : table["commands"]) {
    const std::string name = command["name"];
    names.push_back(name);
    const std::string heading = "Command " + name;
    ASSERT_TRUE(sections.contains(heading)) << heading;
    const auto& entries = sections.at(heading);
    // The synopsis, then one line per option, nothing else.
    ASSERT_EQ(entries.size(), command["options"].size() + 1) << name;
    // Only the start of the synopsis is compared; the operands and options after the name are left
    // open.
    EXPECT_TRUE(entries[0].starts_with("lodewise [-C DIR] " + name)) << entries[0];
    for (const auto& option : command["options"]) {
      // With the count checked above, finding each option of the table also rules out an entry
      // that only the help has, as long as none is repeated.
      EXPECT_TRUE(contains(entries, optionEntry(option))) << name << " " << optionEntry(option);
      // Values are looked for in the whole help text, not just in this command's section.
      for (const auto& value : option["values"])
        EXPECT_NE(help.out.find(value.get<std::string>()), std::string::npos) << value;
    }
  }
  // Order counts as well: the vectors are equal only if the table lists the commands in this
  // sequence.
  EXPECT_EQ(names, (std::vector<std::string>{"fleet", "show", "report", "export", "import", "fuel add", "fuel list",
                                             "fuel import", "loads add", "loads list", "loads import", "actual",
                                             "quote"}));

  std::vector<std::string> statuses;
  // The status has to be a JSON string, as "128+N" is; a number would make the conversion throw.
  for (const auto& status : table["exit_statuses"]) statuses.push_back(status["status"]);
  EXPECT_EQ(sections.at("Exit status"), statuses);
  EXPECT_EQ(statuses, (std::vector<std::string>{"0", "1", "2", "3", "128+N"}));
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  // The first list spells out its type because the loop deduces the element type from it. The last
  // case shows that --help is answered without the folder being usable.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--help"}, {"-h"}, {"fleet", "--help"}, {"-C", "/nonexistent", "--help"}}) {
    const ProcessResult result = runLodewise(arguments);
    EXPECT_EQ(result.status, 0) << arguments[0];
    EXPECT_TRUE(result.out.starts_with("Usage: lodewise")) << arguments[0];
    EXPECT_EQ(result.err, "");
  }
  const ProcessResult version = runLodewise({"--version"});
  EXPECT_EQ(version.status, 0);
  // Compared in full, line ends included, so a change to any of these lines must be repeated here.
  EXPECT_EQ(version.out, std::string("lodewise ") + LODEWISE_VERSION +
                             "\nCopyright (c) 2026 The lodewise developers\n"
                             "Licence: Expat (MIT). This is free software; there is NO WARRANTY.\n");
  EXPECT_EQ(version.err, "");
}

TEST(CommandLine, MisuseGivesTheReasonAndTheUsageOnStandardErrorWithStatus2) {
  TempFolder folder;
  struct Case {
    std::vector<std::string> arguments;
    // What must follow "lodewise: " on the first line of standard error, to the letter.
    std::string reason;
  };
  const std::vector<Case> cases = {
      {{"bogus"}, "unknown command 'bogus'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"fleet", "--bogus"}, "fleet has no option '--bogus'"},
      {{"fleet", "--dry-run"}, "fleet has no option '--dry-run'"},
      {{"--sort", "net", "fleet"}, "option --sort goes after a command (fleet, ...)"},
      {{"fleet", "--sort", "weight"}, "--sort takes number, net, margin, cost-per-mile or break-even, not 'weight'"},
      {{"fleet", "--format=xml"}, "--format takes table, csv or json, not 'xml'"},
      {{"show", "T1", "--format", "csv"}, "--format takes text or json, not 'csv'"},
      {{"export", "--format", "table"}, "--format takes csv or json, not 'table'"},
      {{"fleet", "--sort"}, "--sort needs KEY"},
      {{"fleet", "extra"}, "fleet takes no operand, not 'extra'"},
      {{"show"}, "show needs NUMBER"},
      {{"show", "T1", "T2"}, "show takes NUMBER, not also 'T2'"},
      {{"report"}, "report needs NUMBER..."},
      {{"report", "T1", "--printer", "office"}, "--printer goes only with --print"},
      {{"import"}, "import needs FILE"},
      {{"import", "--dry-run=yes", "x.csv"}, "--dry-run takes no argument"},
      {{"-C"}, "--dir needs DIR"},
      {{"--dir="}, "--dir needs a folder"},
  };
  for (const Case& c : cases) {
    // Most cases run in the temporary folder: {"fleet", "--sort"} becomes -C, the folder's path,
    // fleet, --sort.
    std::vector<std::string> arguments = {"-C", folder.path()};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    // Cases about the folder option itself run just as written, since the added -C would give them
    // a folder already.
    if (c.arguments[0] == "-C" || c.arguments[0].starts_with("--dir")) arguments = c.arguments;
    const ProcessResult result = runLodewise(arguments);
    EXPECT_EQ(result.status, 2) << c.reason;
    EXPECT_EQ(result.out, "") << c.reason;
    // The usage follows the reason, so the first line is cut off to compare it exactly; the usage
    // is only searched for.
    const std::string firstLine = result.err.substr(0, result.err.find('\n'));
    EXPECT_EQ(firstLine, "lodewise: " + c.reason);
    EXPECT_NE(result.err.find("Usage: lodewise"), std::string::npos) << c.reason;
  }
}

TEST(CommandLine, AFolderThatCannotBeUsedIsAFailureInEveryMode) {
  TempFolder folder;
  folder.writeFile("plain", "x");
  // The three spellings of the option, with a missing folder and with a plain file in its place.
  // The first case has no command: its status 1, where the next test gets 2, shows that the folder
  // is tried before the terminal.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"-C", folder.pathOf("missing")}, {"--dir", folder.pathOf("missing"), "fleet"},
        {"--dir=" + folder.pathOf("plain"), "export"}}) {
    const ProcessResult result = runLodewise(arguments);
    EXPECT_EQ(result.status, 1) << arguments[1];
    EXPECT_EQ(result.out, "");
    EXPECT_TRUE(result.err.starts_with("lodewise: cannot use the folder ")) << result.err;
  }
}

// Without a command and without a terminal the full-screen program cannot
// start: said as every other error is, and nothing is made in the folder.
TEST(CommandLine, AStartWithoutATerminalIsRefusedAsAnErrorAndMakesNothing) {
  TempFolder folder;
  const ProcessResult result = runLodewise({"-C", folder.path()});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  // The whole of standard error is this one line: unlike the misuse cases, status 2 comes here
  // without the usage.
  EXPECT_EQ(result.err, "lodewise: must be run in a terminal\n");
  EXPECT_FALSE(folder.exists("trucknum.dat"));
  EXPECT_FALSE(folder.exists("config.dat"));
}

}  // namespace
}  // namespace lodewise::testing
