/*
 * Keeps the text screen in memory: text is written as cells at the cursor with the current
 * attribute, and the text window scrolls when a line ends on its last row. Writing goes through
 * putByte, which wraps by way of newline, which in turn calls scrollWindow. A filled row leaves
 * column_ at 81, and the wrap happens only when more output comes.
 */
#include "tui/console/screen.h"

#include <algorithm>

#include "core/error.h"

namespace lodewise {

Screen::Screen() {
  cells_.fill(Cell{' ', 0x07});
}

void Screen::moveCursor(int row, int column, std::optional<int> visible,
                        std::optional<int> startLine, std::optional<int> stopLine) {
  // Row 25 is open to the cursor while the window ends above it, as with the initial window 1-24.
  const bool rowAllowed = (row >= top_ && row <= bottom_) || (row == kRows && bottom_ < kRows);
  if (!rowAllowed || column < 1 || column > kColumns) raiseError(err::illegalFunctionCall);
  if (visible && *visible != 0 && *visible != 1) raiseError(err::illegalFunctionCall);
  if (stopLine && !startLine) raiseError(err::illegalFunctionCall);
  if (startLine && (*startLine < 0 || *startLine > 31)) raiseError(err::illegalFunctionCall);
  if (stopLine && (*stopLine < 0 || *stopLine > 31)) raiseError(err::illegalFunctionCall);
  // Nothing is set until every argument has passed, so a refused call leaves cursor and shape as
  // they were.
  row_ = row;
  column_ = column;
  if (visible) shape_.visible = *visible == 1;
  if (startLine) {
    shape_.startLine = *startLine;
    shape_.stopLine = stopLine ? *stopLine : *startLine;
  }
  changed();
}

void Screen::setColours(int foreground, int background) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    raiseError(err::illegalFunctionCall);
  // Foreground 16-31 is colour 0-15 with blink, and background loses its bit 3: 20 on 9 gives
  // 0x94.
  attribute_ = static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                         (foreground >= 16 ? 0x80 : 0));
}

void Screen::clearTextWindow() {
  std::fill(cells_.begin() + index(top_, 1), cells_.begin() + index(bottom_, kColumns) + 1,
            Cell{' ', attribute_});
  row_ = top_;
  column_ = 1;
  changed();
}

void Screen::writeText(std::string_view bytes, bool endLine) {
  const int length = static_cast<int>(bytes.size());
  // Text too long for the rest of the row starts on a new one: at column 71, 10 bytes stay and 11
  // move down. From column 1 it wraps byte by byte instead.
  if (length > kColumns - (column_ - 1) && column_ != 1) newline();
  for (char byte : bytes) putByte(static_cast<std::uint8_t>(byte));
  if (endLine) newline();
  changed();
}

void Screen::putByte(std::uint8_t byte) {
  if (column_ > kColumns) newline();
  cells_[index(row_, column_)] = Cell{byte, attribute_};
  ++column_;
}

void Screen::newline() {
  if (row_ == bottom_) {
    scrollWindow();
    row_ = bottom_;
  } else if (row_ == kRows && bottom_ < kRows) {
    // Leaving row 25 scrolls the window above it and continues on the window's last row; row 25
    // itself stays.
    scrollWindow();
    row_ = bottom_;
  } else {
    ++row_;
  }
  column_ = 1;
}

void Screen::scrollWindow() {
  auto first = cells_.begin() + index(top_, 1);
  auto last = cells_.begin() + index(bottom_, kColumns) + 1;
  // The forward copy is sound on overlapping ranges because the target starts before the source. A
  // one-row window copies nothing and is just blanked.
  std::copy(first + kColumns, last, first);
  std::fill(last - kColumns, last, Cell{' ', attribute_});
}

void Screen::setTextWindow(int top, int bottom) {
  if (top < 1 || top > bottom || bottom > kRows) raiseError(err::illegalFunctionCall);
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  changed();
}

void Screen::restore(const Screen& saved) {
  // The revision goes on counting from here: going back to the copy's would
  // let a backend take the restored screen for one it has already shown.
  const std::uint64_t revision = revision_;
  *this = saved;
  revision_ = revision;
  changed();
}

int Screen::cursorRow() const {
  if (column_ <= kColumns) return row_;
  // A pending wrap: the row the next character will go to.
  if (row_ == bottom_ || (row_ == kRows && bottom_ < kRows)) return bottom_;
  return row_ + 1;
}

int Screen::cursorColumn() const { return column_ > kColumns ? 1 : column_; }

std::string Screen::rowText(int row) const { return text(row, 1, kColumns); }

std::string Screen::text(int row, int column, int length) const {
  std::string result;
  result.reserve(static_cast<std::size_t>(length));
  // Stops at the right edge: 10 characters from column 75 give 6.
  for (int c = column; c < column + length && c <= kColumns; ++c)
    result.push_back(static_cast<char>(cell(row, c).character));
  return result;
}

}  // namespace lodewise
