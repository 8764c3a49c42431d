#include "core/number_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

#include "core/error.h"

namespace lodewise {

namespace {

// The significant digits of an amount rounded to 7, without trailing zeros,
// and the exponent e with amount = digits * 10^e. Zero is "0" with e = 0.
struct DigitString {
  std::string digits;
  int exponent = 0;
};

constexpr int kSignificantDigits = 7;

DigitString digitStringOf(float amount) {
  if (!std::isfinite(amount)) raiseError(err::overflow);
  if (amount == 0.0f) return {"0", 0};

  // A float's exact decimal value has at most 112 significant digits, so 120
  // digits after the point give it without any rounding at all; to_chars
  // with a precision prints the exact expansion, correctly rounded beyond it.
  std::array<char, 160> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                       std::fabs(static_cast<double>(amount)),
                                       std::chars_format::scientific, 120);
  if (ec != std::errc{}) raiseError(err::overflow);
  // buffer: d.ddd...de[+-]xx
  const std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  const auto ePosition = text.find('e');
  int decimalExponent = 0;
  std::from_chars(text.data() + ePosition + 1 + (text[ePosition + 1] == '+' ? 1 : 0),
                  text.data() + text.size(), decimalExponent);

  std::string digits;
  digits.push_back(text[0]);
  digits.append(text.substr(2, kSignificantDigits - 1));
  const char eighth = text[1 + kSignificantDigits];
  // The amount is digits * 10^(decimalExponent - 6) before rounding.
  int exponent = decimalExponent - (kSignificantDigits - 1);

  // Half up on the exact value: an eighth digit of 5 or more carries.
  if (eighth >= '5') {
    int i = kSignificantDigits - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') {
      digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i < 0) {
      // 9999999 carried is 10000000: a 1 and six zeros one place higher
      // (the zeros go with the trailing ones below).
      digits[0] = '1';
      ++exponent;
    } else {
      ++digits[static_cast<std::size_t>(i)];
    }
  }
  while (digits.size() > 1 && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return {digits, exponent};
}

// The digits without sign or blanks: fixed form while the number has at most
// 7 places before the point and none beyond the 7th after it, exponent form
// otherwise.
std::string unsignedText(const DigitString& d) {
  const int n = static_cast<int>(d.digits.size());
  const int k = n + d.exponent;
  std::string out;
  if (d.exponent >= -kSignificantDigits && k <= kSignificantDigits) {
    if (k <= 0) {
      out += '.';
      out.append(static_cast<std::size_t>(-k), '0');
      out += d.digits;
    } else if (k < n) {
      out = d.digits.substr(0, static_cast<std::size_t>(k));
      out += '.';
      out += d.digits.substr(static_cast<std::size_t>(k));
    } else {
      out = d.digits;
      out.append(static_cast<std::size_t>(k - n), '0');
    }
    return out;
  }
  out.push_back(d.digits[0]);
  if (n > 1) {
    out += '.';
    out += d.digits.substr(1);
  }
  const int shown = d.exponent + n - 1;
  out += shown < 0 ? "E-" : "E+";
  const int magnitude = shown < 0 ? -shown : shown;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
  return out;
}

bool isSkipped(char c) { return c == ' ' || c == '\t' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

int hexValue(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// An exponent this large already puts any typed number far out of double
// range; further digits cannot bring it back.
constexpr long kExponentLimit = 100000;

double parseWhole(std::string_view text, std::size_t i, int base) {
  double value = 0;
  for (; i < text.size(); ++i) {
    const int digit = hexValue(text[i]);
    if (digit < 0 || digit >= base) break;
    value = value * base + digit;
  }
  return value;
}

}  // namespace

std::string formatDisplayNumber(float amount) {
  const DigitString d = digitStringOf(amount);
  // Negative zero is no negative amount: it shows as " 0 ".
  std::string out(1, amount < 0 ? '-' : ' ');
  out += unsignedText(d);
  out += ' ';
  return out;
}

std::string formatFileNumber(float amount) {
  const DigitString d = digitStringOf(amount);
  std::string out = amount < 0 ? "-" : "";
  out += unsignedText(d);
  return out;
}

double parseNumber(std::string_view typed) {
  // Digits alone (a record number of del.dat, most typed figures) are the
  // whole number they spell, exactly: no need of the general reading below,
  // which gives the same and would cost a list of many marks most of its
  // reading.
  if (!typed.empty() && typed.size() <= 15 && std::all_of(typed.begin(), typed.end(), isDigit)) {
    std::int64_t whole = 0;
    for (const char c : typed) whole = whole * 10 + (c - '0');
    return static_cast<double>(whole);
  }
  // Blanks, tabs and line feeds count nowhere, not even between digits.
  std::string text;
  text.reserve(typed.size());
  for (char c : typed)
    if (!isSkipped(c)) text.push_back(c);

  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }

  double value = 0;
  if (i < text.size() && text[i] == '&') {
    ++i;
    if (i < text.size() && (text[i] == 'H' || text[i] == 'h')) {
      value = parseWhole(text, i + 1, 16);
    } else if (i < text.size() && (text[i] == 'O' || text[i] == 'o')) {
      value = parseWhole(text, i + 1, 8);
    } else {
      value = parseWhole(text, i, 8);
    }
    // Enough digits run past any double: an overflow, as for a decimal number.
    if (std::isinf(value)) raiseError(err::overflow);
  } else {
    // Significant digits without leading zeros; value = digits * 10^scale.
    std::string digits;
    long scale = 0;
    bool anyDigit = false;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (isDigit(c)) {
        anyDigit = true;
        if (c != '0' || !digits.empty()) digits.push_back(c);
        if (seenPoint) --scale;
      } else if (c == '.' && !seenPoint) {
        seenPoint = true;
      } else {
        break;
      }
    }
    if (anyDigit && i < text.size() &&
        (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
      std::size_t j = i + 1;
      bool exponentNegative = false;
      if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
        exponentNegative = text[j] == '-';
        ++j;
      }
      long exponent = 0;
      for (; j < text.size() && isDigit(text[j]); ++j)
        if (exponent < kExponentLimit) exponent = exponent * 10 + (text[j] - '0');
      scale += exponentNegative ? -exponent : exponent;
    }
    if (digits.empty()) return 0;
    // from_chars rounds correctly and, unlike strtod, ignores the locale.
    const std::string normal = digits + "e" + std::to_string(scale);
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
      // Out of range upwards is an overflow, downwards it is zero.
      const long order = static_cast<long>(digits.size()) + scale;
      if (order > 0) raiseError(err::overflow);
      return 0;
    }
  }
  if (value == 0) return 0;
  return negative ? -value : value;
}

