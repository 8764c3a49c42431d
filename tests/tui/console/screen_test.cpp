/*
 * Drives a Screen of 25 rows and 80 columns through writes, cursor moves, colour and window
 * changes, then reads back its cells, cursor and revision. The helpers fill it with text in which
 * any shift or loss shows, and the table tests build a fresh Screen for each case. Two ideas run
 * through the tests: column 81, where the cursor waits after filling a row until the next byte
 * takes the wrap, and the text window, rows 1 to 24 at the start, which limits scrolling and
 * clearing while row 25 stays reachable. Refused calls are checked through errorRaisedBy, which
 * gives 0 when nothing was raised.
 */
#include "tui/console/screen.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "harness/error_raised_by.h"
#include "core/error.h"

namespace lodewise {
namespace {

using testing::errorRaisedBy;

// Distinct bytes, so a misplaced or reordered byte shows.
std::string letters(int length, char first = 'a') {
  std::string s;
  // The letters repeat after 26, and 80 is not a multiple of 26, so a second row starts
  // differently from the first: bytes 81 and 82 are "cd".
  for (int i = 0; i < length; ++i) s.push_back(static_cast<char>(first + i % 26));
  return s;
}

const std::string kBlankRow(80, ' ');

// Every row holds its own marker line, so a row that moved or was lost shows.
std::string markerRow(int row) {
  std::string s = "row " + std::to_string(row);
  // Pads to exactly 80 columns with a letter of the row's own, 'A' for row 1 up to 'Y' for row 25.
  s.resize(80, static_cast<char>('A' + row - 1));
  return s;
}

// All 25 rows written with their markers; the window is left at top-bottom.
void fillWithMarkers(Screen& screen, int top = 1, int bottom = 24) {
  // The whole screen has to be the window first, because moveCursor refuses rows outside a
  // narrower one, row 25 excepted.
  screen.setTextWindow(1, 25);
  for (int row = 1; row <= 25; ++row) {
    screen.moveCursor(row, 1);
    // No newline here: on row 25 it would scroll all the markers up. The wrap left pending by each
    // full row is dropped by the next moveCursor.
    screen.writeText(markerRow(row), false);
  }
  // Setting the window also moves the cursor to its top row, column 1, so callers place the cursor
  // and any colours afterwards.
  screen.setTextWindow(top, bottom);
}

struct PlacementCase {
  const char* name;
  int column;        // where the cursor is before the write
  int length;        // bytes written, without the end-of-line flag
  int firstRow;      // where the first byte lands, with the cursor on row 5
  int firstColumn;
  int rawRow;        // the cursor afterwards, column 81 being the deferred wrap
  int rawColumn;
};

// A string that does not fit in the rest of the row starts on the next one, unless it is already
// at column 1. From column 79 two cells are left: two bytes stay and leave the cursor at 81, three
// bytes go to row 6 and leave it at 4. From column 2, 81 bytes move to row 6, fill it, and put one
// byte on row 7.
constexpr PlacementCase kPlacementCases[] = {
    {"two bytes at column 79 fill the row", 79, 2, 5, 79, 5, 81},
    {"three bytes at column 79 start the next row", 79, 3, 6, 1, 6, 4},
    {"one byte at column 80", 80, 1, 5, 80, 5, 81},
    {"two bytes at column 80 start the next row", 80, 2, 6, 1, 6, 3},
    {"20 bytes at column 70 start the next row", 70, 20, 6, 1, 6, 21},
    {"20 bytes at column 61 fill the row", 61, 20, 5, 61, 5, 81},
    {"20 bytes at column 60 stop before the last column", 60, 20, 5, 60, 5, 80},
    {"80 bytes at column 1", 1, 80, 5, 1, 5, 81},
    {"81 bytes at column 1 wrap", 1, 81, 5, 1, 6, 2},
    {"81 bytes at column 2 start the next row and wrap", 2, 81, 6, 1, 7, 2},
    {"empty string at column 79 stays", 79, 0, 5, 79, 5, 79},
};

TEST(ScreenPlacement, FitTestAndDeferredWrap) {
  for (const auto& c : kPlacementCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.moveCursor(5, c.column);
    const std::string bytes = letters(c.length);
    screen.writeText(bytes, false);

    // The bytes run from the first cell, wrapping at column 80.
    int row = c.firstRow;
    int column = c.firstColumn;
    for (char byte : bytes) {
      // Wraps only when there is another byte to place, as the screen does, so a row that is
      // exactly full never leads on to the next one.
      if (column > 80) {
        ++row;
        column = 1;
      }
      ASSERT_EQ(static_cast<char>(screen.cell(row, column).character), byte)
          << "row " << row << " column " << column;
      ++column;
    }
    // A string that moved to the next row left the rest of row 5 alone.
    if (c.firstRow != 5) {
      EXPECT_EQ(screen.text(5, c.column, 81 - c.column), std::string(81 - c.column, ' '));
    }
    EXPECT_EQ(screen.rawCursorRow(), c.rawRow);
    EXPECT_EQ(screen.rawCursorColumn(), c.rawColumn);
    // The raw position keeps column 81, while cursorRow() and cursorColumn() tell where the next
    // byte will go. One row further down is right here because these cases stay clear of the
    // window's bottom.
    EXPECT_EQ(screen.cursorColumn(), c.rawColumn == 81 ? 1 : c.rawColumn);
    EXPECT_EQ(screen.cursorRow(), c.rawColumn == 81 ? c.rawRow + 1 : c.rawRow);
  }
}

TEST(ScreenPlacement, AfterTheDeferredWrapTheNextStringStartsOnTheNextRow) {
  Screen screen;
  screen.moveCursor(5, 79);
  screen.writeText("ab", false);
  screen.writeText("", false);  // an empty string does not take the wrap
  EXPECT_EQ(screen.rawCursorColumn(), 81);
  screen.writeText("c", false);
  EXPECT_EQ(screen.text(5, 79, 2), "ab");
  EXPECT_EQ(screen.text(6, 1, 1), "c");
  EXPECT_EQ(screen.rawCursorRow(), 6);
  EXPECT_EQ(screen.rawCursorColumn(), 2);
}

TEST(ScreenPlacement, TheDeferredWrapAndANewlineAdvanceOneRow) {
  Screen screen;
  screen.moveCursor(5, 79);
  screen.writeText("ab", false);
  // The newline uses up the pending wrap: the cursor goes from row 5, column 81 to row 6, not to
  // row 7.
  screen.writeText("", true);
  EXPECT_EQ(screen.rawCursorRow(), 6);
  EXPECT_EQ(screen.rawCursorColumn(), 1);

  screen.moveCursor(9, 61);
  // The same within one call: 20 bytes from column 61 end at 81, and the newline leads to row 10.
  screen.writeText(letters(20), true);
  EXPECT_EQ(screen.rawCursorRow(), 10);
  EXPECT_EQ(screen.rawCursorColumn(), 1);
}

TEST(ScreenPlacement, FullWidthLinesOnRows1To23NeverScroll) {
  Screen screen;
  screen.moveCursor(1, 1);
  // Stops at row 23, since a newline on row 24, the bottom of the start-up window, would scroll.
  for (int row = 1; row <= 23; ++row) {
    screen.writeText(markerRow(row), true);
    ASSERT_EQ(screen.rawCursorRow(), row + 1);
    ASSERT_EQ(screen.rawCursorColumn(), 1);
  }
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(screen.rowText(row), markerRow(row)) << row;
  EXPECT_EQ(screen.rowText(24), kBlankRow);
}

// The full-width line on the window's bottom row scrolls once, not twice.
TEST(ScreenPlacement, FullWidthLineOnTheBottomRowScrollsOnce) {
  Screen screen;
  fillWithMarkers(screen);
  screen.moveCursor(24, 1);
  screen.writeText(letters(80), true);
  // The new line replaced marker 24 and then moved up to row 23 with one scroll; a second scroll
  // would have put it on row 22. Row 25 lies outside the window and stays.
  for (int row = 1; row <= 22; ++row) EXPECT_EQ(screen.rowText(row), markerRow(row + 1)) << row;
  EXPECT_EQ(screen.rowText(23), letters(80));
  EXPECT_EQ(screen.rowText(24), kBlankRow);
  EXPECT_EQ(screen.rowText(25), markerRow(25));
  EXPECT_EQ(screen.rawCursorRow(), 24);
  EXPECT_EQ(screen.rawCursorColumn(), 1);
}

struct ScrollCase {
  const char* name;
  int top;
  int bottom;
  int cursorRow;  // where the newline is done
  int afterRow;   // the cursor row afterwards
  bool scrolls;
};

// A newline scrolls when the cursor is on the window's bottom row or on row 25 below it, and the
// cursor then stands on the bottom row. Anywhere else in the window it only moves down one row. A
// window of one row loses its whole text.
constexpr ScrollCase kScrollCases[] = {
    {"bottom of the start-up window", 1, 24, 24, 24, true},
    {"row 25 below the window", 1, 24, 25, 24, true},
    {"above the bottom of the window", 1, 24, 23, 24, false},
    {"bottom of the full window", 1, 25, 25, 25, true},
    {"bottom of an inner window", 3, 13, 13, 13, true},
    {"row 25 below an inner window", 3, 13, 25, 13, true},
    {"top of an inner window", 3, 13, 3, 4, false},
    {"window of one row", 7, 7, 7, 7, true},
};

TEST(ScreenScrolling, NewlineScrollsOnlyTheWindow) {
  for (const auto& c : kScrollCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    fillWithMarkers(screen, c.top, c.bottom);
    screen.moveCursor(c.cursorRow, 1);
    // Set after the markers are written, so that only a row blanked by the scroll can have the
    // attribute 0x12, background 1 times 16 plus foreground 2.
    screen.setColours(2, 1);
    screen.writeText("", true);

    EXPECT_EQ(screen.rawCursorRow(), c.afterRow);
    EXPECT_EQ(screen.rawCursorColumn(), 1);
    for (int row = 1; row <= 25; ++row) {
      SCOPED_TRACE(row);
      const bool inWindow = row >= c.top && row <= c.bottom;
      if (!c.scrolls || !inWindow) {
        EXPECT_EQ(screen.rowText(row), markerRow(row));
      } else if (row < c.bottom) {
        EXPECT_EQ(screen.rowText(row), markerRow(row + 1));
      } else {
        EXPECT_EQ(screen.rowText(row), kBlankRow);
        // The new row is blank in the current attribute.
        for (int column = 1; column <= 80; ++column)
          ASSERT_EQ(screen.cell(row, column).attribute, 0x12) << column;
      }
    }
  }
}

// Writing on row 25 below the window: the wrap scrolls the window, and the
// rest of the text goes on on the window's bottom row, while row 25 keeps
// what was written on it.
TEST(ScreenScrolling, WrapOnRow25BelowTheWindow) {
  Screen screen;
  fillWithMarkers(screen);
  screen.moveCursor(25, 1);
  // 80 bytes fill row 25, then the wrap scrolls the window and the last two, "cd", land on row 24
  // and leave the cursor in column 3.
  screen.writeText(letters(82), false);
  EXPECT_EQ(screen.rowText(25), letters(80));
  EXPECT_EQ(screen.rowText(23), markerRow(24));
  EXPECT_EQ(screen.text(24, 1, 3), letters(82).substr(80) + " ");
  EXPECT_EQ(screen.rawCursorRow(), 24);
  EXPECT_EQ(screen.rawCursorColumn(), 3);
}

struct PendingRowCase {
  const char* name;
  int top;
  int bottom;
  int row;        // row filled to column 80
  int nextRow;    // cursorRow() in the deferred-wrap state
};

// On the window's bottom row, and on row 25 below it, the next byte goes to the bottom row,
// because taking the wrap scrolls first. So nextRow is 24 for both row 24 and row 25 of the
// start-up window.
constexpr PendingRowCase kPendingRowCases[] = {
    {"inside the window", 1, 24, 10, 11},
    {"bottom of the window", 1, 24, 24, 24},
    {"row 25 below the window", 1, 24, 25, 24},
    {"row 25 in the full window", 1, 25, 25, 25},
};

TEST(ScreenCursor, CursorRowInTheDeferredWrapIsWhereTheNextByteGoes) {
  for (const auto& c : kPendingRowCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.setTextWindow(c.top, c.bottom);
    screen.moveCursor(c.row, 71);
    // Ten bytes from column 71 end exactly at column 80 and leave the wrap pending.
    screen.writeText(letters(10), false);
    EXPECT_EQ(screen.cursorRow(), c.nextRow);
    EXPECT_EQ(screen.cursorColumn(), 1);
    // Writing a byte confirms the position that was just reported.
    screen.writeText("z", false);
    EXPECT_EQ(screen.rawCursorRow(), c.nextRow);
    EXPECT_EQ(screen.text(c.nextRow, 1, 1), "z");
  }
}

struct ClearCase {
  const char* name;
  int top;
  int bottom;
};

constexpr ClearCase kClearCases[] = {
    {"start-up window keeps row 25", 1, 24},
    {"full window clears row 25", 1, 25},
    {"inner window", 3, 13},
};

TEST(ScreenClear, ClearsOnlyTheWindowInTheCurrentAttribute) {
  for (const auto& c : kClearCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // The markers are written in 0x1E and the clearing is done in 0x00, so the attribute alone
    // tells a cleared cell from an untouched one.
    screen.setColours(14, 1);
    fillWithMarkers(screen, c.top, c.bottom);
    screen.setColours(0, 0);
    screen.clearTextWindow();
    for (int row = 1; row <= 25; ++row) {
      SCOPED_TRACE(row);
      const bool inWindow = row >= c.top && row <= c.bottom;
      EXPECT_EQ(screen.rowText(row), inWindow ? kBlankRow : markerRow(row));
      EXPECT_EQ(screen.cell(row, 40).attribute, inWindow ? 0x00 : 0x1E);
    }
    EXPECT_EQ(screen.rawCursorRow(), c.top);
    EXPECT_EQ(screen.rawCursorColumn(), 1);
  }
}

TEST(ScreenClear, ClearingTakesAPendingWrapAway) {
  Screen screen;
  screen.moveCursor(4, 80);
  screen.writeText("x", false);
  // Clearing puts the cursor at row 1, column 1. Had the wrap survived, the y would land on a
  // later row.
  screen.clearTextWindow();
  screen.writeText("y", false);
  EXPECT_EQ(screen.text(1, 1, 2), "y ");
}

struct ColourCase {
  const char* name;
  int foreground;
  int background;
  std::uint8_t attribute;
};

// The low four bits are the foreground, the next three the background without its bit of value 8,
// and the top bit is blinking, set by foregrounds from 16 up. For 20 on 3 that is 4 + 0x30 + 0x80
// = 0xB4; background 9 loses its 8 and shows as 1.
constexpr ColourCase kColourCases[] = {
    {"bright white on black", 15, 0, 0x0F},
    {"background 9 shows as 1", 15, 9, 0x1F},
    {"grey on black", 7, 0, 0x07},
    {"black on black", 0, 0, 0x00},
    {"yellow on blue", 14, 1, 0x1E},
    {"foreground 16 blinks black", 16, 0, 0x80},
    {"foreground 20 blinks red", 20, 3, 0xB4},
    {"largest values", 31, 15, 0xFF},
    {"background 8 shows as 0 and does not blink", 0, 8, 0x00},
    {"background 7", 0, 7, 0x70},
};

TEST(ScreenColours, AttributeComposition) {
  for (const auto& c : kColourCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.moveCursor(3, 1);
    screen.writeText("old", false);
    screen.setColours(c.foreground, c.background);
    EXPECT_EQ(screen.attribute(), c.attribute);
    screen.writeText("new", false);
    // "old" fills columns 1 to 3, so columns 4 and 6 are the first and last letters of "new".
    EXPECT_EQ(screen.cell(3, 4).attribute, c.attribute);
    EXPECT_EQ(screen.cell(3, 6).attribute, c.attribute);
    // Nothing already on the screen changes colour.
    EXPECT_EQ(screen.cell(3, 1).attribute, 0x07);
  }
}

TEST(ScreenColours, ValuesOutOfRangeAreRefused) {
  struct Case {
    int foreground;
    int background;
  };
  // Foregrounds run from 0 to 31 and backgrounds from 0 to 15; the first four pairs each step just
  // over one limit, with the other value valid.
  for (const auto& c : {Case{32, 0}, Case{0, 16}, Case{-1, 0}, Case{0, -1}, Case{255, 255}}) {
    SCOPED_TRACE(::testing::Message() << c.foreground << " on " << c.background);
    Screen screen;
    screen.setColours(14, 1);
    EXPECT_EQ(errorRaisedBy([&] { screen.setColours(c.foreground, c.background); }),
              err::illegalFunctionCall);
    EXPECT_EQ(screen.attribute(), 0x1E);
  }
}

struct MoveCase {
  const char* name;
  int top;
  int bottom;
  int row;
  int column;
  std::optional<int> visible;
  std::optional<int> start;
  std::optional<int> stop;
  bool accepted;
};

// A row is accepted if it lies in the window or is row 25, so with a window ending at 23 row 24 is
// refused although 25 would not be. The visible flag is 0 or 1, cursor lines run from 0 to 31, and
// a stop line needs a start line with it.
const MoveCase kMoveCases[] = {
    {"row above an inner window", 3, 13, 2, 1, {}, {}, {}, false},
    {"row below an inner window", 3, 13, 14, 1, {}, {}, {}, false},
    {"top row of an inner window", 3, 13, 3, 1, {}, {}, {}, true},
    {"bottom row of an inner window", 3, 13, 13, 80, {}, {}, {}, true},
    {"row 25 below an inner window", 3, 13, 25, 1, {}, {}, {}, true},
    {"row 25 below the start-up window", 1, 24, 25, 1, {}, {}, {}, true},
    {"row 25 in the full window", 1, 25, 25, 1, {}, {}, {}, true},
    {"row 24 below a window ending at 23", 1, 23, 24, 1, {}, {}, {}, false},
    {"row 0", 1, 25, 0, 1, {}, {}, {}, false},
    {"row 26", 1, 25, 26, 1, {}, {}, {}, false},
    {"column 0", 1, 24, 5, 0, {}, {}, {}, false},
    {"column 81", 1, 24, 5, 81, {}, {}, {}, false},
    {"visible 2", 1, 24, 5, 5, 2, {}, {}, false},
    {"visible -1", 1, 24, 5, 5, -1, {}, {}, false},
    {"start line 32", 1, 24, 5, 5, 1, 32, {}, false},
    {"start line -1", 1, 24, 5, 5, 1, -1, {}, false},
    {"stop line 32", 1, 24, 5, 5, 1, 0, 32, false},
    {"stop line without start line", 1, 24, 5, 5, 1, {}, 7, false},
    {"stop line without visible or start line", 1, 24, 5, 5, {}, {}, 7, false},
    {"largest lines", 1, 24, 5, 5, 1, 31, 31, true},
};

TEST(ScreenCursor, MoveCursorRefusals) {
  for (const auto& c : kMoveCases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    screen.setTextWindow(c.top, c.bottom);
    // A known position and shape, set after the window because setting the window moves the
    // cursor. A refused call that had stored some of its arguments before failing would show
    // against these values.
    screen.moveCursor(c.top, 10, 1, 2, 3);
    const int error = errorRaisedBy([&] { screen.moveCursor(c.row, c.column, c.visible, c.start, c.stop); });
    if (c.accepted) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(screen.rawCursorRow(), c.row);
      EXPECT_EQ(screen.rawCursorColumn(), c.column);
    } else {
      EXPECT_EQ(error, err::illegalFunctionCall);
      // A refused call changes nothing.
      EXPECT_EQ(screen.rawCursorRow(), c.top);
      EXPECT_EQ(screen.rawCursorColumn(), 10);
      EXPECT_EQ(screen.cursorShape(), (CursorShape{true, 2, 3}));
    }
  }
}

TEST(ScreenCursor, ShapeArgumentsLeftOutKeepTheirValues) {
  Screen screen;
  screen.moveCursor(2, 69, 0, 0, 0);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{false, 0, 0}));

  // The answer field's underline: a start line alone sets the stop line too.
  screen.moveCursor(2, 70, 1, 7);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{true, 7, 7}));

  screen.moveCursor(3, 1);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{true, 7, 7}));

  // Hiding the cursor keeps its lines, and setting lines with the visible flag left out keeps it
  // hidden.
  screen.moveCursor(3, 1, 0);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{false, 7, 7}));

  screen.moveCursor(3, 1, {}, 3, 5);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{false, 3, 5}));

  // A start line alone again replaces the stop line, so the earlier 5 does not survive.
  screen.moveCursor(3, 1, {}, 12);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{false, 12, 12}));
}

