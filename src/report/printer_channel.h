#pragma once
// The printer channel: what the report is written to. It counts the
// characters sent since the last line end and breaks lines of 80 the way a
// line printer does, so a report line of 81 characters ends up on two
// printed lines and one of exactly 80 leaves an empty line after it.

#include <string_view>

#include "report/printer_device.h"

namespace lodewise {

class PrinterChannel {
 public:
  static constexpr int kWidth = 80;

  explicit PrinterChannel(PrinterDevice& device) : device_(device) {}

  // A string item, sent unchanged (code page 437 bytes), after the fit test:
  // an item longer than the rest of the line starts a new line, unless
  // the line is still empty.
  void writeString(std::string_view bytes);
  // A number item: the display text of the amount, with the same fit test.
  void writeNumber(float amount);
  // A tab item: moves to column n (1-80), ending the line first when the
  // count is already past n - 1.
  void tab(int column);
  // Carriage return and line feed.
  void endLine();

  // Characters sent since the last line end, from 0.
  int column() const { return column_; }

 private:
  // Sends printable characters, with the automatic line end after the 80th.
  // Each piece goes to the device in one call; the count moves on only for
  // what the device took, so a retry after an error carries on from there.
  void sendPrintable(std::string_view bytes);
  void fitTest(std::size_t length);

  PrinterDevice& device_;
  int column_ = 0;
};

}  // namespace lodewise
