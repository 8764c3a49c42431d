#pragma once
// The dates of the log of loads and fuel: ISO on the command line, and in
// the files of fuel cards and load boards ISO, MM/DD/YYYY or M/D/YY unless
// --date-format says how they are written.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/actuals_log.h"

namespace lodewise::command {

// YYYY-MM-DD of a real day, as the log stores it; nothing for any other text.
std::optional<std::string> isoDate(std::string_view text);

// A way of writing dates: fields YYYY, YY, MM, M, DD and D with any
// separators between, "MM/DD/YYYY". MM and M both take one or two digits.
class DateFormat {
 public:
  // Nothing when the text is no such format.
  static std::optional<DateFormat> named(std::string_view format);
  // The ISO date of a cell, or nothing. A time after the date ("03/02/2026
  // 14:31") is let go.
  std::optional<std::string> read(std::string_view cell) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The dates of a file column read without --date-format, a cell at a time
// (the file is never held whole): each ISO or month first. Slashed dates in
// a file where every one could also be read day first (no day above 12)
// need --date-format; so does one whose first number is above 12 (day
// first). A cell's own reading comes at once, the column's problem (dates
// that could be read both ways) only once the last cell is in.
class ColumnDateReader {
 public:
  struct Reading {
    std::optional<std::string> date;  // month first or ISO; nothing: not a date
    std::string problem;              // the column's, shown at this cell: it has the day first
    bool firstTwoWays = false;        // the cell the column's problem is shown at, if it has one
  };
  Reading next(std::string_view cell);
  // After the last cell: the problem of the column as a whole, if any, and
  // the index of the cell that shows it.
  struct ColumnProblem {
    std::size_t at = 0;
    std::string problem;
  };
  std::optional<ColumnProblem> columnProblem() const;

 private:
  std::size_t count_ = 0;
  bool dayFirstSeen_ = false;
  bool monthFirstShown_ = false;
  std::optional<std::size_t> firstTwoWays_;
  std::string firstTwoWaysCell_;
};

// A whole column read through ColumnDateReader: the problem, if any, with
// the index of the cell that shows it.
struct ColumnDates {
  std::vector<std::optional<std::string>> dates;  // per cell; nothing: not a date
  std::optional<std::size_t> problemAt;
  std::string problem;
};
ColumnDates readColumnDates(const std::vector<std::string_view>& cells);

// --from and --to (ISO; a misuse otherwise); `to` defaults to today and
// `from` to the 13 weeks (91 days) up to `to`.
DatePeriod periodOf(const std::string& from, const std::string& to);

}  // namespace lodewise::command