TEST(ScreenWindow, SetTextWindowChecksAndHomesTheCursor) {
  struct Case {
    int top;
    int bottom;
    bool accepted;
  };
  // Accepted when 1 <= top <= bottom <= 25; a window of one row, such as 25 to 25, is allowed.
  for (const auto& c : {Case{1, 25, true}, Case{25, 25, true}, Case{3, 13, true}, Case{0, 5, false},
                        Case{5, 4, false}, Case{1, 26, false}, Case{26, 26, false}}) {
    SCOPED_TRACE(::testing::Message() << c.top << "-" << c.bottom);
    Screen screen;
    // Away from the home position, so that both the move on success and the lack of one on refusal
    // can be seen.
    screen.moveCursor(20, 30);
    const int error = errorRaisedBy([&] { screen.setTextWindow(c.top, c.bottom); });
    if (c.accepted) {
      EXPECT_EQ(error, 0);
      EXPECT_EQ(screen.windowTop(), c.top);
      EXPECT_EQ(screen.windowBottom(), c.bottom);
      EXPECT_EQ(screen.rawCursorRow(), c.top);
      EXPECT_EQ(screen.rawCursorColumn(), 1);
    } else {
      EXPECT_EQ(error, err::illegalFunctionCall);
      EXPECT_EQ(screen.windowTop(), 1);
      EXPECT_EQ(screen.windowBottom(), 24);
      EXPECT_EQ(screen.rawCursorRow(), 20);
    }
  }
}

