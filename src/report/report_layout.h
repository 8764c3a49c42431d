#pragma once
// The printed analysis report, line by line, as data: each report line is a
// list of items (text, a figure, a tab) that the printer channel writes and
// ends with a line end.

#include <string>
#include <string_view>
#include <vector>

#include "core/compute_analysis.h"
#include "report/printer_channel.h"
#include "core/truck_record.h"

namespace lodewise {

struct ReportItem {
  enum class Kind { text, number, tab };
  Kind kind = Kind::text;
  std::string bytes;  // text: code page 437
  float amount = 0;   // number
  int column = 0;     // tab

  static ReportItem text(std::string_view utf8);
  static ReportItem number(float amount);
  static ReportItem tabTo(int column);
};

using ReportLine = std::vector<ReportItem>;

inline constexpr int kReportLineCount = 66;

// The 66 lines of the report of one truck with its totals.
std::vector<ReportLine> analysisReportLines(const TruckRecord& record, const AnalysisTotals& totals);

// Writes the items of one line and its line end.
void writeReportLine(PrinterChannel& channel, const ReportLine& line);

}  // namespace lodewise
