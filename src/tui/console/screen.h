#pragma once
// The 80 x 25 text screen as a plain model: cells of a code page 437 byte and
// an attribute, the cursor with its deferred-wrap column 81, the cursor shape,
// the scrolling text window and the placement rules of writeText. It knows
// nothing of terminals; a backend renders it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lodewise {

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0;
  bool operator==(const Cell&) const = default;
};

struct CursorShape {
  bool visible = true;
  int startLine = 6;
  int stopLine = 7;
  bool operator==(const CursorShape&) const = default;
};

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
inline int foregroundOf(std::uint8_t attribute) { return attribute & 0x0F; }
inline int backgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 0x07; }
inline bool blinks(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

class Screen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  Screen();

  // The operations of the console; a refused argument raises error 5.
  void moveCursor(int row, int column, std::optional<int> visible = {},
                  std::optional<int> startLine = {}, std::optional<int> stopLine = {});
  void setColours(int foreground, int background);
  void clearTextWindow();
  void writeText(std::string_view bytes, bool endLine);
  void setTextWindow(int top, int bottom);
  int cursorRow() const;
  int cursorColumn() const;

  // Puts back a copy taken earlier (cells, attribute, cursor and its shape,
  // window), so a screen drawn over another can leave it exactly as it was.
  // It counts as a change, so a backend shows it.
  void restore(const Screen& saved);

  // Reading, for backends and tests. Rows and columns count from 1.
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  std::string rowText(int row) const;                          // the row's bytes
  std::string text(int row, int column, int length) const;     // a piece of a row
  std::uint8_t attribute() const { return attribute_; }
  int rawCursorColumn() const { return column_; }              // 1-81
  int rawCursorRow() const { return row_; }
  CursorShape cursorShape() const { return shape_; }
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }

  // Counts every change of cells, cursor or shape: a backend redraws only
  // when it moved, and compares cells to find what changed.
  std::uint64_t revision() const { return revision_; }

 private:
  static int index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void newline();
  void scrollWindow();
  void putByte(std::uint8_t byte);
  void changed() { ++revision_; }

  std::array<Cell, kRows * kColumns> cells_{};
  std::uint8_t attribute_ = 0x07;
  int row_ = 1;
  int column_ = 1;
  CursorShape shape_{};
  int top_ = 1;
  int bottom_ = 24;
  std::uint64_t revision_ = 0;
};

}  // namespace lodewise
