/*
 * Writes a row of fields as CSV text, and reads CSV text back as records by looking ahead before
 * consuming. Bytes enter buffer_ only in peekPastBuffer; apart from a leading byte-order mark they
 * are consumed by take and takePlainRun, which keep at_, column_ and taken_ in step. next finds
 * the end of each field and record by peeking, and is alone in advancing line_. readCsv runs the
 * same reader over a text already in memory.
 */
#include "cli/csv.h"

#include <algorithm>

namespace lodewise::command {

namespace {

bool needsQuotes(std::string_view field) { return field.find_first_of(",\"\r\n") != std::string_view::npos; }

}  // namespace

// Quotes are added only where a field needs them: a,b becomes "a,b" and a"b becomes "a""b". An
// empty list gives just the line end.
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

CsvReader::CsvReader(std::function<std::string()> nextPiece, std::size_t longestRecord, CsvDialect dialect)
    : nextPiece_(std::move(nextPiece)), longestRecord_(longestRecord), dialect_(dialect) {}

// Drops the consumed bytes before adding a piece, so an index into buffer_ worked out before a
// peek may be stale after it. It loops because a piece may be shorter than the distance asked for;
// after an empty piece nextPiece_ is not called again.
int CsvReader::peekPastBuffer(std::size_t ahead) {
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
  // Called for its refill, not its result. Callers must already know that a byte is left.
  peek();
  if (++taken_ > longestRecord_) throw CsvRecordTooLong(stretchLine_, longestRecord_);
  const char c = buffer_[at_++];
  // UTF-8 continuation bytes belong to the character before them.
  if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++column_;
  return c;
}

// The bytes of an unquoted field up to the next one that may end it or
// quote it, taken from the buffer at once rather than one by one: most of
// a large file is such runs.
void CsvReader::takePlainRun(std::string& field) {
  const char separator = dialect_.separator;
  for (;;) {
    if (peek() < 0) return;
    const std::size_t start = at_;
    std::size_t end = at_;
    int characters = 0;
    while (end < buffer_.size()) {
      const char c = buffer_[end];
      if (c == separator || c == '\n' || c == '\r' || c == '"') break;
      // UTF-8 continuation bytes belong to the character before them.
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++characters;
      ++end;
    }
    if (end == start) return;
    if (taken_ + (end - start) > longestRecord_) throw CsvRecordTooLong(stretchLine_, longestRecord_);
    taken_ += end - start;
    column_ += characters;
    field.append(buffer_, start, end - start);
    at_ = end;
    // Stopping short of the buffer's end means a stop byte was found; otherwise the run may go on
    // in the next piece.
    if (end < buffer_.size()) return;
  }
}

// Also true at a separator, which ends a field but not the record. A CR counts only with an LF
// after it; a lone one stays field text.
bool CsvReader::endsRecord(int c) {
  return c < 0 || c == static_cast<unsigned char>(dialect_.separator) || c == '\n' || (c == '\r' && peek(1) == '\n');
}

void CsvReader::sniffSeparator() {
  // Looked at, not taken: the first record, no further than the limit.
  std::size_t counts[3] = {0, 0, 0};
  constexpr char kCandidates[3] = {',', ';', '\t'};
  bool quoted = false;
  for (std::size_t ahead = 0; ahead < longestRecord_; ++ahead) {
    const int c = peek(ahead);
    if (c < 0 || (!quoted && c == '\n')) break;
    // A doubled quote flips this twice and so leaves it as it was.
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    for (int k = 0; k < 3; ++k)
      if (c == kCandidates[k]) ++counts[k];
  }
  int best = 0;
  // Strictly greater, so a tie goes to the earlier candidate: a;b;c,d counts 1, 2 and 0 and picks
  // the semicolon, while a;b,c picks the comma.
  for (int k = 1; k < 3; ++k)
    if (counts[k] > counts[best]) best = k;
  dialect_.separator = kCandidates[best];
}

std::optional<CsvRecord> CsvReader::next() {
  CsvRecord record;
  if (!next(record)) return std::nullopt;
  return record;
}

bool CsvReader::next(CsvRecord& record) {
  if (!started_) {
    started_ = true;
    if (peek(0) == 0xEF && peek(1) == 0xBB && peek(2) == 0xBF) at_ += 3;
    if (dialect_.sniffSeparator) sniffSeparator();
  }
  while (peek() >= 0) {
    record.line = line_;
    record.places.clear();
    std::size_t count = 0;
    for (bool recordEnded = false; !recordEnded;) {
      // Strings left from an earlier record are reused; until the resize below, count says how
      // many belong to this one.
      if (count == record.fields.size()) record.fields.emplace_back();
      std::string& field = record.fields[count++];
      field.clear();
      record.places.push_back({line_, column_});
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
          if (c == '\n') {
            ++line_;
            column_ = 1;
          }
          field += c;
        }
        if (!endsRecord(peek())) throw CsvSyntaxError(line_, "text after the closing quote of a field");
      } else {
        for (;;) {
          takePlainRun(field);
          if (endsRecord(peek())) break;
          if (peek() == '"') throw CsvSyntaxError(line_, "a quote inside a field that does not start with one");
          field += take();
        }
      }
      const int c = peek();
      if (c < 0) {
        recordEnded = true;
      } else if (c == static_cast<unsigned char>(dialect_.separator)) {
        // The loop then opens another field even at the end of the text, so "a," gives two fields,
        // the second empty.
        take();
      } else {
        if (c == '\r') take();
        take();
        ++line_;
        column_ = 1;
        recordEnded = true;
      }
    }
    record.fields.resize(count);
    // A line holding only "" also reads as one empty field and is skipped.
    const bool emptyLine = count == 1 && record.fields[0].empty();
    const bool emptyCells = dialect_.skipEmptyRecords &&
                            std::all_of(record.fields.begin(), record.fields.end(), [](const std::string& f) { return f.empty(); });
    if (!emptyLine && !emptyCells) {
      taken_ = 0;
      stretchLine_ = line_;
      return true;
    }
  }
  return false;
}

std::vector<CsvRecord> readCsv(std::string_view text) {
  bool given = false;
  CsvReader reader(
      [&] {
        // The empty piece on the second call is what ends the text.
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
