/*
 * The tests pin down how PrinterChannel breaks lines at 80 columns, moves to tab positions and
 * keeps its column count, also when a send fails. A FakePrinter records the bytes it took; a
 * report is begun on it before the channel writes, and then the recorded bytes and the channel's
 * column are compared with what is expected.
 */
#include "report/printer_channel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report_layout.h"
#include "core/cp437.h"
#include "core/error.h"
#include "harness/fake_printer.h"

namespace lodewise {
namespace {

using testing::FakePrinter;

// Here n counts characters, not bytes: times("─", 79) is 79 columns wide but 237 bytes of UTF-8.
std::string times(std::string_view utf8, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += utf8;
  return s;
}
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The paper as readable text: UTF-8, each line end shown as "⏎".
std::string paper(const std::string& cp437Bytes) {
  std::string text;
  for (std::size_t i = 0; i < cp437Bytes.size(); ++i) {
    // Only a CR directly followed by LF counts as a line end, and the extra step of i passes over
    // its LF. Any other byte is one CP437 character and is converted by itself.
    if (cp437Bytes.compare(i, 2, "\r\n") == 0) {
      text += "⏎";
      ++i;
    } else {
      text += cp437::toUtf8(cp437Bytes.substr(i, 1));
    }
  }
  return text;
}

// Tab columns count from 1 while column() counts the characters already on the line. After 39
// blanks tabTo(40) has nothing to send; after 40 the position is passed, so a new line gets 39
// blanks.
TEST(PrinterChannel, WritesItemsAsALinePrinterDoes) {
  using I = ReportItem;
  struct Case {
    const char* name;
    ReportLine items;      // followed by the line's own line end
    std::string expected;  // UTF-8, ⏎ for each line end
  };
  // A figure carries a blank on both sides, and those count in the fit test. After 70 characters "
  // 12345678" would print as 14 characters in exponent form, giving 84, so it moves to a new line;
  // " 1234567 " is 9, giving 79, and stays.
  const std::vector<Case> cases = {
      {"79 characters: one line", {I::text(times("─", 79))}, times("─", 79) + "⏎"},
      {"exactly 80: the printer's line end, then an empty line",
       {I::text(times("─", 80))},
       times("─", 80) + "⏎⏎"},
      {"81: the last character alone on the next line", {I::text(times("─", 81))}, times("─", 80) + "⏎─⏎"},
      {"80 made of two items",
       {I::text(blanks(30)), I::text(times("═", 50))},
       blanks(30) + times("═", 50) + "⏎⏎"},
      {"tab to 32 after a 10-character truck number",
       {I::text("     │Truck Number:"), I::text("ABCDEFGHIJ"), I::tabTo(32), I::text("│")},
       "     │Truck Number:ABCDEFGHIJ  │⏎"},
      {"a tab to the column already reached sends nothing",
       {I::text(blanks(39)), I::tabTo(40), I::text("x")},
       blanks(39) + "x⏎"},
      {"a tab one column back starts a new line",
       {I::text(blanks(40)), I::tabTo(40), I::text("x")},
       blanks(40) + "⏎" + blanks(39) + "x⏎"},
      {"an exponent-form figure after a long label pushes the tab to a new line",
       {I::text(" Workers compensation per mile:"), I::number(12345678), I::tabTo(40),
        I::text("Meal expense per week:"), I::number(100)},
       " Workers compensation per mile: 1.234568E+07 ⏎" + blanks(39) + "Meal expense per week: 100 ⏎"},
      {"an exponent-form total puts the closing side on a line of its own",
       {I::text("    │Total variable expenses:"), I::number(-12345678), I::tabTo(43), I::text("│")},
       "    │Total variable expenses:-1.234568E+07 ⏎" + blanks(42) + "│⏎"},
      {"fit test: a figure longer than the rest of the line starts a new one",
       {I::text(times("x", 70)), I::number(12345678)},
       times("x", 70) + "⏎ 1.234568E+07 ⏎"},
      {"fit test: a figure that fits stays on the line",
       {I::text(times("x", 70)), I::number(1234567)},
       times("x", 70) + " 1234567 ⏎"},
      {"fit test: a figure that fills the line to 80 gets the printer's line end",
       {I::text(times("x", 71)), I::number(1234567)},
       times("x", 71) + " 1234567 ⏎⏎"},
      {"fit test: a long item at the start of a line is not moved",
       {I::text(times("x", 85))},
       times("x", 80) + "⏎" + times("x", 5) + "⏎"},
  };
  for (const Case& c : cases) {
    FakePrinter printer;
    printer.beginReport();
    PrinterChannel channel(printer);
    writeReportLine(channel, c.items);
    EXPECT_EQ(paper(printer.lastBytes()), c.expected) << c.name;
    // The item list's closing line end must leave the count at 0, even after a line that filled
    // all 80 columns.
    EXPECT_EQ(channel.column(), 0) << c.name;
  }
}

TEST(PrinterChannel, CountsOnlyWhatTheDeviceTook) {
  FakePrinter printer;
  printer.beginReport();
  PrinterChannel channel(printer);
  channel.writeString(std::string(30, 'a'));
  // The second send fails: nothing of it reached the paper.
  printer.failAtSend(2, err::deviceTimeout);
  // The count may grow only after the send succeeds. If it grew before, it would read 50 here and
  // 70 after the retry.
  EXPECT_THROW(channel.writeString(std::string(20, 'b')), ProgramError);
  EXPECT_EQ(channel.column(), 30);
  channel.writeString(std::string(20, 'b'));
  EXPECT_EQ(channel.column(), 50);
  EXPECT_EQ(printer.lastBytes(), std::string(30, 'a') + std::string(20, 'b'));
}

TEST(PrinterChannel, ALineEndTheDeviceRefusedComesBeforeTheNextItem) {
  FakePrinter printer;
  printer.beginReport();
  PrinterChannel channel(printer);
  // The 80 characters go out; the printer's own line end after them fails.
  printer.failAtSend(2, err::outOfPaper);
  EXPECT_THROW(channel.writeString(std::string(80, '=')), ProgramError);
  // A column of 80 records that the line end is still owed. The next write sends it first and then
  // counts "next" from 0, which gives 4; resetting the column on the failure would lose the line
  // break.
  EXPECT_EQ(channel.column(), 80);
  channel.writeString("next");
  EXPECT_EQ(paper(printer.lastBytes()), std::string(80, '=') + "⏎next");
  EXPECT_EQ(channel.column(), 4);
}

}  // namespace
}  // namespace lodewise
