/*
 * Turns dates written in options and file cells into ISO text, and gives nothing for text that is
 * not a real day. The readers pick out numbers with digitsAt, which moves a position through the
 * text, and validDay then checks them against the calendar. ColumnDateReader answers for each cell
 * at once but remembers what earlier cells showed about the order of day and month, so one reader
 * must see a column's cells in order before columnProblem is asked. Results have a fixed width and
 * sort as dates, which periodOf relies on to compare them as text.
 */
#include "cli/log_dates.h"

#include <cctype>
#include <ctime>

#include "cli/command_context.h"
#include "fleet/plan_against_actual.h"

namespace lodewise::command {

namespace {

// YYYY-MM-DD of a year from 1 to 9999, a month and a day; written digit by
// digit, as every date of an import of any size passes here.
std::string isoOf(int year, unsigned month, unsigned day) {
  // The hyphens and leading zeros are already in place and only digits are overwritten: year 987
  // gives "0987". A number too large for its field would lose its upper digits, so validDay checks
  // first.
  std::string text = "0000-00-00";
  const auto y = static_cast<unsigned>(year);
  text[0] = static_cast<char>('0' + y / 1000 % 10);
  text[1] = static_cast<char>('0' + y / 100 % 10);
  text[2] = static_cast<char>('0' + y / 10 % 10);
  text[3] = static_cast<char>('0' + y % 10);
  text[5] = static_cast<char>('0' + month / 10 % 10);
  text[6] = static_cast<char>('0' + month % 10);
  text[8] = static_cast<char>('0' + day / 10 % 10);
  text[9] = static_cast<char>('0' + day % 10);
  return text;
}

std::optional<std::string> validDay(int year, unsigned month, unsigned day) {
  if (year < 1 || year > 9999) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
  // ok() knows the length of each month and leap years: 2024-02-29 passes and 2026-02-29 does not.
  if (!date.ok()) return std::nullopt;
  return isoOf(year, month, day);
}

// Up to `most` digits at `at`, at least `least`.
std::optional<unsigned> digitsAt(std::string_view text, std::size_t& at, std::size_t least, std::size_t most) {
  std::size_t length = 0;
  unsigned value = 0;
  while (at + length < text.size() && length < most && std::isdigit(static_cast<unsigned char>(text[at + length]))) {
    value = value * 10 + static_cast<unsigned>(text[at + length] - '0');
    ++length;
  }
  // A failed read leaves `at` where it was. Digits past `most` are no failure here: "2026" read
  // with a most of 2 gives 20 and leaves `at` before "26", for the caller's next check to refuse.
  if (length < least) return std::nullopt;
  at += length;
  return value;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// What may follow a date in a cell: nothing, or a time of day after a blank or a T.
bool onlyATimeAfter(std::string_view rest) {
  if (rest.empty()) return true;
  if (rest.front() != ' ' && rest.front() != 'T') return false;
  rest.remove_prefix(1);
  rest = trimmed(rest);
  // Only the characters are checked, not the time itself: " 14:31" and " 2:31 PM" pass, and so
  // does " 99:99". A zone such as Z or +02:00 is not accepted.
  return !rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())) &&
         rest.find_first_not_of("0123456789:. APMapm") == std::string_view::npos;
}

struct Slashed {
  unsigned first = 0;
  unsigned second = 0;
  int year = 0;
};

// N/N/YY or N/N/YYYY (also with - or .), a time after it allowed.
std::optional<Slashed> slashed(std::string_view cell) {
  std::size_t at = 0;
  Slashed parts;
  const auto first = digitsAt(cell, at, 1, 2);
  if (!first || at >= cell.size() || (cell[at] != '/' && cell[at] != '-' && cell[at] != '.')) return std::nullopt;
  // The second separator must be the same as the first, so "3/2-26" is refused.
  const char separator = cell[at++];
  const auto second = digitsAt(cell, at, 1, 2);
  if (!second || at >= cell.size() || cell[at] != separator) return std::nullopt;
  ++at;
  const std::size_t yearStart = at;
  const auto year = digitsAt(cell, at, 2, 4);
  // digitsAt also takes three digits, so the length is checked here to refuse "3/2/026".
  if (!year || (at - yearStart != 2 && at - yearStart != 4) || !onlyATimeAfter(cell.substr(at))) return std::nullopt;
  parts.first = *first;
  parts.second = *second;
  // The length decides, not the value: "26" becomes 2026 and "99" becomes 2099, but "0026" stays
  // the year 26. Whether the parts form a real day is left to the caller.
  parts.year = at - yearStart == 2 ? 2000 + static_cast<int>(*year) : static_cast<int>(*year);
  return parts;
}

std::optional<std::string> isoCell(std::string_view cell) {
  // substr(10) would throw on a shorter cell. Nothing here only means not ISO: next() then tries
  // "3/2/2026" as a slashed date.
  if (cell.size() < 10) return std::nullopt;
  if (!onlyATimeAfter(cell.substr(10))) return std::nullopt;
  return isoDate(cell.substr(0, 10));
}

}  // namespace

