/*
 * Runs a JSON document through the library's event parser and hands over each element of its
 * trucks list as soon as the closing brace is read. readJsonTrucks puts a PieceBuffer under an
 * istream as the parser's source, and a TruckHandler receives the events. The handler asks the
 * buffer for line numbers and marks it after each truck, which restarts the count held against the
 * limit. A handler method that returns false ends the parse, whether for an error or because take
 * wants no more; readJsonTrucks then tells the cases apart.
 */
#include "cli/json_trucks.h"

#include <algorithm>
#include <istream>
#include <streambuf>

namespace lodewise::command {

namespace {

// The pieces as a stream for the parser, which knows the line it is at and
// stops giving bytes once more than `limit` have gone since the last mark.
class PieceBuffer : public std::streambuf {
 public:
  PieceBuffer(std::function<std::string()> nextPiece, std::size_t limit)
      : nextPiece_(std::move(nextPiece)), limit_(limit) {}

  int line() const { return linesBefore_ + static_cast<int>(std::count(eback(), gptr(), '\n')) + 1; }
  std::uint64_t position() const { return before_ + static_cast<std::uint64_t>(gptr() - eback()); }
  void mark() { mark_ = position(); }
  bool overLimit() const { return overLimit_; }

 protected:
  // The limit is looked at only here, when a piece is used up, so a truck that ends within the
  // piece at hand passes whatever its length. With a limit of 100, pieces of 80 bytes and a mark
  // at 50, the second piece is loaded (80 - 50 = 30) but the third is not (160 - 50 = 110).
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Both totals must take in the old piece before piece_ is replaced, since the get area points
    // into it.
    linesBefore_ += static_cast<int>(std::count(eback(), egptr(), '\n'));
    before_ += static_cast<std::uint64_t>(egptr() - eback());
    if (before_ - mark_ > limit_) {
      overLimit_ = true;
      return traits_type::eof();
    }
    piece_ = nextPiece_();
    setg(piece_.data(), piece_.data(), piece_.data() + piece_.size());
    // An empty piece means the end of the text.
    return piece_.empty() ? traits_type::eof() : traits_type::to_int_type(*gptr());
  }

 private:
  std::function<std::string()> nextPiece_;
  std::size_t limit_;
  std::string piece_;
  int linesBefore_ = 0;
  std::uint64_t before_ = 0;
  std::uint64_t mark_ = 0;
  bool overLimit_ = false;
};

class TruckHandler : public nlohmann::json_sax<Json> {
 public:
  TruckHandler(PieceBuffer& buffer, const std::function<bool(JsonTruck&&)>& take) : buffer_(buffer), take_(take) {}

  bool null() override { return value(nullptr); }
  bool boolean(bool v) override { return value(v); }
  bool number_integer(number_integer_t v) override { return value(v); }
  bool number_unsigned(number_unsigned_t v) override { return value(v); }
  bool number_float(number_float_t v, const string_t&) override { return value(v); }
  bool string(string_t& v) override { return value(v); }
  bool binary(binary_t&) override { return fail("binary data"); }

  bool start_object(std::size_t) override {
    if (depth_ == 0) return enter();
    if (depth_ == 2) {
      // Also gives truck_ a known, empty state again after end_object has moved the last one away.
      truck_ = JsonTruck{buffer_.line(), {}};
      return enter();
    }
    return unexpected("an object");
  }
  bool key(string_t& name) override {
    if (depth_ == 1 && name != "trucks") return fail("unknown member '" + name + "' of the document");
    key_ = name;
    return true;
  }
  // Depth 2 after the step down means that a truck has closed; the document's own brace leaves 0.
  // The rest is not parsed yet, so take may have had several trucks by the time an error further
  // on is raised.
  bool end_object() override {
    --depth_;
    if (depth_ != 2) return true;
    buffer_.mark();
    if (!take_(std::move(truck_))) {
      stopped_ = true;
      return false;
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1) {
      sawTrucks_ = true;
      return enter();
    }
    return unexpected("a list");
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
    // At the limit the buffer ends the text early, which the parser can only see as a syntax
    // error.
    if (buffer_.overLimit()) {
      error_ = "longer than any truck of lodewise export";
    } else {
      // The library's words after its own prefix: "syntax error while parsing value - ..."
      std::string what = error.what();
      if (const auto at = what.find("] "); at != std::string::npos) what = what.substr(at + 2);
      error_ = "not JSON: " + what;
    }
    line_ = buffer_.line();
    return false;
  }

  bool stopped() const { return stopped_; }
  bool sawTrucks() const { return sawTrucks_; }
  const std::string& error() const { return error_; }
  int errorLine() const { return line_; }

 private:
  bool enter() {
    ++depth_;
    return true;
  }
  bool value(Json v) {
    if (depth_ == 3) {
      truck_.members.emplace_back(key_, std::move(v));
      return true;
    }
    return unexpected("a single value");
  }
  bool unexpected(const std::string& what) {
    if (depth_ == 0) return fail("not the document of lodewise export: " + what + " where {\"trucks\": [...]} begins");
    if (depth_ == 1) return fail("trucks is not a list");
    if (depth_ == 2) return fail("an element of trucks is not a truck");
    return fail("member " + key_ + " of a truck is not a single value");
  }
  bool fail(const std::string& reason) {
    error_ = reason;
    line_ = buffer_.line();
    return false;
  }

  PieceBuffer& buffer_;
  const std::function<bool(JsonTruck&&)>& take_;
  // 0 outside the document, 1 in its object, 2 in the trucks list, 3 in a truck. Objects and lists
  // are accepted nowhere else, so the depth alone tells what an event belongs to.
  int depth_ = 0;
  std::string key_;
  JsonTruck truck_;
  bool stopped_ = false;
  bool sawTrucks_ = false;
  std::string error_;
  int line_ = 0;
};

}  // namespace

void readJsonTrucks(std::function<std::string()> nextPiece, std::size_t longestTruck,
                    const std::function<bool(JsonTruck&&)>& take) {
  PieceBuffer buffer(std::move(nextPiece), longestTruck);
  std::istream stream(&buffer);
  TruckHandler handler(buffer, take);
  const bool whole = Json::sax_parse(stream, &handler);
  // A stop asked for by take makes sax_parse return false too, but sets no error, so it is tested
  // first. It counts as a normal end, with the rest of the text left unchecked.
  if (handler.stopped()) return;
  if (!handler.error().empty()) throw JsonTrucksError(handler.errorLine(), handler.error());
  if (!whole) throw JsonTrucksError(buffer.line(), "not JSON");
  if (!handler.sawTrucks()) throw JsonTrucksError(buffer.line(), "no member trucks");
}

}  // namespace lodewise::command
