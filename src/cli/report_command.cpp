// lodewise report NUMBER...: the printed report of each truck, the text F7
// hands the spooler, to standard output, a file, or the printer as one job.
#include <memory>

#include "report/cups_printer.h"
#include "report/report_bytes.h"
#include "cli/command_support.h"
#include "core/error.h"

namespace lodewise::command {

namespace {

constexpr char kFormFeed = '\f';
// A job of this many reports is some 5 MB, and the spooler gets it whole:
// any more at once would cost memory out of all proportion to a command.
constexpr std::size_t kMostReports = 1000;

// The printer's conditions in words, as the full-screen program names them.
std::string printerTrouble(const ProgramError& error) {
  std::string reason;
  switch (error.number()) {
    case err::deviceTimeout: reason = "the print server does not answer in time"; break;
    case err::deviceFault: reason = "the printer is stopped or not online"; break;
    case err::outOfPaper: reason = "the printer is out of paper"; break;
    case err::deviceUnavailable: reason = "there is no printer (no print server, or no such destination)"; break;
    default: reason = "the print job could not be handed over"; break;
  }
  if (!error.detail().empty()) reason += " (" + error.detail() + ")";
  return "cannot print: " + reason;
}

void print(const std::string& cp437Job, const std::string& destination) {
  CupsPrinter printer(destination);
  try {
    printer.beginReport();
    printer.send(cp437Job);
    printer.endReport();
  } catch (const ProgramError& error) {
    printer.abandonReport();
    throw CommandError(printerTrouble(error));
  }
}

}  // namespace

int runReport(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  if (invocation.operands.size() > kMostReports)
    throw CommandError("report takes at most " + std::to_string(kMostReports) + " trucks at a time, not " +
                           std::to_string(invocation.operands.size()),
                       status::misuse);
  const std::vector<StoredTruck> trucks = StoredFleet(context.folder).readTrucks();
  // Every truck first: one that is missing or cannot be computed stops the
  // command before anything is written or printed.
  std::vector<std::pair<TruckRecord, AnalysisTotals>> reports;
  reports.reserve(invocation.operands.size());
  for (const std::string& number : invocation.operands) {
    TruckRecord record = findTruckNumbered(trucks, number).record;
    AnalysisTotals totals;
    try {
      totals = computeAnalysis(record);
    } catch (const ProgramError&) {
      const TruckFigures figures = computeTruckFigures(record);
      throw CommandError("truck '" + number + "' cannot be worked out: " + figures.incomplete);
    }
    reports.emplace_back(record, totals);
  }
  if (invocation.has("--print")) {
    std::string job;
    for (const auto& [record, totals] : reports) {
      if (!job.empty()) job += kFormFeed;
      job += analysisReportBytes(record, totals);
    }
    print(job, invocation.value("--printer"));
    if (!invocation.has("--output")) return status::success;
  }
  // One report after the other, each written as it is made.
  CommandOutput output(context);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    if (i != 0) output.write(std::string(1, kFormFeed));
    output.write(spoolText(analysisReportBytes(reports[i].first, reports[i].second)));
  }
  output.finish();
  return status::success;
}

}  // namespace lodewise::command