std::optional<std::string> isoDate(std::string_view text) {
  // With both hyphens checked by position, the steps past them below need no test of their own.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  std::size_t at = 0;
  const auto year = digitsAt(text, at, 4, 4);
  ++at;
  const auto month = digitsAt(text, at, 2, 2);
  ++at;
  const auto day = digitsAt(text, at, 2, 2);
  if (!year || !month || !day || at != 10) return std::nullopt;
  return validDay(static_cast<int>(*year), *month, *day);
}

std::optional<DateFormat> DateFormat::named(std::string_view format) {
  bool year = false, month = false, day = false;
  for (std::size_t at = 0; at < format.size();) {
    const std::string_view rest = format.substr(at);
    // The longer spelling is tried first: taken as YY, "YYYY" would look like two years and be
    // refused.
    if (rest.starts_with("YYYY") || rest.starts_with("YY")) {
      if (year) return std::nullopt;
      year = true;
      at += rest.starts_with("YYYY") ? 4 : 2;
    } else if (rest.starts_with("MM") || rest.starts_with("M")) {
      if (month) return std::nullopt;
      month = true;
      at += rest.starts_with("MM") ? 2 : 1;
    } else if (rest.starts_with("DD") || rest.starts_with("D")) {
      if (day) return std::nullopt;
      day = true;
      at += rest.starts_with("DD") ? 2 : 1;
    } else if (std::isalnum(static_cast<unsigned char>(rest.front()))) {
      return std::nullopt;
    } else {
      ++at;
    }
  }
  if (!year || !month || !day) return std::nullopt;
  DateFormat named;
  named.text_ = std::string(format);
  return named;
}

std::optional<std::string> DateFormat::read(std::string_view cell) const {
  cell = trimmed(cell);
  std::size_t at = 0;
  unsigned month = 0, day = 0;
  int year = 0;
  const std::string_view format = text_;
  // `f` walks the format while `at` walks the cell. With MM/DD/YYYY, "3/2/2026" gives month 3, day
  // 2 and year 2026, as a month or day may have one digit.
  for (std::size_t f = 0; f < format.size();) {
    const std::string_view rest = format.substr(f);
    std::optional<unsigned> value;
    if (rest.starts_with("YYYY")) {
      value = digitsAt(cell, at, 4, 4);
      year = static_cast<int>(value.value_or(0));
      f += 4;
    } else if (rest.starts_with("YY")) {
      value = digitsAt(cell, at, 2, 2);
      year = 2000 + static_cast<int>(value.value_or(0));
      f += 2;
    } else if (rest.front() == 'M' || rest.front() == 'D') {
      value = digitsAt(cell, at, 1, 2);
      (rest.front() == 'M' ? month : day) = value.value_or(0);
      f += rest.starts_with("MM") || rest.starts_with("DD") ? 2 : 1;
    } else {
      // Separators must match exactly: "03-02-2026" is no date under MM/DD/YYYY.
      if (at >= cell.size() || cell[at] != rest.front()) return std::nullopt;
      ++at;
      ++f;
      continue;
    }
    // The zeros put in for a field that failed to read go no further than this.
    if (!value) return std::nullopt;
  }
  if (!onlyATimeAfter(cell.substr(at))) return std::nullopt;
  return validDay(year, month, day);
}

