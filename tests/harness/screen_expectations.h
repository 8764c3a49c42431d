#pragma once
// What tests expect on the screen when config.dat gives no colours: the
// default scheme's five pairs as (foreground, background), and the form's
// inner border line under the message position.

#include <string>
#include <utility>

#include "store/colour_scheme.h"

namespace lodewise::testing {

inline std::pair<int, int> normalColours() {
  const ColourScheme s = defaultColourScheme();
  return {s.foreground, s.background};
}
inline std::pair<int, int> selectionBarColours() {
  const ColourScheme s = defaultColourScheme();
  return {s.selectionBarForeground, s.selectionBarBackground};
}
inline std::pair<int, int> optionBarColours() {
  const ColourScheme s = defaultColourScheme();
  return {s.optionBarForeground, s.optionBarBackground};
}
inline std::pair<int, int> letterHighlightColours() {
  const ColourScheme s = defaultColourScheme();
  return {s.letterHighlightForeground, s.letterHighlightBackground};
}
inline std::pair<int, int> answerColours() {
  const ColourScheme s = defaultColourScheme();
  return {s.answerFieldForeground, s.answerFieldBackground};
}

// True when the `length` cells from (row, column) all have these colours
// (foreground, background). Works with every harness that has coloursAt.
template <class Program>
bool inColours(const Program& program, int row, int column, int length, std::pair<int, int> colours) {
  for (int c = column; c < column + length; ++c)
    if (program.coloursAt(row, c) != colours) return false;
  return true;
}

// The inner border line of the analysis form under the message position,
// columns 7-72 of row 4, with its ┬ at column 47.
inline const std::string kBorderUnderMessage = [] {
  std::string line;
  for (int c = 7; c <= 72; ++c) line += c == 47 ? "┬" : "─";
  return line;
}();

}  // namespace lodewise::testing
