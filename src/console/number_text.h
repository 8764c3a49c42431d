#pragma once
// The text forms of amounts (IEEE single precision): the display text for
// the screen and the printer, the file form for the small text files, the
// parser for typed answers, and rounding to a whole number.

#include <string>
#include <string_view>

namespace lodewise {

// Sign position, at most 7 significant digits, trailing blank: " 1.07 ",
// "-.25 ", " 1.234568E+07 ".
std::string formatDisplayNumber(float amount);

// Like the display text without the leading blank of a non-negative amount
// and without the trailing blank.
std::string formatFileNumber(float amount);

// The value of typed text; blanks are skipped, the first character that
// cannot continue the number ends it, text with no digit gives 0.
double parseNumber(std::string_view text);

// The clean-up of a typed figure before it is read: keeps digits and
// points, takes a small letter l as the digit 1, drops everything else.
std::string cleanNumberText(std::string_view text);

// Nearest whole number, halves to the even neighbour.
double roundToWhole(double value);

// Reads numbers one after another from the text of a sequential file.
class FileNumberReader {
 public:
  explicit FileNumberReader(std::string text) : text_(std::move(text)) {}
  // The next number; raises error 62 when the file is at its end.
  double readFileNumber();
  // True when nothing but blanks and line ends is left.
  bool atEnd() const;

 private:
  std::string text_;
  std::size_t position_ = 0;
};

}  // namespace lodewise
