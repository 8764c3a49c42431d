#include "cli/streamed_json.h"

namespace lodewise::command {

namespace {

constexpr std::string_view kMemberIndent = "  ";    // a member of the document
constexpr std::string_view kElementIndent = "    ";  // an element of its array

}  // namespace

StreamedJsonArray::StreamedJsonArray(CommandOutput& output, Json document, std::string_view key) : output_(output) {
  document[std::string(key)] = nullptr;
  const std::string text = jsonText(document);
  // A top-level member's line is the only one indented by exactly two.
  const std::string place = "\n" + std::string(kMemberIndent) + "\"" + std::string(key) + "\": null";
  const std::size_t at = text.find(place);
  const std::size_t valueAt = at + place.size() - std::string_view("null").size();
  output_.write(std::string_view(text).substr(0, valueAt));
  rest_ = text.substr(at + place.size());
}

void StreamedJsonArray::add(const Json& element) {
  std::string text = element.dump(2, ' ', false, nlohmann::detail::error_handler_t::replace);
  std::string indented(empty_ ? "[\n" : ",\n");
  indented += kElementIndent;
  for (const char c : text) {
    indented += c;
    if (c == '\n') indented += kElementIndent;
  }
  output_.write(indented);
  empty_ = false;
}

void StreamedJsonArray::finish() {
  output_.write(empty_ ? std::string("[]") : "\n" + std::string(kMemberIndent) + "]");
  output_.write(rest_);
}

}  // namespace lodewise::command
