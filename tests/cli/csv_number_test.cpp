/*
 * Checks the two steps by which a spreadsheet's text becomes figures. CsvReader cuts the text it
 * draws from a source function into records and can find the separator from the header;
 * readCsvNumber turns one cell into a double under a given decimal mark, or says why it cannot.
 * The steps depend on each other: 1,5 stays one cell only if the separator is something other than
 * a comma. The tests are mostly tables of cases, with no files and no state shared between them.
 */
#include "cli/csv_number.h"

#include <gtest/gtest.h>

#include "cli/csv.h"
#include "core/number_text.h"

namespace lodewise::command {
namespace {

TEST(CsvNumber, ReadsWhatSpreadsheetsShowInTheFilesConvention) {
  struct Case {
    std::string text;
    DecimalMark mark;
    std::optional<double> value;
  };
  const auto point = DecimalMark::point;
  const auto comma = DecimalMark::comma;
  // The mark decides what the other sign means: "2,400" under point and "2.400" under comma are
  // both 2400, while "1,25" under point is refused rather than read as 125, its group having two
  // digits. Some literals are split after a \x escape, which would otherwise take the digits that
  // follow as part of itself.
  const std::vector<Case> cases = {
      {"4.25", point, 4.25},
      {"4,25", comma, 4.25},
      {" .21 ", point, 0.21},
      {"$2,400.00", point, 2400},
      {"1.500,00", comma, 1500},
      {"2.400,00 \xE2\x82\xAC", comma, 2400},
      {"\xE2\x82\xAC 2.400,00", comma, 2400},
      {"2\xC2\xA0" "400,5", comma, 2400.5},   // a no-break space between thousands
      {"1 234 567.5", point, 1234567.5},
      // Blanks around the number, of each kind, taken off.
      {"\t7\t", point, 7},
      {"2.400,50\xC2\xA0", comma, 2400.5},
      {"\xE2\x80\xAF" "5", point, 5},
      {"2.4E+03", point, 2400},
      {"2,4E+03", comma, 2400},
      {"5e-1", point, 0.5},
      {"-5", point, -5},
      {"2.400", comma, 2400},  // a point between thousands
      {"2,400", point, 2400},
      // Not one number in the convention: refused.
      {"1,25", point, std::nullopt},      // not a group of three
      {"4.25", comma, std::nullopt},      // a point is no decimal mark here
      {"1,2,3", point, std::nullopt},
      {"1.2.3", point, std::nullopt},
      {"2,400.00,5", point, std::nullopt},
      {"1,000 000", point, std::nullopt},  // two kinds of separator
      {"2,400E3", point, std::nullopt},    // thousands in exponent form
      {"E3", point, std::nullopt},
      {"2E", point, std::nullopt},
      {"$$5", point, std::nullopt},
      {"12abc", point, std::nullopt},
      {".", point, std::nullopt},
      {",", comma, std::nullopt},
  };
  for (const Case& c : cases) {
    const CsvNumber read = readCsvNumber(c.text, c.mark);
    EXPECT_EQ(read.value, c.value) << c.text;
    // A refused cell must carry a reason and a cell that was read must not, so the two can never
    // contradict each other.
    EXPECT_EQ(read.reason.empty(), c.value.has_value()) << c.text << ": " << read.reason;
  }
}

TEST(CsvNumber, SaysWhyAndWhatTheOtherConventionWouldRead) {
  // The hint at --decimal-point comes with '4.25', which a point would read, but not with '4x',
  // which neither mark makes a number.
  EXPECT_EQ(readCsvNumber("4.25", DecimalMark::comma).reason,
            "'4.25' is not a number with a decimal comma (--decimal-point reads it with a point)");
  EXPECT_EQ(readCsvNumber("4x", DecimalMark::comma).reason, "'4x' is not a number (digits and at most one decimal comma)");
  EXPECT_EQ(readCsvNumber("1,25", DecimalMark::point).reason, "'1,25' is not a number (digits and at most one point)");
  EXPECT_TRUE(readCsvNumber("  ", DecimalMark::point).empty);
  // The form is right but the value is past the largest double, about 1.8e308, so it gets a reason
  // of its own.
  EXPECT_EQ(readCsvNumber("1e999", DecimalMark::point).reason, "1e999 is too large");
}

TEST(CsvNumber, ThePlainFormReadsAsThePromptReadsIt) {
  // Same digits, same double: what the export writes reads back bit for bit.
  for (const std::string text : {"0.6532452", "104000", "1.1", "0.1", "9999"}) {
    EXPECT_EQ(readCsvNumber(text, DecimalMark::point).value, parseNumber(text)) << text;
  }
}

TEST(CsvReader, FindsTheSeparatorFromTheHeaderAndPlacesEveryCell) {
  struct Case {
    std::string name;
    std::string text;
    char separator;
    std::vector<std::vector<std::string>> records;
  };
  const std::vector<Case> cases = {
      {"commas", "a,b\r\n1,2\r\n", ',', {{"a", "b"}, {"1", "2"}}},
      {"semicolons with decimal commas", "a;b\r\n1,5;2\r\n", ';', {{"a", "b"}, {"1,5", "2"}}},
      {"tabs", "a\tb\n1,5\t2\n", '\t', {{"a", "b"}, {"1,5", "2"}}},
      {"a separator inside quotes does not count", "\"a;b;c\",d\r\n", ',', {{"a;b;c", "d"}}},
      {"a byte-order mark first", "\xEF\xBB\xBF" "a;b\r\n", ';', {{"a", "b"}}},
      {"one column", "a\r\nb\r\n", ',', {{"a"}, {"b"}}},
      {"rows of empty cells skipped", "a;b\r\n;\r\n1;2\r\n;;\r\n\r\n", ';', {{"a", "b"}, {"1", "2"}}},
  };
  for (const Case& c : cases) {
    bool given = false;
    // The source hands over the whole text on its first call and an empty string after that, which
    // the reader takes as the end.
    CsvReader reader([&] { return std::exchange(given, true) ? std::string() : c.text; }, 1000,
                     CsvDialect{.sniffSeparator = true, .skipEmptyRecords = true});
    std::vector<std::vector<std::string>> records;
    while (const auto record = reader.next()) records.push_back(record->fields);
    EXPECT_EQ(reader.separator(), c.separator) << c.name;
    EXPECT_EQ(records, c.records) << c.name;
  }

  const std::vector<CsvRecord> placed = readCsv("ab,\"c\nd\",\xC3\xA9x,y\r\n1,2\r\n");
  ASSERT_EQ(placed.size(), 2u);
  const std::vector<std::pair<int, int>> expected = {{1, 1}, {1, 4}, {2, 4}, {2, 7}};
  ASSERT_EQ(placed[0].places.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(placed[0].places[i].line, expected[i].first) << i;
    EXPECT_EQ(placed[0].places[i].column, expected[i].second) << i;
  }
  EXPECT_EQ(placed[1].places[1].line, 3);
  EXPECT_EQ(placed[1].places[1].column, 3);
}

}  // namespace
}  // namespace lodewise::command
