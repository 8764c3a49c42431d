#pragma once
// The printer of the real program: the default destination of the CUPS
// spooler (CUPS_SERVER and the lpoptions default are honoured). A report is
// one job; it is kept in memory while it is written and handed to the
// spooler as UTF-8 text when it is finished.
//
// The destination's state gives the printer's conditions when a report
// begins: stopped, paused or off line is 25, out of paper 27, a server that
// does not answer in time 24; no server or no default destination is 68,
// and a job the spooler will not take is 57.
//
// libcups itself is loaded at the first report (see cups_library.h), so a
// run that never prints never loads it; without it a report raises 68.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include "PRINT/printer_device.h"

namespace lodewise {

struct CupsLibrary;

class CupsPrinter : public PrinterDevice {
 public:
  CupsPrinter() : CupsPrinter(std::chrono::seconds(5)) {}
  // timeout: how long the server may take to connect and to answer.
  // library: the file name libcups is loaded under.
  // destination: the destination's name; empty for the default destination.
  explicit CupsPrinter(std::chrono::milliseconds timeout, std::string library = "libcups.so.2",
                       std::string destination = {});
  ~CupsPrinter() override;
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void beginReport() override;
  void send(std::string_view bytes) override;
  void endReport() override;
  void abandonReport() override;

 private:
  std::chrono::milliseconds timeout_;
  std::string libraryName_;
  std::string chosenDestination_;
  std::unique_ptr<const CupsLibrary> cups_;  // loaded at the first beginReport
  std::string report_;  // code page 437 bytes as the channel sent them
  std::string destination_;
  std::string instance_;
  bool open_ = false;
};

// The spooled form of a report: its code page 437 bytes as UTF-8 text, each
// carriage return and line feed a single line feed, so that any queue's
// text filter prints the frames and the lines as they are. A form feed
// (between reports) stays a form feed.
std::string spoolText(std::string_view cp437Bytes);

}  // namespace lodewise
