/*
 * Checks the CSV writer and reader against each other and against fixed texts. csvRecord makes one
 * line from a list of fields; readCsv takes a whole text, while CsvReader asks a source function
 * for one piece after another until it gets an empty one, and holds each record to a limit in
 * bytes. The later tests use readCsv's result as the measure for CsvReader, and the earlier ones
 * pin readCsv itself. Malformed text and records that are too long come out as exceptions that
 * carry a line number.
 */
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
  // The first record ends at the first CR LF followed by x; the CR LF inside "two\r\nlines" is
  // followed by l and is not mistaken for it. Fields with a comma, a quote or a line break are
  // quoted, an empty one is not.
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

// The text in pieces of every size from 1 byte up reads as the whole text
// does: a record, a quote or a CR LF cut in two by a piece's end is the same.
TEST(CsvReader, PiecesOfAnySizeReadAsTheWholeText) {
  // The text puts the hard spots in one place: a byte-order mark, doubled quotes, an empty line, a
  // line break inside quotes, a bare LF, and an empty quoted field at the end with no line end
  // after it.
  const std::string text = "\xEF\xBB\xBF" "a,\"b,\"\"c\"\"\"\r\n\r\n\"x\ny\",z\r\nlf\nlast,\"\"";
  const std::vector<CsvRecord> whole = readCsv(text);
  for (std::size_t size = 1; size <= text.size(); ++size) {
    std::size_t at = 0;
    CsvReader reader(
        [&] {
          // Once at has reached the end of the text, substr gives an empty string rather than
          // throwing, and that ends the reading.
          const std::string piece = text.substr(at, size);
          at += piece.size();
          return piece;
        },
        1000);
    std::vector<CsvRecord> records;
    while (std::optional<CsvRecord> record = reader.next()) records.push_back(*record);
    ASSERT_EQ(fieldsOf(records), fieldsOf(whole)) << "pieces of " << size;
    for (std::size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].line, whole[i].line) << size;
  }
}

// Read into the record before it, a record holds its own fields and
// places only, however many the one before had.
TEST(CsvReader, ARecordReadIntoTheOneBeforeHoldsOnlyItsOwn) {
  // The records have 4, 2, 3, 1 and 3 fields, so the reused record has to shrink as well as grow.
  // Fields left over from the record before would show in the counts compared below.
  const std::string text = "a,b,c,d\n\"x\ny\",z\n,,\n\nlast\n1,2,3";
  const std::vector<CsvRecord> whole = readCsv(text);
  bool given = false;
  CsvReader reader(
      [&] {
        if (given) return std::string();
        given = true;
        return text;
      },
      1000);
  CsvRecord record;
  std::vector<CsvRecord> records;
  while (reader.next(record)) records.push_back(record);
  ASSERT_EQ(fieldsOf(records), (Records{{"a", "b", "c", "d"}, {"x\ny", "z"}, {"", "", ""}, {"last"}, {"1", "2", "3"}}));
  ASSERT_EQ(records.size(), whole.size());
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].line, whole[i].line) << i;
    ASSERT_EQ(records[i].places.size(), whole[i].places.size()) << i;
    for (std::size_t f = 0; f < records[i].places.size(); ++f) {
      EXPECT_EQ(records[i].places[f].line, whole[i].places[f].line) << i << " " << f;
      EXPECT_EQ(records[i].places[f].column, whole[i].places[f].column) << i << " " << f;
    }
  }
}

// A record past the limit ends the reading where the limit is reached: of
// an endless text no more is asked for than the limit and a piece.
TEST(CsvReader, ARecordPastTheLimitStopsTheReadingAtTheLimit) {
  struct Case {
    std::string name;
    std::string start;
    char filler;  // repeated for ever after the start
    int line;     // where the stretch that is too long began
  };
  const std::vector<Case> cases = {
      {"NUL bytes after a row", "head\r\nrow\r\n", '\0', 3},
      {"a field that goes on", "head\r\nrow,", 'x', 2},
      {"a quoted field never closed", "head\r\n\"", 'x', 2},
      {"empty lines, counted as part of the next record", "head\n", '\n', 2},
      {"commas", "head\r\n", ',', 2},
  };
  constexpr std::size_t kLimit = 100;
  constexpr std::size_t kPiece = 16;
  for (const Case& c : cases) {
    std::size_t given = 0;
    CsvReader reader(
        [&] {
          // The source never gives an empty piece, so it has no end and only the exception can
          // stop the loop below. The first call is told by given being 0, so each start must hold
          // at least one byte.
          const std::string piece = given == 0 ? c.start : std::string(kPiece, c.filler);
          given += piece.size();
          return piece;
        },
        kLimit);
    try {
      while (reader.next()) {
      }
      ADD_FAILURE() << c.name << ": read to an end";
    } catch (const CsvRecordTooLong& error) {
      EXPECT_EQ(error.line(), c.line) << c.name;
      EXPECT_EQ(error.limit(), kLimit) << c.name;
    }
    // The slack of two pieces is there because input comes in whole pieces: for "head\r\nrow," of
    // 10 bytes, at most 10 + 100 + 32 = 142 may be asked for.
    EXPECT_LE(given, c.start.size() + kLimit + 2 * kPiece) << c.name;
  }
  // A record of exactly the limit is read.
  const std::string exact = std::string(kLimit - 2, 'x') + "\r\n";
  // The line end counts towards the limit: 98 letters with CR LF make exactly 100 bytes.
  bool given = false;
  CsvReader reader(
      [&] {
        if (given) return std::string();
        given = true;
        return exact;
      },
      kLimit);
  EXPECT_EQ(reader.next()->fields, std::vector<std::string>{std::string(kLimit - 2, 'x')});
  EXPECT_FALSE(reader.next());
}

}  // namespace
}  // namespace lodewise::command
