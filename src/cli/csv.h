#pragma once
// CSV as RFC 4180 has it: fields apart by commas, records ended by CR LF,
// a field with a comma, a quote or a line break in double quotes, a quote
// in it doubled. Text is UTF-8.

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lodewise::command {

// One record, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

// Where a cell starts in the file: its line, and its column counted in
// characters from 1 (the opening quote of a quoted cell).
struct CsvPlace {
  int line = 0;
  int column = 0;
};

struct CsvRecord {
  int line = 0;  // the line of the file it starts on, from 1
  std::vector<std::string> fields;
  std::vector<CsvPlace> places;  // one a field
};

// What a reader takes as the text's form.
struct CsvDialect {
  // The character between the fields.
  char separator = ',';
  // When set, the separator is the one of ',', ';' and a tab that the first
  // record holds most of outside quotes, as spreadsheets' import dialogues
  // find it; a comma when it holds none.
  bool sniffSeparator = false;
  // A record of empty fields only (a row of cleared cells) is skipped as an
  // empty line is, and counts against the limit as one does.
  bool skipEmptyRecords = false;
};

// A file that is not CSV, at the line where that shows.
class CsvSyntaxError : public std::runtime_error {
 public:
  CsvSyntaxError(int line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// A record that goes on past the reader's limit: the text is no CSV of the
// kind expected, and is read no further.
class CsvRecordTooLong : public CsvSyntaxError {
 public:
  CsvRecordTooLong(int line, std::size_t limit)
      : CsvSyntaxError(line, "more than " + std::to_string(limit) + " bytes without the end of a record"),
        limit_(limit) {}
  std::size_t limit() const { return limit_; }

 private:
  std::size_t limit_;
};

// Reads records one at a time from a text that comes in pieces, holding no
// more than a piece and the record being read. Records may end with CR LF
// or LF alone (a file saved on another system); a UTF-8 byte-order mark at
// the start is skipped, and so are empty lines. A quote inside an unquoted
// field, text after a closing quote, or a quoted field never closed raises
// CsvSyntaxError; a record of more than `longestRecord` bytes, counted from
// the end of the record before it (empty lines count), raises
// CsvRecordTooLong as soon as that many bytes have been read.
class CsvReader {
 public:
  // `nextPiece` gives the next piece of the text each time, empty at its end.
  CsvReader(std::function<std::string()> nextPiece, std::size_t longestRecord, CsvDialect dialect = {});

  // The next record; nothing at the end of the text.
  std::optional<CsvRecord> next();
  // The next record into `record`, whose fields keep their memory from
  // record to record (a large file is read with no allocation a row);
  // false at the end of the text.
  bool next(CsvRecord& record);
  // The separator in use: found by the first call of next() when sniffed.
  char separator() const { return dialect_.separator; }

 private:
  // The byte `ahead` places on, or -1 past the end of the text.
  int peek(std::size_t ahead = 0) {
    if (at_ + ahead < buffer_.size()) return static_cast<unsigned char>(buffer_[at_ + ahead]);
    return peekPastBuffer(ahead);
  }
  int peekPastBuffer(std::size_t ahead);
  char take();
  void takePlainRun(std::string& field);
  bool endsRecord(int c);
  void sniffSeparator();

  std::function<std::string()> nextPiece_;
  std::size_t longestRecord_;
  CsvDialect dialect_;
  int column_ = 1;  // of the next byte, in characters
  std::string buffer_;
  std::size_t at_ = 0;
  bool ended_ = false;
  bool started_ = false;
  int line_ = 1;
  int stretchLine_ = 1;  // where the bytes counted against the limit began
  std::size_t taken_ = 0;  // bytes since the end of the record before
};

// Every record of a whole text, as CsvReader reads them, without a limit.
std::vector<CsvRecord> readCsv(std::string_view text);

}  // namespace lodewise::command
