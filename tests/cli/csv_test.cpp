#include "cli/csv.h"

#include <gtest/gtest.h>

namespace lodewise::command {
namespace {

using Records = std::vector<std::vector<std::string>>;

Records fieldsOf(const std::vector<CsvRecord>& records) {
  Records fields;
  for (const CsvRecord& record : records) fields.push_back(record.fields);
  return fields;
}

TEST(Csv, WritesWhatItReadsBack) {
  const Records records = {{"plain", "", "a,b", "say \"hi\"", "two\r\nlines", "lf\nonly"}, {"x"}};
  std::string text;
  for (const auto& fields : records) text += csvRecord(fields);
  EXPECT_EQ(text.substr(0, text.find("\r\nx")), "plain,,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\"lf\nonly\"");
  EXPECT_EQ(fieldsOf(readCsv(text)), records);
}

TEST(Csv, ReadsRecordsWithTheLineEachStartsOn) {
  struct Case {
    std::string name;
    std::string text;
    Records records;
    std::vector<int> lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"LF", "a,b\nc,d\n", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"no last line end", "a,b\r\nc,d", {{"a", "b"}, {"c", "d"}}, {1, 2}},
      {"byte-order mark", "\xEF\xBB\xBF" "a\r\n", {{"a"}}, {1}},
      {"empty lines skipped", "a\r\n\r\nb\n\n", {{"a"}, {"b"}}, {1, 3}},
      {"a line break inside quotes", "\"x\ny\",z\r\nw\r\n", {{"x\ny", "z"}, {"w"}}, {1, 3}},
      {"empty fields", ",,\r\n", {{"", "", ""}}, {1}},
      {"a lone CR inside a field", "a\rb,c\r\n", {{"a\rb", "c"}}, {1}},
  };
  for (const Case& c : cases) {
    const std::vector<CsvRecord> records = readCsv(c.text);
    EXPECT_EQ(fieldsOf(records), c.records) << c.name;
    std::vector<int> lines;
    for (const CsvRecord& record : records) lines.push_back(record.line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(Csv, TextThatIsNotCsvIsNamedWithItsLine) {
  struct Case {
    std::string text;
    int line;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"a\r\n\"never closed,b\r\nc\r\n", 2, "a quoted field is never closed"},
      {"a\r\n\"x\"y,b\r\n", 2, "text after the closing quote of a field"},
      {"a\r\nb,c\"d\r\n", 2, "a quote inside a field that does not start with one"},
  };
  for (const Case& c : cases) {
    try {
      readCsv(c.text);
      ADD_FAILURE() << c.reason << ": not raised";
    } catch (const CsvSyntaxError& error) {
      EXPECT_EQ(error.line(), c.line) << c.reason;
      EXPECT_EQ(std::string(error.what()), c.reason);
    }
  }
}

}  // namespace
}  // namespace lodewise::command
