#pragma once
// A number in a cell of a spreadsheet's CSV, read as the sheet shows it. A
// sheet writes numbers in its locale's convention: a decimal point with
// commas between thousands (2,400.50), or a decimal comma with points or
// blanks between thousands (2.400,50 or 2 400,50); a cell formatted as
// currency carries its sign ($2,400.00, 2.400,00 €), and a large or small
// one may come in exponent form (2.4E+03). Any of these is read when it can
// mean one number only in the file's convention; anything else is refused
// with the reason.

#include <optional>
#include <string>
#include <string_view>

namespace lodewise::command {

enum class DecimalMark { point, comma };

// The convention that goes with a separator, as the spreadsheets pair them:
// a comma between cells leaves it for the decimal point; a semicolon or a
// tab goes with the decimal comma.
DecimalMark decimalMarkFor(char separator);

struct CsvNumber {
  // The value; for a plain decimal (no exponent) as the figure prompts read
  // the same digits, so that what the export writes reads back bit for bit.
  std::optional<double> value;
  std::string reason;  // why it is refused; empty when no value was there
  bool empty = false;  // blanks only
};

CsvNumber readCsvNumber(std::string_view text, DecimalMark mark);

}  // namespace lodewise::command
