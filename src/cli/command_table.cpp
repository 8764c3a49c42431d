#include "cli/command_table.h"

#include <array>

namespace lodewise::command {

namespace {

using namespace std::string_view_literals;

constexpr std::array kFleetSorts{"number"sv, "net"sv, "margin"sv, "cost-per-mile"sv, "break-even"sv};
constexpr std::array kFleetFormats{"table"sv, "csv"sv, "json"sv};
constexpr std::array kShowFormats{"text"sv, "json"sv};
constexpr std::array kExportFormats{"csv"sv, "json"sv};

constexpr OptionEntry kTarget{.longName = "--target",
                             .argument = "NET",
                             .help = "also the pay per loaded mile that earns a net of NET a year"};
constexpr OptionEntry kOutput{
    .longName = "--output", .shortName = "-o", .argument = "FILE", .help = "write to FILE instead of standard output"};

constexpr std::array kGlobalOptions{
    OptionEntry{.longName = "--dir",
               .shortName = "-C",
               .argument = "DIR",
               .help = "the folder of the data files (default: the current folder)"},
    OptionEntry{.longName = "--help", .shortName = "-h", .help = "show this help and end"},
    OptionEntry{.longName = "--version", .help = "show the version and end"},
};

constexpr std::array kFleetOptions{
    OptionEntry{.longName = "--sort", .argument = "KEY", .values = kFleetSorts, .help = "the order of the rows"},
    OptionEntry{.longName = "--format", .argument = "FORMAT", .values = kFleetFormats, .help = "the form of the output"},
    kTarget,
    OptionEntry{.longName = "--set",
               .argument = "FIELD=VALUE",
               .help = "work every truck out with the figure FIELD (an export column) at VALUE, and show "
                       "each truck's change in net; nothing is saved",
               .repeatable = true},
};

constexpr std::array kShowOptions{
    OptionEntry{.longName = "--format", .argument = "FORMAT", .values = kShowFormats, .help = "the form of the output"},
    kTarget,
};

constexpr std::array kReportOptions{
    kOutput,
    OptionEntry{.longName = "--print", .help = "send the reports to the printer as one job"},
    OptionEntry{.longName = "--printer",
               .argument = "NAME",
               .help = "the printer's CUPS destination (default: the default destination)",
               .needs = "--print"},
};

constexpr std::array kExportOptions{
    OptionEntry{.longName = "--format", .argument = "FORMAT", .values = kExportFormats, .help = "the form of the output"},
    kOutput,
    kTarget,
};

constexpr std::array kImportOptions{
    OptionEntry{.longName = "--dry-run", .help = "check the file and report, add nothing"},
};

constexpr std::array kCommands{
    CommandEntry{"fleet", "", 0, 0, "a row per truck with its figures, then the fleet's totals", kFleetOptions},
    CommandEntry{"show", "NUMBER", 1, 1, "one truck: its 26 figures, the totals of the form and its figures",
                kShowOptions},
    CommandEntry{"report", "NUMBER...", 1, -1,
                "the printed report of each truck, as F7 prints it (several: a form feed between)",
                kReportOptions},
    CommandEntry{"export", "", 0, 0, "every truck's 26 figures and its computed figures", kExportOptions},
    CommandEntry{"import", "FILE", 1, 1,
                "add the trucks of a CSV file in the form of export: all of them or, at any bad row, none",
                kImportOptions},
};

constexpr std::array kExitStatuses{
    ExitStatusEntry{"0", "success"},
    ExitStatusEntry{"1", "failure: a truck not found, a file that cannot be read or written, bad input, "
                        "a printer that cannot print"},
    ExitStatusEntry{"2", "misuse: an unknown command or option, a missing or bad argument; without a "
                        "command, standard input is not a terminal"},
    ExitStatusEntry{"3", "lodewise is already running in the folder (the full-screen program, or import "
                        "while it runs)"},
    ExitStatusEntry{"128+N", "ended by signal N: the full-screen program by SIGTERM, SIGHUP or SIGINT; a "
                            "command whose reader went away (lodewise fleet | head -1) by SIGPIPE, 141"},
};

}  // namespace

std::span<const OptionEntry> globalOptions() { return kGlobalOptions; }
std::span<const CommandEntry> commands() { return kCommands; }
std::span<const ExitStatusEntry> exitStatuses() { return kExitStatuses; }

const CommandEntry* findCommand(std::string_view name) {
  for (const CommandEntry& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace lodewise::command
