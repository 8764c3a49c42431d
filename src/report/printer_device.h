#pragma once
// Where the printed report goes. A device reports the printer's conditions
// as numbered errors: 24 not answering in time, 25 stopped or off line,
// 27 out of paper; 68 when there is no printer at all, 57 when a report
// cannot be delivered.
//
// A report is one job: beginReport, the bytes of its lines in any number of
// send calls, then endReport. A call that raises leaves the device as it
// was before the call, so the report can go on after the condition is
// cleared: a failed beginReport is called again, a failed send is followed
// by more sends, a failed endReport is called again.

#include <string_view>

namespace lodewise {

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Starts a report (one job); the printer's state is checked here.
  virtual void beginReport() = 0;
  // Sends bytes of the report (code page 437, CR LF line ends); a call that
  // raises sent none of its bytes.
  virtual void send(std::string_view bytes) = 0;
  // Finishes the report and hands it to the printer.
  virtual void endReport() = 0;
  // Drops a report that was begun and not finished; never raises (it is
  // called while an error is on its way up).
  virtual void abandonReport() = 0;
};

}  // namespace lodewise
