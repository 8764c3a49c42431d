#pragma once
// CSV as RFC 4180 has it: fields apart by commas, records ended by CR LF,
// a field with a comma, a quote or a line break in double quotes, a quote
// in it doubled. Text is UTF-8.

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace lodewise::command {

// One record, ended by CR LF.
std::string csvRecord(const std::vector<std::string>& fields);

struct CsvRecord {
  int line = 0;  // the line of the file it starts on, from 1
  std::vector<std::string> fields;
};

// A file that is not CSV, at the line where that shows.
class CsvSyntaxError : public std::runtime_error {
 public:
  CsvSyntaxError(int line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Reads every record. Records may end with CR LF or LF alone (a file saved
// on another system); a UTF-8 byte-order mark at the start is skipped, and
// so are empty lines. A quote inside an unquoted field, text after a closing
// quote, or a quoted field never closed raises CsvSyntaxError.
std::vector<CsvRecord> readCsv(std::string_view text);

}  // namespace lodewise::command
