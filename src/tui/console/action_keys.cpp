/*
 * Keeps a set of function keys as bits and uses it to decide what an Escape-digit key becomes. The
 * constructor and the lookup share one key-to-number conversion, so they agree on what a function
 * key is.
 */
#include "tui/console/action_keys.h"

#include <stdexcept>

#include "tui/console/keys.h"

namespace lodewise {

namespace {

// The number (1-10) of a function key's code; 0 for any other key.
int functionKeyNumber(std::string_view key) {
  if (key.size() != 2 || key[0] != '\0') return 0;
  const int n = key[1] - keys::kF1Scan + 1;
  return n >= 1 && n <= 10 ? n : 0;
}

}  // namespace

ActionKeys::ActionKeys(std::initializer_list<std::string_view> functionKeys) {
  for (const std::string_view key : functionKeys) {
    const int n = functionKeyNumber(key);
    if (n == 0) throw std::invalid_argument("ActionKeys holds function keys only");
    functionKeys_ = static_cast<std::uint16_t>(functionKeys_ | (1u << n));
  }
}

bool ActionKeys::contains(std::string_view key) const {
  const int n = functionKeyNumber(key);
  return n != 0 && (functionKeys_ & (1u << n)) != 0;
}

std::string ActionKeys::resolve(std::string key) const {
  const auto digit = keys::escapedDigit(key);
  if (!digit) return key;
  std::string functionKey = keys::functionKey(*digit == '0' ? 10 : *digit - '0');
  // With an empty set this fails for every digit, which is how Console::resolve forces the plain
  // digit after escapeTaken.
  if (contains(functionKey)) return functionKey;
  return std::string(1, *digit);
}

}  // namespace lodewise
