#pragma once
// Numbers as the command line writes and reads them: a point as the decimal
// mark whatever the locale, and figures read as their prompts read them.

#include <optional>
#include <string>
#include <string_view>

#include "core/figure_table.h"

namespace lodewise::command {

// The shortest plain decimal text (no exponent) that reads back to the same
// single-precision value bit for bit, read as a figure prompt reads it:
// 104000, 1.1, 0.6532452. Not a number and the infinities as "nan", "inf", "-inf".
std::string exactNumber(float value);

// With a fixed number of decimals: fixedNumber(0.65324, 3) is "0.653".
std::string fixedNumber(float value, int decimals);

// A figure's text as its prompt takes it, without the prompt's silent
// clean-up: digits with at most one point, blanks around it allowed; the
// value as stored (single precision) must pass the prompt's range test.
struct FigureReading {
  std::optional<float> value;
  std::string reason;  // why it is refused
};
FigureReading readFigureText(const FigureEntry& figure, std::string_view text);

// Any number, as --target takes it: an optional sign, digits, at most one point.
std::optional<float> readPlainNumber(std::string_view text);

}  // namespace lodewise::command