// A backend redraws only when the revision moved, so every visible change
// must move it.
TEST(ScreenRevision, EveryVisibleChangeMovesTheRevision) {
  Screen screen;
  // Runs one change and tells whether the revision differs afterwards. The changes build on one
  // another, as they all act on the same screen.
  auto moves = [&](auto&& change) {
    const auto before = screen.revision();
    change();
    return screen.revision() != before;
  };
  EXPECT_TRUE(moves([&] { screen.writeText("a", false); }));
  EXPECT_TRUE(moves([&] { screen.writeText("", true); }));
  EXPECT_TRUE(moves([&] { screen.moveCursor(4, 4); }));
  // The position is the same as before; only the visibility changes.
  EXPECT_TRUE(moves([&] { screen.moveCursor(4, 4, 0); }));
  EXPECT_TRUE(moves([&] { screen.clearTextWindow(); }));
  // The clearing has already put the cursor at row 1, column 1, so here the new window bounds are
  // the only difference.
  EXPECT_TRUE(moves([&] { screen.setTextWindow(1, 25); }));
}

// A screen drawn over another and then taken away: every cell, the colours,
// the window and the cursor (a pending wrap and its shape included) are as
// they were, and the revision has moved past every one shown meanwhile.
TEST(ScreenRestore, PutsBackEverythingOfTheCopyAndMovesTheRevisionOn) {
  Screen screen;
  // The window, colours, cursor and shape are all set to values a new Screen does not have, so a
  // part that was reset instead of restored would be noticed.
  fillWithMarkers(screen, 3, 20);
  screen.setColours(14, 1);
  screen.moveCursor(7, 79, 1, 0, 7);
  screen.writeText("xy", false);  // the cursor waits in column 81
  // A plain copy, taken while the wrap is pending.
  const Screen saved = screen;

  // Opened to all 25 rows before the clearing, so that every cell of the saved picture is
  // overwritten.
  screen.setTextWindow(1, 25);
  screen.setColours(0, 7);
  screen.clearTextWindow();
  screen.moveCursor(25, 2, 0, 3);
  screen.writeText("over it", false);
  const auto shownOver = screen.revision();

  screen.restore(saved);
  for (int row = 1; row <= Screen::kRows; ++row) {
    for (int column = 1; column <= Screen::kColumns; ++column)
      ASSERT_EQ(screen.cell(row, column), saved.cell(row, column)) << row << "," << column;
  }
  EXPECT_EQ(screen.attribute(), saved.attribute());
  EXPECT_EQ(screen.rawCursorRow(), 7);
  EXPECT_EQ(screen.rawCursorColumn(), 81);
  EXPECT_EQ(screen.cursorShape(), (CursorShape{true, 0, 7}));
  EXPECT_EQ(screen.windowTop(), 3);
  EXPECT_EQ(screen.windowBottom(), 20);
  // The copy carries an older revision. Putting that back along with the cells could make a
  // backend take the restored picture for one it had already drawn.
  EXPECT_GT(screen.revision(), shownOver);
  // Writing goes on from the restored cursor: the pending wrap takes effect.
  screen.writeText("z", false);
  EXPECT_EQ(screen.text(8, 1, 1), "z");
}

}  // namespace
}  // namespace lodewise
