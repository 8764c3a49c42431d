/*
 * Writes the report's lines through an ordinary PrinterChannel into a device that appends to a
 * string, so the breaks at 80 columns are the channel's own.
 */
#include "report/report_bytes.h"

#include "report/printer_channel.h"
#include "report/printer_device.h"
#include "report/report_layout.h"

namespace lodewise {

namespace {

// A printer that only keeps what it is sent.
class RecordingDevice : public PrinterDevice {
 public:
  void beginReport() override {}
  void send(std::string_view bytes) override { bytes_ += bytes; }
  void endReport() override {}
  void abandonReport() override {}
  std::string bytes_;
};

}  // namespace

std::string analysisReportBytes(const TruckRecord& record, const AnalysisTotals& totals) {
  RecordingDevice device;
  PrinterChannel channel(device);
  for (const ReportLine& line : analysisReportLines(record, totals)) writeReportLine(channel, line);
  // A plain return would copy this member of a local object.
  return std::move(device.bytes_);
}

}  // namespace lodewise
