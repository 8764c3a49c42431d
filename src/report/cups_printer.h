#pragma once
// The printer of the real program: a destination of the CUPS spooler, the
// user's default one (CUPS_SERVER and the lpoptions default are honoured)
// or one named. A report is one job; it is kept in memory while it is
// written and handed to the spooler as UTF-8 text when it is finished, with
// the destination's options as lp would send them (see reportJobOptions).
//
// The destination's state gives the printer's conditions when a report
// begins: stopped, paused or off line is 25, out of paper 27, a server that
// does not answer in time 24; no server or no such destination is 68, and
// a job the spooler will not take is 57.
//
// libcups itself is loaded at the first report (see cups_library.h), so a
// run that never prints never loads it; without it a report raises 68.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/printer_device.h"

namespace lodewise {

struct CupsLibrary;

class CupsPrinter : public PrinterDevice {
 public:
  static constexpr std::chrono::milliseconds kTimeout{5000};

  CupsPrinter() : CupsPrinter(std::string{}) {}
  // destination: a destination's name, or NAME/INSTANCE for one of its
  // instances, as lp -d takes it; empty for the user's default destination.
  // timeout: how long the server may take to connect and to answer.
  // library: the file name libcups is loaded under.
  explicit CupsPrinter(std::string destination, std::chrono::milliseconds timeout = kTimeout,
                       std::string library = "libcups.so.2");
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void beginReport() override;
  void send(std::string_view bytes) override;
  void endReport() override;
  void abandonReport() override;

 private:
  std::string wantedName_;  // as given; empty for the default destination
  std::string wantedInstance_;
  std::chrono::milliseconds timeout_;
  std::string libraryName_;
  std::unique_ptr<const CupsLibrary> cups_;  // loaded at the first beginReport
  std::string report_;  // code page 437 bytes as the channel sent them
  std::string destination_;  // the one the report began on
  std::string instance_;
  bool open_ = false;
};

struct JobOption {
  std::string name;
  std::string value;
  bool operator==(const JobOption&) const = default;
};

// What the report asks of a text filter that its job's options leave to
// their defaults: cups-filters' texttopdf prints 10 characters and 6 lines
// per inch, so the report's 69 printed rows (66 lines, three of them
// broken by the printer's 80 columns) need 11.5 in and a second sheet, and
// A4 holds only 77 columns. At 11 and 7 a page of Letter holds 88 x 70 and
// one of A4 85 x 74: the report and its frames fit on one page of either.
inline constexpr std::string_view kReportCharactersPerInch = "11";
inline constexpr std::string_view kReportLinesPerInch = "7";

// The options of a report's job, from the destination's options as the
// spooler gives them (the server's defaults for the queue, then the
// system's and the user's lpoptions): all of them, as lp sends them, and
// cpi and lpi from above wherever those leave them unset. Option names are
// compared without regard to case, as CUPS does.
std::vector<JobOption> reportJobOptions(std::vector<JobOption> destinationOptions);

// The spooled form of a report: its code page 437 bytes as UTF-8 text, each
// carriage return and line feed a single line feed, so that any queue's
// text filter prints the frames and the lines as they are. A form feed
// (between reports) stays a form feed.
std::string spoolText(std::string_view cp437Bytes);

}  // namespace lodewise
