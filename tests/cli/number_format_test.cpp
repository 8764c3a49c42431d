#include "cli/number_format.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "core/number_text.h"

namespace lodewise::command {
namespace {

std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// What a figure prompt (and import) stores for a text.
float asPromptStores(const std::string& text) { return static_cast<float>(parseNumber(cleanNumberText(text))); }

TEST(ExactNumber, EveryFigureAPromptCanStoreReadsBackBitForBit) {
  // Every float the prompts can store lies in [0, 2999999]: many of
  // them at random (300000) over the whole range of bit patterns there, and every
  // one of a dense stretch near a power of ten, where decimals and binary
  // part most often.
  std::mt19937 random(13);
  std::uniform_int_distribution<std::uint32_t> pattern(0, bits(2999999.0f));
  for (int i = 0; i < 300000; ++i) {
    const float value = std::bit_cast<float>(pattern(random));
    const std::string text = exactNumber(value);
    ASSERT_EQ(bits(asPromptStores(text)), bits(value)) << text;
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
  }
  for (std::uint32_t b = bits(0.1f) - 50000; b < bits(0.1f) + 50000; ++b) {
    const float value = std::bit_cast<float>(b);
    ASSERT_EQ(bits(asPromptStores(exactNumber(value))), b) << exactNumber(value);
  }
}

TEST(ExactNumber, IsTheShortestDecimalThePromptReadsBackElseTheDoublesDigits) {
  // The definition itself, through the prompt's own reading, against every
  // kind of float: negative, tiny, huge, zero of either sign.
  const auto byDefinition = [](float value) {
    std::array<char, 400> buffer{};
    std::string text(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                                  std::chars_format::fixed).ptr);
    if (value >= 0 && bits(asPromptStores(text)) != bits(value))
      text = std::string(buffer.data(), std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                                      static_cast<double>(value), std::chars_format::fixed).ptr);
    return text;
  };
  std::mt19937 random(29);
  std::uniform_int_distribution<std::uint32_t> pattern;
  std::vector<float> values{0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max(),
                            std::numeric_limits<float>::lowest(), std::numeric_limits<float>::min()};
  for (int i = 0; i < 200000; ++i) values.push_back(std::bit_cast<float>(pattern(random)));
  for (const float value : values) {
    if (!std::isfinite(value)) continue;
    ASSERT_EQ(exactNumber(value), byDefinition(value)) << bits(value);
  }
}

TEST(ExactNumber, IsTheShortestPlainDecimal) {
  const std::vector<std::pair<float, std::string>> cases = {
      {104000, "104000"}, {1.1f, "1.1"},  {0.6532452f, "0.6532452"}, {0, "0"},
      {0.00001f, "0.00001"}, {2999999, "2999999"}, {-66830, "-66830"},
      // Past 2^24 in plain decimals a float has every digit of its whole value.
      {1e20f, "100000002004087734272"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(exactNumber(value), text);
  EXPECT_EQ(exactNumber(std::numeric_limits<float>::infinity()), "inf");
  EXPECT_EQ(exactNumber(std::nanf("")), "nan");
}

TEST(ReadFigureText, TakesWhatThePromptTakesAndRefusesWhatItWouldAlter) {
  const FigureEntry& fuelPrice = figureFor(&TruckRecord::fuelPrice);  // more than 0, at most 99
  const FigureEntry& addlTax = figureFor(&TruckRecord::addlFuelTaxPerMile);  // 0 to 999
  struct Case {
    const FigureEntry* figure;
    std::string text;
    std::optional<float> value;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {&fuelPrice, "4.25", 4.25f, ""},
      {&fuelPrice, "  4.25 ", 4.25f, ""},
      {&fuelPrice, ".5", 0.5f, ""},
      {&fuelPrice, "99", 99.0f, ""},
      {&fuelPrice, "99.00001", std::nullopt, "99.00001 is more than 99"},
      {&fuelPrice, "0", std::nullopt, "0 is not more than 0"},
      {&addlTax, "0", 0.0f, ""},
      {&fuelPrice, "", std::nullopt, "no value"},
      {&fuelPrice, "4,25", std::nullopt, "'4,25' is not a number (digits and at most one point)"},
      {&fuelPrice, "-1", std::nullopt, "'-1' is not a number (digits and at most one point)"},
      {&fuelPrice, "l.5", std::nullopt, "'l.5' is not a number (digits and at most one point)"},
      {&fuelPrice, "1e1", std::nullopt, "'1e1' is not a number (digits and at most one point)"},
      {&fuelPrice, ".", std::nullopt, "'.' is not a number (digits and at most one point)"},
      {&addlTax, std::string(400, '9'), std::nullopt, std::string(400, '9') + " is too large"},
  };
  for (const Case& c : cases) {
    const FigureReading reading = readFigureText(*c.figure, c.text);
    EXPECT_EQ(reading.value, c.value) << "'" << c.text << "'";
    EXPECT_EQ(reading.reason, c.reason) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace lodewise::command
