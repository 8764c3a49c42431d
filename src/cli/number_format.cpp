#include "cli/number_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/error.h"
#include "core/number_text.h"

namespace lodewise::command {

namespace {

template <class Number, class... Format>
std::string toChars(Number value, Format... format) {
  std::array<char, 400> buffer{};  // room for any double in plain decimals
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format...);
  return std::string(buffer.data(), result.ptr);
}

// What a figure prompt stores for the text.
std::optional<float> asPromptReadsIt(std::string_view text) {
  try {
    return static_cast<float>(parseNumber(cleanNumberText(text)));
  } catch (const ProgramError&) {
    return std::nullopt;  // too large for a double
  }
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool plainDecimal(std::string_view text) {
  return !text.empty() && std::count(text.begin(), text.end(), '.') <= 1 &&
         std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
         std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || (c >= '0' && c <= '9'); });
}

}  // namespace

std::string exactNumber(float value) {
  if (!std::isfinite(value)) return toChars(value);
  std::string text = toChars(value, std::chars_format::fixed);
  // The shortest decimal reads back through a double; in the rare case that
  // this rounds twice to a neighbour, the double's exact value is written.
  // A prompt reads these digits as from_chars does (correctly rounded to
  // the double, then to the float) and drops the sign of "-0": that
  // reading, without the prompt's general parse, which would cost an
  // export or a fleet of many trucks most of its time.
  if (value >= 0) {
    const std::string_view digits = std::string_view(text).substr(text.front() == '-' ? 1 : 0);
    double read = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), read);
    if (std::bit_cast<std::uint32_t>(static_cast<float>(read)) != std::bit_cast<std::uint32_t>(value))
      text = toChars(static_cast<double>(value), std::chars_format::fixed);
  }
  return text;
}

std::string fixedNumber(float value, int decimals) {
  if (!std::isfinite(value)) return toChars(value);
  std::string text = toChars(value, std::chars_format::fixed, decimals);
  // No "-0" for a loss too small to show.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

FigureReading readFigureText(const FigureEntry& figure, std::string_view text) {
  const std::string_view number = trimmed(text);
  if (number.empty()) return {std::nullopt, "no value"};
  if (!plainDecimal(number)) return {std::nullopt, "'" + std::string(text) + "' is not a number (digits and at most one point)"};
  const std::optional<float> value = asPromptReadsIt(number);
  if (!value || std::isinf(*value)) return {std::nullopt, std::string(number) + " is too large"};
  return readFigureValue(figure, *value, std::string(number));
}

FigureReading readFigureCell(const FigureEntry& figure, std::string_view text, DecimalMark mark) {
  const CsvNumber number = readCsvNumber(text, mark);
  if (number.empty) return {std::nullopt, "no value"};
  if (!number.value) return {std::nullopt, number.reason};
  return readFigureValue(figure, *number.value, std::string(trimmed(text)));
}

FigureReading readFigureValue(const FigureEntry& figure, double value, const std::string& shown) {
  if (std::isnan(value)) return {std::nullopt, "no value"};
  if (value < 0) return {std::nullopt, shown + " is less than 0"};
  const auto stored = static_cast<float>(value);
  if (std::isinf(stored)) return {std::nullopt, shown + " is too large"};
  if (!acceptsValue(figure, stored)) {
    if (figure.mustBePositive && stored <= 0) return {std::nullopt, shown + " is not more than 0"};
    return {std::nullopt, shown + " is more than " + exactNumber(figure.upperBound)};
  }
  return {stored, {}};
}

std::optional<float> readPlainNumber(std::string_view text) {
  std::string_view number = trimmed(text);
  const bool negative = !number.empty() && number.front() == '-';
  if (!number.empty() && (number.front() == '-' || number.front() == '+')) number.remove_prefix(1);
  if (!plainDecimal(number)) return std::nullopt;
  const std::optional<float> value = asPromptReadsIt(number);
  if (!value || std::isinf(*value)) return std::nullopt;
  return negative ? -*value : *value;
}

}  // namespace lodewise::command