ColumnDateReader::Reading ColumnDateReader::next(std::string_view text) {
  // Every cell is counted, empty ones too, so the index kept for the column's problem is the
  // cell's place in the column.
  const std::size_t at = count_++;
  Reading reading;
  const std::string_view cell = trimmed(text);
  if (auto iso = isoCell(cell)) {
    reading.date = std::move(iso);
    return reading;
  }
  const auto parts = slashed(cell);
  if (!parts) return reading;
  // 14/03/2026 can only be day first. The first such cell carries the problem; later ones come
  // back with neither date nor problem.
  if (parts->first > 12 && parts->second <= 12) {
    if (!dayFirstSeen_) {
      dayFirstSeen_ = true;
      reading.problem = "'" + std::string(cell) +
                        "' has the day first; give --date-format DD/MM/YYYY (or the form the file has)";
    }
    return reading;
  }
  reading.date = validDay(parts->year, parts->first, parts->second);
  // 03/15/2026 can only be month first, which settles how the column's other slashed dates are
  // read.
  if (parts->second > 12) monthFirstShown_ = true;
  // 03/03/2026 is the same day either way and raises no doubt; 03/02/2026 does. The first such
  // cell is copied, since the text viewed need not outlast this call, and its flag lets the import
  // keep that row aside.
  if (parts->first != parts->second && parts->second <= 12 && !firstTwoWays_) {
    firstTwoWays_ = at;
    firstTwoWaysCell_ = std::string(cell);
    reading.firstTwoWays = true;
  }
  return reading;
}

std::optional<ColumnDateReader::ColumnProblem> ColumnDateReader::columnProblem() const {
  // There is no doubt to report when a day-first cell was already told by next(), when no date
  // could be read two ways, or when one showed month first. A column of 03/02/2026 and 04/05/2026
  // has the problem at index 0; adding 03/15/2026 removes it.
  if (dayFirstSeen_ || !firstTwoWays_ || monthFirstShown_) return std::nullopt;
  return ColumnProblem{*firstTwoWays_, "'" + firstTwoWaysCell_ +
                                           "' and every other date of the file could be read month first or day "
                                           "first; give --date-format MM/DD/YYYY or DD/MM/YYYY"};
}

ColumnDates readColumnDates(const std::vector<std::string_view>& cells) {
  ColumnDates result;
  ColumnDateReader reader;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    ColumnDateReader::Reading reading = reader.next(cells[i]);
    // A cell without a date still takes its place, so the indexes of `dates` match those of
    // `cells`.
    result.dates.push_back(std::move(reading.date));
    if (!reading.problem.empty() && !result.problemAt) {
      result.problemAt = i;
      result.problem = std::move(reading.problem);
    }
  }
  // This never replaces a cell's own problem: once a day-first cell was seen, columnProblem gives
  // nothing.
  if (auto column = reader.columnProblem()) {
    result.problemAt = column->at;
    result.problem = std::move(column->problem);
  }
  return result;
}

DatePeriod periodOf(const std::string& from, const std::string& to) {
  DatePeriod period;
  // `to` is settled first because the default for `from` is reckoned back from it.
  if (to.empty()) {
    period.to = localToday();
  } else if (auto day = isoDate(to)) {
    period.to = *day;
  } else {
    throw CommandError("--to " + to + ": not a date as YYYY-MM-DD", status::misuse);
  }
  if (from.empty()) {
    period.from = thirteenWeeksTo(period.to).from;
  } else if (auto day = isoDate(from)) {
    period.from = *day;
  } else {
    throw CommandError("--from " + from + ": not a date as YYYY-MM-DD", status::misuse);
  }
  // Both are ISO text of the same width by now, so comparing strings compares dates. Equal dates
  // pass, giving a period of one day.
  if (period.from > period.to)
    throw CommandError("--from " + period.from + " is after --to " + period.to, status::misuse);
  return period;
}

}  // namespace lodewise::command
