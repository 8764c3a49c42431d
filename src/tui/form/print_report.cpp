#include "tui/form/print_report.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "core/compute_analysis.h"
#include "report/printer_channel.h"
#include "report/printer_device.h"
#include "report/report_layout.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "core/number_text.h"

namespace lodewise {

namespace {

constexpr std::string_view kPrintingMessage = "Printing please wait";
constexpr int kPromptRow = 2;

// The printer's conditions that clear by themselves or by the user's hand:
// the report waits for a key and goes on.
struct PrinterCondition {
  int error;
  std::string_view message;
};
constexpr std::array kPrinterConditions{
    PrinterCondition{err::deviceTimeout, "Time out error. Is printer on? (press any key to continue)"},
    PrinterCondition{err::deviceFault,
                     "Printer is not turned on or is not online (press any key to continue)"},
    PrinterCondition{err::outOfPaper,
                     "Printer is out of paper or is not turned on (press any key to continue)"},
};

std::optional<PrinterCondition> printerCondition(int error) {
  for (const auto& condition : kPrinterConditions)
    if (condition.error == error) return condition;
  return std::nullopt;
}

int centredColumn(std::string_view text) {
  return static_cast<int>(roundToWhole(40 - static_cast<double>(text.size()) / 2));
}

// Clears the prompt line (columns 2-77) in the normal colours.
void blankPromptLine(ScreenContext& s) {
  s.console.moveCursor(kPromptRow, 2, 0);
  s.useNormalColours();
  s.console.writeText(std::string(76, ' '), true);
}

void showPrintingMessage(ScreenContext& s) {
  blankPromptLine(s);
  s.useOptionBarColours();
  s.console.moveCursor(kPromptRow, centredColumn(kPrintingMessage));
  s.console.writeText(kPrintingMessage, true);
}

// One report from the first message to the hand-over to the printer. Every
// step runs under the printer error handler; a step that fails with one of
// the printer's conditions runs again after the user's key.
class ReportRun {
 public:
  ReportRun(ScreenContext& context, TruckRecord& record) : s_(context), record_(record) {}
  ReportRun(const ReportRun&) = delete;
  ReportRun& operator=(const ReportRun&) = delete;
  ~ReportRun() {
    // An error that left the handler (one raised while a message was shown)
    // must not leave a half report waiting in the device.
    if (begun_) s_.printer.abandonReport();
  }

  void print() {
    if (!attempt([&] {
          s_.readColourScheme();
          showPrintingMessage(s_);
          s_.console.flush();  // shown while the report is being printed
        }))
      return;

    AnalysisTotals totals;
    if (!attempt([&] { totals = computeAnalysis(record_); })) return;

    const std::vector<ReportLine> lines = analysisReportLines(record_, totals);
    PrinterChannel channel(s_.printer);
    for (const ReportLine& line : lines) {
      const bool printed = attempt([&] {
        if (!begun_) {
          s_.printer.beginReport();
          begun_ = true;
        }
        writeReportLine(channel, line);
      });
      if (!printed) return;
    }
    attempt([&] {
      s_.printer.endReport();
      begun_ = false;
    });
  }

 private:
  // Runs a step until it succeeds or the report is given up (false).
  template <class Step>
  bool attempt(Step&& step) {
    for (;;) {
      try {
        step();
        return true;
      } catch (const ProgramError& error) {
        if (!handle(error)) return false;
      }
    }
  }

  // The printer error handler: true to run the step again. Errors raised
  // here leave the handler and the report.
  bool handle(const ProgramError& error) {
    if (const auto condition = printerCondition(error.number())) {
      if (showPrinterMessage(s_, condition->message) != keys::kEscape) {
        // The step may take the printer's whole time-out again: the user
        // sees that it is printing, not the message just answered.
        s_.console.flush();
        return true;
      }
      abandon();
      return false;
    }
    // Anything else cannot be cured by a key; ending the run here would
    // lose the truck the user has typed, so only the report ends.
    abandon();
    showPrinterMessage(s_, printingFailedMessage(error.number()));
    return false;
  }

  void abandon() {
    if (begun_) s_.printer.abandonReport();
    begun_ = false;
  }

  ScreenContext& s_;
  TruckRecord& record_;
  bool begun_ = false;
};

}  // namespace

std::string printingFailedMessage(int errorNumber) {
  // No printer at all is the common case on a machine without a print
  // server: said with its cause, as the command line says it, in the room
  // of the prompt line (76 columns).
  if (errorNumber == err::deviceUnavailable)
    return "Printing failed: no print server, or no such destination (press any key)";
  return "Printing failed: " + std::string{errorText(errorNumber)} + " (press any key to continue)";
}

char showPrinterMessage(ScreenContext& s, std::string_view message) {
  s.readColourScheme();
  blankPromptLine(s);
  s.useOptionBarColours();
  s.console.moveCursor(kPromptRow, centredColumn(message));
  s.console.writeText(message, true);
  // The answer must be a key pressed at the message: keys typed while the
  // report was printing (each would cost another attempt) are dropped.
  s.console.flush();
  s.console.discardTypedKeys();
  const char key = s.console.waitKey();
  showPrintingMessage(s);
  return key;
}

void printAnalysisReport(ScreenContext& context, TruckRecord& record) {
  inModule("PRINT", [&] {
    ReportRun run(context, record);
    run.print();
  });
  // The scan code of an extended key pressed at this report's last message
  // must not answer the first message of a later report.
  context.console.dropPendingByte();
}

}  // namespace lodewise
