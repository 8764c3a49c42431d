/*
 * Turns text, numbers and tabs into device bytes around one shared count, column_: fitTest and tab
 * may end the line first, then sendPrintable cuts the characters into pieces that fit the 80
 * columns.
 */
#include "report/printer_channel.h"

#include <string>

#include "core/error.h"
#include "core/number_text.h"

namespace lodewise {

namespace {
constexpr std::string_view kLineEnd = "\r\n";
}

void PrinterChannel::writeString(std::string_view bytes) {
  fitTest(bytes.size());
  sendPrintable(bytes);
}

void PrinterChannel::writeNumber(float amount) { writeString(formatDisplayNumber(amount)); }

void PrinterChannel::tab(int column) {
  if (column < 1 || column > kWidth) raiseError(err::illegalFunctionCall);
  // At count 39, tab(40) sends nothing; at 40 it ends the line and sends 39 blanks. After this
  // step the count is at most column - 1, so the subtraction below cannot go negative.
  if (column_ > column - 1) endLine();
  sendPrintable(std::string(static_cast<std::size_t>(column - 1 - column_), ' '));
}

void PrinterChannel::endLine() {
  device_.send(kLineEnd);
  column_ = 0;
}

void PrinterChannel::fitTest(std::size_t length) {
  if (column_ != 0 && length > static_cast<std::size_t>(kWidth - column_)) endLine();
}

void PrinterChannel::sendPrintable(std::string_view bytes) {
  while (!bytes.empty()) {
    // A full line whose automatic line end the device refused is ended now.
    if (column_ >= kWidth) endLine();
    const std::size_t room = static_cast<std::size_t>(kWidth - column_);
    const std::string_view piece = bytes.substr(0, room);
    device_.send(piece);
    column_ += static_cast<int>(piece.size());
    bytes.remove_prefix(piece.size());
    if (column_ == kWidth) endLine();
  }
}

}  // namespace lodewise
