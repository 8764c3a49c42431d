/*
 * Describes the whole command line as constant data: the global options, each command with its
 * operand limits and options, and the exit statuses with their meaning. parseCommandLine decides
 * from these entries what it accepts and which words its messages use, and commands fetch the
 * results by the same long names, so renaming an option here also means changing the code that
 * asks for it. The arrays last for the whole run, which lets an Invocation keep pointers and views
 * into them. Option lists are defined before the command entries that refer to them.
 */
#include "cli/command_table.h"

#include <array>

namespace lodewise::command {

namespace {

using namespace std::string_view_literals;

// The order in these lists matters: Invocation::value returns the first entry when the option is
// not given. A fleet without --sort is therefore ordered by "number", and moving another key to
// the front would change that default.
constexpr std::array kFleetSorts{"number"sv, "net"sv, "margin"sv, "cost-per-mile"sv, "break-even"sv};
constexpr std::array kFleetFormats{"table"sv, "csv"sv, "json"sv};
constexpr std::array kShowFormats{"text"sv, "json"sv};
// Both export and import use this list, so a format added here is accepted by the two of them.
constexpr std::array kExportFormats{"csv"sv, "json"sv};

// No values are listed, so the parser passes on any text and targetNet decides whether it is a
// number.
constexpr OptionEntry kTarget{.longName = "--target",
                             .argument = "NET",
                             .help = "also the pay per loaded mile that earns a net of NET a year"};
// CommandOutput reads this option by its long name, and it treats "-" as standard output.
constexpr OptionEntry kOutput{
    .longName = "--output", .shortName = "-o", .argument = "FILE", .help = "write to FILE instead of standard output"};

// The parser compares these long names literally to fill the folder, help and version fields. A
// global option added here without a branch there would be stored among the command's options
// instead.
constexpr std::array kGlobalOptions{
    OptionEntry{.longName = "--dir",
               .shortName = "-C",
               .argument = "DIR",
               .help = "the folder of the data files (default: the current folder)"},
    OptionEntry{.longName = "--help", .shortName = "-h", .help = "show this help and end"},
    OptionEntry{.longName = "--version", .help = "show the version and end"},
};

// The parser does not look at the repeatable mark: it collects repeats of any stored option. What
// differs is the reading, as value() gives only the last argument and values() gives them all, so
// the command has to use values() for --set.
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

// The needs text must be the other option's exact long name, since it is looked up with has().
// "report 12 --printer office" is refused with "--printer goes only with --print".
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

// With no --format given, value() still returns "csv", the first entry of the list. Choosing the
// form by the file's first character, as the help describes, therefore depends on asking has()
// first.
constexpr std::array kImportOptions{
    OptionEntry{.longName = "--update", .help = "also change the stored trucks the file names, and say what changes"},
    OptionEntry{.longName = "--dry-run", .help = "check the file and report, add or change nothing"},
    OptionEntry{.longName = "--format",
               .argument = "FORMAT",
               .values = kExportFormats,
               .help = "the form of the file (default: JSON when it opens with {, else CSV)"},
    OptionEntry{.longName = "--decimal-comma",
               .help = "numbers have a decimal comma (default with ; or tab between the cells)"},
    OptionEntry{.longName = "--decimal-point",
               .help = "numbers have a decimal point (default with commas between the cells)"},
};

// This list holds the same words as the fleet's but is separate, so a format added here reaches
// the list commands and actual without changing fleet.
constexpr std::array kPeriodFormats{"table"sv, "csv"sv, "json"sv};
constexpr std::array kQuoteFormats{"text"sv, "json"sv};
// The parser treats dates as plain text, and an omitted one comes back from value() as an empty
// string. The default of today that --to mentions is not in the table, so it has to come from the
// command.
constexpr OptionEntry kFrom{.longName = "--from", .argument = "DATE", .help = "the first day of the period (YYYY-MM-DD)"};
constexpr OptionEntry kTo{.longName = "--to", .argument = "DATE", .help = "the last day of the period (default: today)"};
constexpr OptionEntry kReference{.longName = "--reference", .argument = "REF",
                                 .help = "the invoice or load number; a second row with it is a double"};
constexpr OptionEntry kPeriodFormat{
    .longName = "--format", .argument = "FORMAT", .values = kPeriodFormats, .help = "the form of the output"};

// Nothing here can mark an option as required: "fuel add 12" gets through the parser without a
// date, gallons or amount, so the command must test for those it needs. The words for --product
// stand only in its help, so any other word passes the parser too, and leaving the option out
// gives an empty string, not "diesel".
constexpr std::array kFuelAddOptions{
    OptionEntry{.longName = "--date", .argument = "DATE", .help = "the day of the purchase (YYYY-MM-DD)"},
    OptionEntry{.longName = "--gallons", .argument = "GALLONS", .help = "the gallons bought"},
    OptionEntry{.longName = "--amount", .argument = "AMOUNT", .help = "what they cost"},
    OptionEntry{.longName = "--state", .argument = "STATE", .help = "the state or province bought in"},
    OptionEntry{.longName = "--product",
               .argument = "PRODUCT",
               .help = "diesel (the default), reefer or def: only diesel counts for miles per gallon"},
    kReference,
};

// As with fuel purchases, the parser demands none of these and does not check that miles or pay
// are numbers.
constexpr std::array kLoadsAddOptions{
    OptionEntry{.longName = "--date", .argument = "DATE", .help = "the day of the load (YYYY-MM-DD)"},
    OptionEntry{.longName = "--loaded", .argument = "MILES", .help = "the loaded miles"},
    OptionEntry{.longName = "--empty", .argument = "MILES", .help = "the empty miles driven to it"},
    OptionEntry{.longName = "--pay", .argument = "AMOUNT", .help = "its pay, fuel surcharge and accessorials included"},
    kReference,
};

constexpr std::array kLogListOptions{kFrom, kTo, kPeriodFormat};

// Both log imports share this list, so --map accepts the field names of either kind and the parser
// does not tell them apart. Each mapping arrives as one undivided text: "--map gallons=Qty" gives
// "gallons=Qty", which the command still has to split. The formats named for --date-format are
// likewise help text and not a list the parser enforces.
constexpr std::array kLogImportOptions{
    OptionEntry{.longName = "--dry-run", .help = "check the file and report, add nothing"},
    OptionEntry{.longName = "--map",
               .argument = "FIELD=COLUMN",
               .help = "read FIELD (date, truck, gallons, amount, state, product, reference, loaded_miles, "
                       "empty_miles, pay, fuel_surcharge, accessorials) from the column named COLUMN",
               .repeatable = true},
    OptionEntry{.longName = "--date-format",
               .argument = "FORMAT",
               .help = "how the dates are written, as YYYY-MM-DD, MM/DD/YYYY, DD/MM/YYYY, M/D/YY or DD.MM.YYYY"},
    OptionEntry{.longName = "--decimal-comma",
               .help = "numbers have a decimal comma (default with ; or tab between the cells)"},
    OptionEntry{.longName = "--decimal-point",
               .help = "numbers have a decimal point (default with commas between the cells)"},
};

// Here --dry-run depends on --apply, unlike in the import lists, where it stands alone: "actual
// --dry-run" is refused, while "actual --apply --dry-run" is accepted. --from has an entry of its
// own because its help states a default that the shared kFrom does not.
constexpr std::array kActualOptions{
    OptionEntry{.longName = "--from", .argument = "DATE",
               .help = "the first day of the period (YYYY-MM-DD; default: 13 weeks up to --to)"},
    kTo,
    kPeriodFormat,
    OptionEntry{.longName = "--loads", .help = "also every load of the period with its profit, the losses first"},
    OptionEntry{.longName = "--apply",
               .help = "set the truck's miles, fuel price and fuel mileage to the period's and save it"},
    OptionEntry{.longName = "--dry-run", .help = "show what --apply would change, save nothing", .needs = "--apply"},
};

// --loaded, --empty and --pay also exist for "loads add" with other help texts. They do not clash,
// because the parser searches only the options of the command given.
constexpr std::array kQuoteOptions{
    OptionEntry{.longName = "--loaded", .argument = "MILES", .help = "the load's loaded miles"},
    OptionEntry{.longName = "--empty", .argument = "MILES", .help = "the empty miles driven to it"},
    OptionEntry{.longName = "--pay", .argument = "AMOUNT", .help = "what the load pays"},
    OptionEntry{.longName = "--target",
               .argument = "NET",
               .help = "also the pay the load needs to earn its share of a net of NET a year"},
    OptionEntry{.longName = "--format", .argument = "FORMAT", .values = kQuoteFormats, .help = "the form of the output"},
};

// The two numbers are the fewest and the most operands, with -1 for no upper limit: report takes 1
// or more, "fuel list" 0 or 1. The operand text is also used in error messages, so "show" alone
// yields "show needs NUMBER". Two-word names need exactly one space, as the parser joins the words
// with one. An entry named just "fuel" would be found first and turn "add" into an operand.
constexpr std::array kCommands{
    CommandEntry{"fleet", "", 0, 0, "a row per truck with its figures, then the fleet's totals", kFleetOptions},
    CommandEntry{"show", "NUMBER", 1, 1, "one truck: its 26 figures, the totals of the form and its figures",
                kShowOptions},
    CommandEntry{"report", "NUMBER...", 1, -1,
                "the printed report of each truck, as F7 prints it (several: a form feed between)",
                kReportOptions},
    CommandEntry{"export", "", 0, 0, "every truck's 26 figures and its computed figures", kExportOptions},
    CommandEntry{"import", "FILE", 1, 1,
                "add the trucks of a file in the form of export (CSV or JSON; - is standard input): all of them "
                "or, at any bad row, none",
                kImportOptions},
    CommandEntry{"fuel add", "NUMBER", 1, 1, "log a fuel purchase of a truck", kFuelAddOptions},
    CommandEntry{"fuel list", "[NUMBER]", 0, 1, "the logged fuel purchases of a period", kLogListOptions},
    CommandEntry{"fuel import", "FILE", 1, 1,
                "log the purchases of a fuel card's CSV export (- is standard input): all of them or, at any bad row, "
                "none",
                kLogImportOptions},
    CommandEntry{"loads add", "NUMBER", 1, 1, "log a load a truck ran", kLoadsAddOptions},
    CommandEntry{"loads list", "[NUMBER]", 0, 1, "the logged loads of a period", kLogListOptions},
    CommandEntry{"loads import", "FILE", 1, 1,
                "log the loads of a load log's CSV (- is standard input): all of them or, at any bad row, none",
                kLogImportOptions},
    CommandEntry{"actual", "[NUMBER...]", 0, -1,
                "each truck's plan beside what the log says it ran in a period; with --apply, the plan set from it",
                kActualOptions},
    CommandEntry{"quote", "NUMBER", 1, 1, "what a load offer would earn a truck at its planned cost per mile",
                kQuoteOptions},
};

// The statuses are text because the last one is a formula: SIGPIPE is signal 13, and 128 + 13
// gives 141. These entries only describe; CommandError takes its numbers from the status
// constants, so the two have to be changed together.
constexpr std::array kExitStatuses{
    ExitStatusEntry{"0", "success"},
    ExitStatusEntry{"1", "failure: a truck not found, a file that cannot be read or written, bad input, "
                        "a printer that cannot print"},
    ExitStatusEntry{"2", "misuse: an unknown command or option, a missing or bad argument; without a "
                        "command, standard input is not a terminal"},
    ExitStatusEntry{"3", "lodewise is already running in the folder (the full-screen program, or import "
                        "or actual --apply while it runs)"},
    ExitStatusEntry{"128+N", "ended by signal N: the full-screen program by SIGTERM, SIGHUP or SIGINT; a "
                            "command whose reader went away (lodewise fleet | head -1) by SIGPIPE, 141"},
};

}  // namespace

std::span<const OptionEntry> globalOptions() { return kGlobalOptions; }
std::span<const CommandEntry> commands() { return kCommands; }
std::span<const ExitStatusEntry> exitStatuses() { return kExitStatuses; }

// The match is exact, with no abbreviations and no folding of case. A null result is not yet an
// error for the parser, which calls again with two words joined before it reports an unknown
// command.
const CommandEntry* findCommand(std::string_view name) {
  for (const CommandEntry& command : kCommands)
    if (command.name == name) return &command;
  return nullptr;
}

}  // namespace lodewise::command
