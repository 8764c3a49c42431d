#pragma once
// The text forms of amounts (IEEE single precision): the display text for
// the screen and the printer, the file form for the small text files, the
// parser for typed answers, and rounding to a whole number.

#include <functional>
#include <optional>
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

// Nearest whole number, halves away from zero, as std::lround gives it; for
// values that fit a long. Both are written with floor and trunc, which an
// optimizing compiler inlines, where fmod and lround are calls into libm: a
// program that calls nothing else of libm need not load it at each start.
long roundHalfAwayFromZero(double value);

// Reads numbers one after another from the text of a sequential file: the
// whole text at once, or piece by piece from a source that gives the next
// piece of the file (empty at its end), so that a file of any size is read
// in little memory. A number is what stands before the next comma or line
// end; one written with more than kLongestNumber characters is read from its
// first kLongestNumber.
class FileNumberReader {
 public:
  static constexpr std::size_t kLongestNumber = 64 * 1024;

  explicit FileNumberReader(std::string text) : text_(std::move(text)) {}
  explicit FileNumberReader(std::function<std::string()> nextPiece) : nextPiece_(std::move(nextPiece)) {}
  // The next number; raises error 62 when the file is at its end.
  double readFileNumber();
  // True when nothing but blanks and line ends is left.
  bool atEnd();

 private:
  // The character at the reading position, fetching more text when needed;
  // nothing at the end of the file.
  std::optional<char> peek();

  std::string text_;
  std::size_t position_ = 0;
  std::function<std::string()> nextPiece_;
};

}  // namespace lodewise
