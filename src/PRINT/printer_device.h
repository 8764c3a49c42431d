#pragma once
// Where the printed report goes. A device reports the printer's conditions
// as numbered errors: 24 not answering in time, 25 stopped or off line,
// 27 out of paper; 68 when there is no printer at all, 57 when a report
// cannot be delivered.

#include <string_view>

namespace lodewise {

class PrinterDevice {
 public:
  virtual ~PrinterDevice() = default;
  // Starts a report (one job); may raise the errors above.
  virtual void beginReport() = 0;
  // Sends bytes of the report; may raise the errors above.
  virtual void send(std::string_view bytes) = 0;
  // Finishes the report and hands it to the printer.
  virtual void endReport() = 0;
  // Drops a report that was begun and not finished.
  virtual void abandonReport() = 0;
};

}  // namespace lodewise
