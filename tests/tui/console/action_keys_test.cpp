/*
 * Pins how a set of acting function keys settles what Escape and a digit means: the function key
 * where the set holds it, the plain digit elsewhere. One test resolves keys against several sets,
 * one checks what a set holds and refuses, and one takes all ten digits through keys::escapeDigit
 * and back through keys::escapedDigit.
 */
#include "tui/console/action_keys.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "tui/console/keys.h"

namespace lodewise {
namespace {

TEST(ActionKeys, EscapeAndADigitIsTheFunctionKeyOnlyWhereItActs) {
  const ActionKeys none;
  const ActionKeys truckNumberPrompt{keys::f10};
  const ActionKeys truckScreen{keys::f6, keys::f7, keys::f8, keys::f9, keys::f10};
  const ActionKeys withF1{keys::f1};
  const struct {
    const char* name;
    // A reference, so the sets named in the table have to be declared before it and outlive the
    // loop.
    const ActionKeys& actions;
    std::string key;
    std::string expected;
  } cases[] = {
      {"no keys act: the digit", none, keys::escapeDigit('1'), "1"},
      {"no keys act: Escape 0 is 0", none, keys::escapeDigit('0'), "0"},
      {"F10 acts: Escape 0 is F10", truckNumberPrompt, keys::escapeDigit('0'), keys::f10},
      {"F10 acts: Escape 9 is 9", truckNumberPrompt, keys::escapeDigit('9'), "9"},
      {"F6-F10 act: Escape 6", truckScreen, keys::escapeDigit('6'), keys::f6},
      {"F6-F10 act: Escape 9", truckScreen, keys::escapeDigit('9'), keys::f9},
      {"F6-F10 act: Escape 5 is 5", truckScreen, keys::escapeDigit('5'), "5"},
      {"F1 acts: Escape 1", withF1, keys::escapeDigit('1'), keys::f1},
      {"other keys are themselves", truckScreen, "x", "x"},
      {"a real function key is itself", none, keys::f9, keys::f9},
      {"Enter", none, keys::enter, keys::enter},
      {"no key", truckScreen, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.actions.resolve(c.key), c.expected) << c.name;
}

TEST(ActionKeys, HoldsFunctionKeysOnly) {
  const ActionKeys keysOfAPrompt{keys::f2, keys::f10};
  EXPECT_TRUE(keysOfAPrompt.contains(keys::f10));
  EXPECT_TRUE(keysOfAPrompt.contains(keys::f2));
  EXPECT_FALSE(keysOfAPrompt.contains(keys::f9));
  EXPECT_FALSE(keysOfAPrompt.contains(keys::escapeDigit('0'))) << "only once resolved";
  EXPECT_FALSE(keysOfAPrompt.contains("D"));
  // The set refuses these while it is being built: an extended key such as Up is no better than a
  // letter, only function keys may act.
  EXPECT_THROW(ActionKeys{keys::up}, std::invalid_argument);
  EXPECT_THROW(ActionKeys{"x"}, std::invalid_argument);
}

TEST(EscapeDigitKey, EachDigitHasItsOwnCodeAndComesBack) {
  std::string seen;
  for (char digit = '0'; digit <= '9'; ++digit) {
    const std::string key = keys::escapeDigit(digit);
    ASSERT_EQ(key.size(), 2u);
    EXPECT_EQ(key[0], '\0');
    EXPECT_EQ(keys::escapedDigit(key), digit);
    // Collects the second byte of each key for the duplicate check below. If '2' and '5' shared a
    // code, find() at index 5 would return 2 and the comparison would fail.
    seen += key[1];
  }
  // Ten codes, none of them a key the program already knows.
  for (std::size_t i = 0; i < seen.size(); ++i)
    EXPECT_EQ(seen.find(seen[i]), i) << "two digits share a code";
  for (const std::string& known : {keys::f1, keys::f6, keys::f10, keys::up, keys::down, keys::del})
    EXPECT_EQ(keys::escapedDigit(known), std::nullopt);
  EXPECT_EQ(keys::escapedDigit("1"), std::nullopt);
}

}  // namespace
}  // namespace lodewise