std::string cleanNumberText(std::string_view text) {
  constexpr std::string_view kNumberCharacters = ".0123456789";
  std::string cleaned;
  for (char c : text) {
    if (kNumberCharacters.find(c) != std::string_view::npos) {
      cleaned.push_back(c);
    } else if (c == 'l') {
      // A small l is what a typist used for the digit one.
      cleaned.push_back('1');
    }
  }
  return cleaned;
}

double roundToWhole(double value) {
  const double down = std::floor(value);
  const double fraction = value - down;
  if (fraction < 0.5) return down;
  if (fraction > 0.5) return down + 1;
  // Even when half of it is whole; halving and doubling are exact.
  return std::floor(down / 2) * 2 == down ? down : down + 1;
}

long roundHalfAwayFromZero(double value) {
  const double whole = std::trunc(value);
  // The fraction is exact: value and whole share their leading bits.
  return static_cast<long>(std::fabs(value - whole) >= 0.5 ? whole + std::copysign(1.0, value) : whole);
}

std::optional<char> FileNumberReader::peek() {
  while (position_ >= text_.size()) {
    if (!nextPiece_) return std::nullopt;
    std::string piece = nextPiece_();
    if (piece.empty()) {
      nextPiece_ = nullptr;
      return std::nullopt;
    }
    text_ = std::move(piece);
    position_ = 0;
  }
  return text_[position_];
}

double FileNumberReader::readFileNumber() {
  std::optional<char> c = peek();
  while (c && (*c == ' ' || isLineEnd(*c))) {
    ++position_;
    c = peek();
  }
  if (!c) raiseError(err::inputPastEndOfFile);
  // A number that ends within the text at hand (nearly every one) is read
  // where it stands, without a copy made a character at a time.
  std::size_t end = position_;
  while (end < text_.size() && text_[end] != ',' && !isLineEnd(text_[end])) ++end;
  if (end < text_.size()) {
    const std::string_view number = std::string_view(text_).substr(position_, std::min(end - position_, kLongestNumber));
    position_ = end + (text_[end] == ',' ? 1 : 0);
    return parseNumber(number);
  }
  std::string number;
  while (c && *c != ',' && !isLineEnd(*c)) {
    if (number.size() < kLongestNumber) number.push_back(*c);
    ++position_;
    c = peek();
  }
  if (c && *c == ',') ++position_;
  return parseNumber(number);
}

bool FileNumberReader::atEnd() {
  while (position_ < text_.size() && (text_[position_] == ' ' || isLineEnd(text_[position_]))) ++position_;
  if (position_ < text_.size()) return false;
  for (std::optional<char> c = peek(); c; c = peek()) {
    if (*c != ' ' && !isLineEnd(*c)) return false;
    ++position_;
  }
  return true;
}

}  // namespace lodewise
