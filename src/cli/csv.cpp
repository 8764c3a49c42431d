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

CsvReader::CsvReader(std::function<std::string()> nextPiece, std::size_t longestRecord)
    : nextPiece_(std::move(nextPiece)), longestRecord_(longestRecord) {}

int CsvReader::peek(std::size_t ahead) {
  while (at_ + ahead >= buffer_.size() && !ended_) {
    buffer_.erase(0, at_);
    at_ = 0;
    const std::string piece = nextPiece_();
    if (piece.empty()) {
      ended_ = true;
    } else {
      buffer_ += piece;
    }
  }
  return at_ + ahead < buffer_.size() ? static_cast<unsigned char>(buffer_[at_ + ahead]) : -1;
}

char CsvReader::take() {
  peek();
  if (++taken_ > longestRecord_) throw CsvRecordTooLong(stretchLine_, longestRecord_);
  return buffer_[at_++];
}

bool CsvReader::endsRecord(int c) { return c < 0 || c == ',' || c == '\n' || (c == '\r' && peek(1) == '\n'); }

std::optional<CsvRecord> CsvReader::next() {
  if (!started_) {
    started_ = true;
    if (peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) at_ += 3;
  }
  while (peek() >= 0) {
    CsvRecord record;
    record.line = line_;
    std::string field;
    for (bool recordEnded = false; !recordEnded;) {
      field.clear();
      if (peek() == '"') {
        // A quoted field: anything up to the lone closing quote.
        const int opened = line_;
        take();
        for (;;) {
          if (peek() < 0) throw CsvSyntaxError(opened, "a quoted field is never closed");
          const char c = take();
          if (c == '"') {
            if (peek() == '"') {
              field += take();
              continue;
            }
            break;
          }
          if (c == '\n') ++line_;
          field += c;
        }
        if (!endsRecord(peek())) throw CsvSyntaxError(line_, "text after the closing quote of a field");
      } else {
        while (!endsRecord(peek())) {
          if (peek() == '"') throw CsvSyntaxError(line_, "a quote inside a field that does not start with one");
          field += take();
        }
      }
      record.fields.push_back(field);
      const int c = peek();
      if (c < 0) {
        recordEnded = true;
      } else if (c == ',') {
        take();
      } else {
        if (c == '\r') take();
        take();
        ++line_;
        recordEnded = true;
      }
    }
    const bool emptyLine = record.fields.size() == 1 && record.fields[0].empty();
    if (!emptyLine) {
      taken_ = 0;
      stretchLine_ = line_;
      return record;
    }
  }
  return std::nullopt;
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  bool given = false;
  CsvReader reader(
      [&] {
        if (given) return std::string();
        given = true;
        return std::string(text);
      },
      static_cast<std::size_t>(-1));
  std::vector<CsvRecord> records;
  while (std::optional<CsvRecord> record = reader.next()) records.push_back(std::move(*record));
  return records;
}

}  // namespace lodewise::command
