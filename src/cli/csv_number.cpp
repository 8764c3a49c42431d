#include "cli/csv_number.h"

#include <charconv>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/error.h"
#include "core/number_text.h"

namespace lodewise::command {

namespace {

// Blanks that sheets put around a number or between its thousands: the
// space, the tab, and the no-break spaces of French and other locales.
constexpr std::array<std::string_view, 4> kBlanks{" ", "\t", "\xC2\xA0", "\xE2\x80\xAF"};
// Currency signs a cell formatted as money carries before or after it.
constexpr std::array<std::string_view, 5> kCurrencySigns{"$", "\xE2\x82\xAC", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xB9"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t blankAt(std::string_view text, std::size_t at) {
  for (std::string_view blank : kBlanks)
    if (text.substr(at).starts_with(blank)) return blank.size();
  return 0;
}

// Whether a cell may start or end with one of the blanks: nearly every
// cell of a large file does not, and is given back at once.
bool mayHaveBlankAtAnEnd(std::string_view text) {
  for (std::string_view blank : kBlanks)
    if (text.front() == blank.front() || text.back() == blank.back()) return true;
  return false;
}

std::string_view trimmed(std::string_view text) {
  if (text.empty() || !mayHaveBlankAtAnEnd(text)) return text;
  for (bool changed = true; changed && !text.empty();) {
    changed = false;
    for (std::string_view blank : kBlanks) {
      if (text.starts_with(blank)) {
        text.remove_prefix(blank.size());
        changed = true;
      }
      if (text.ends_with(blank)) {
        text.remove_suffix(blank.size());
        changed = true;
      }
    }
  }
  return text;
}

// Takes a currency sign off either end, at most one in all.
std::string_view withoutCurrency(std::string_view text) {
  for (std::string_view sign : kCurrencySigns) {
    if (text.starts_with(sign)) return trimmed(text.substr(sign.size()));
    if (text.ends_with(sign)) return trimmed(text.substr(0, text.size() - sign.size()));
  }
  return text;
}

// The digits of a whole part written with or without a separator between
// its thousands, all of them the same one: "2400", "2,400", "1 234 567".
// Nothing when the groups are not of three.
std::optional<std::string> wholeDigits(std::string_view text, char groupMark) {
  std::vector<std::string> groups(1);
  std::string separatorSeen;
  for (std::size_t at = 0; at < text.size();) {
    if (isDigit(text[at])) {
      groups.back() += text[at++];
      continue;
    }
    std::string separator;
    if (text[at] == groupMark || text[at] == '\'') {
      separator = std::string(1, text[at]);
    } else if (const std::size_t blank = blankAt(text, at); blank > 0) {
      separator = std::string(text.substr(at, blank));
    } else {
      return std::nullopt;
    }
    if (!separatorSeen.empty() && separator != separatorSeen) return std::nullopt;
    separatorSeen = separator;
    at += separator.size();
    groups.emplace_back();
  }
  if (groups.size() > 1) {
    if (groups.front().empty() || groups.front().size() > 3) return std::nullopt;
    for (std::size_t i = 1; i < groups.size(); ++i)
      if (groups[i].size() != 3) return std::nullopt;
  }
  std::string digits;
  for (const std::string& group : groups) digits += group;
  return digits;
}

// The number in the plain form parseNumber reads ("-2400.5e3"), or nothing.
std::optional<std::string> normalForm(std::string_view text, DecimalMark mark) {
  const char decimal = mark == DecimalMark::point ? '.' : ',';
  const char groupMark = mark == DecimalMark::point ? ',' : '.';
  std::string sign;
  text = withoutCurrency(text);
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    if (text.front() == '-') sign = "-";
    text = withoutCurrency(trimmed(text.substr(1)));
  }
  std::string exponent;
  if (const auto e = text.find_first_of("Ee"); e != std::string_view::npos) {
    std::string_view power = text.substr(e + 1);
    std::string powerSign;
    if (!power.empty() && (power.front() == '-' || power.front() == '+')) {
      powerSign = power.front() == '-' ? "-" : "";
      power.remove_prefix(1);
    }
    if (power.empty() || !std::all_of(power.begin(), power.end(), isDigit)) return std::nullopt;
    exponent = "e" + powerSign + std::string(power);
    text = text.substr(0, e);
    // No thousands in exponent form: a mark in it is the decimal one.
    if (text.find(groupMark) != std::string_view::npos) return std::nullopt;
  }
  const auto point = text.find(decimal);
  const std::string_view whole = text.substr(0, point);
  std::string_view fraction;
  if (point != std::string_view::npos) {
    fraction = text.substr(point + 1);
    if (!std::all_of(fraction.begin(), fraction.end(), isDigit)) return std::nullopt;
  }
  const std::optional<std::string> digits =
      exponent.empty() ? wholeDigits(whole, groupMark)
                       : (std::all_of(whole.begin(), whole.end(), isDigit) ? std::optional<std::string>(whole)
                                                                            : std::nullopt);
  if (!digits || (digits->empty() && fraction.empty())) return std::nullopt;
  std::string normal = sign + *digits;
  if (point != std::string_view::npos) normal += "." + std::string(fraction);
  return normal + exponent;
}

}  // namespace

DecimalMark decimalMarkFor(char separator) { return separator == ',' ? DecimalMark::point : DecimalMark::comma; }

namespace {

// Digits with at most one decimal mark between digits, the form of nearly
// every cell of a large file: read straight, to the same value as the long
// way (both round correctly); nothing for any other form.
std::optional<double> plainNumber(std::string_view number, DecimalMark mark) {
  char text[32];
  if (number.size() >= sizeof text) return std::nullopt;
  const char decimal = mark == DecimalMark::point ? '.' : ',';
  bool seenMark = false;
  for (std::size_t i = 0; i < number.size(); ++i) {
    const char c = number[i];
    if (isDigit(c)) {
      text[i] = c;
    } else if (c == decimal && !seenMark && i > 0 && i + 1 < number.size()) {
      seenMark = true;
      text[i] = '.';
    } else {
      return std::nullopt;
    }
  }
  double value = 0;
  const auto read = std::from_chars(text, text + number.size(), value);
  if (read.ec != std::errc() || read.ptr != text + number.size()) return std::nullopt;
  return value;
}

}  // namespace

CsvNumber readCsvNumber(std::string_view text, DecimalMark mark) {
  const std::string_view number = trimmed(text);
  if (number.empty()) return {std::nullopt, {}, true};
  if (const std::optional<double> plain = plainNumber(number, mark)) return {plain, {}};
  const std::optional<std::string> normal = normalForm(number, mark);
  if (!normal) {
    const std::string quoted = "'" + std::string(text) + "'";
    if (mark == DecimalMark::point) return {std::nullopt, quoted + " is not a number (digits and at most one point)"};
    if (normalForm(number, DecimalMark::point))
      return {std::nullopt, quoted + " is not a number with a decimal comma (--decimal-point reads it with a point)"};
    return {std::nullopt, quoted + " is not a number (digits and at most one decimal comma)"};
  }
  try {
    const double value = parseNumber(*normal);
    if (std::isinf(value)) return {std::nullopt, std::string(number) + " is too large"};
    return {value, {}};
  } catch (const ProgramError&) {
    return {std::nullopt, std::string(number) + " is too large"};
  }
}

}  // namespace lodewise::command
