#pragma once
// The printed report of one truck as bytes, for whoever wants the report
// without a printer (the command line): exactly what the printer channel
// sends the printer for F7, code page 437 with CR LF line ends. spoolText
// (cups_printer.h) turns them into the text the spooler gets.

#include <string>

#include "core/compute_analysis.h"
#include "core/truck_record.h"

namespace lodewise {

std::string analysisReportBytes(const TruckRecord& record, const AnalysisTotals& totals);

}  // namespace lodewise
