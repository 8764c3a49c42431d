#include "cli/csv.h"

namespace lodewise::command {

namespace {

bool needsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

}  // namespace

std::string csvRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) record += ',';
    const std::string& field = fields[i];
    if (!needsQuotes(field)) {
      record += field;
      continue;
    }
    record += '"';
    for (char c : field) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  return record + "\r\n";
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<CsvRecord> records;
  std::size_t i = 0;
  int line = 1;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    std::string field;
    bool recordEnded = false;
    while (!recordEnded) {
      field.clear();
      if (i < text.size() && text[i] == '"') {
        // A quoted field: anything up to the lone closing quote.
        const int opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) throw CsvSyntaxError(opened, "a quoted field is never closed");
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field += '"';
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field += c;
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && text.substr(i).starts_with("\r\n")))
          throw CsvSyntaxError(line, "text after the closing quote of a field");
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n' && !text.substr(i).starts_with("\r\n")) {
          if (text[i] == '"') throw CsvSyntaxError(line, "a quote inside a field that does not start with one");
          field += text[i++];
        }
      }
      record.fields.push_back(field);
      if (i >= text.size()) {
        recordEnded = true;
      } else if (text[i] == ',') {
        ++i;
      } else {
        i += text[i] == '\r' ? 2 : 1;
        ++line;
        recordEnded = true;
      }
    }
    const bool emptyLine = record.fields.size() == 1 && record.fields[0].empty();
    if (!emptyLine) records.push_back(std::move(record));
  }
  return records;
}

}  // namespace lodewise::command
