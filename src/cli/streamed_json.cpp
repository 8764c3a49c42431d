#include "cli/streamed_json.h"

#include <utility>

namespace lodewise::command {

namespace {

constexpr std::string_view kMemberIndent = "  ";    // a member of the document
constexpr std::string_view kElementIndent = "    ";  // an element of its array

// The document's text up to the array's value, and after it.
std::pair<std::string, std::string> aroundArray(Json document, const std::string& key) {
  document[key] = nullptr;
  std::string text = jsonText(document);
  // A top-level member's line is the only one indented by exactly two.
  const std::string place = "\n" + std::string(kMemberIndent) + "\"" + key + "\": null";
  const std::size_t at = text.find(place);
  const std::size_t valueAt = at + place.size() - std::string_view("null").size();
  std::string rest = text.substr(at + place.size());
  text.resize(valueAt);
  return {std::move(text), std::move(rest)};
}

}  // namespace

StreamedJsonArray::StreamedJsonArray(CommandOutput& output, Json document, std::string_view key)
    : output_(output), key_(key) {
  auto [head, rest] = aroundArray(std::move(document), key_);
  output_.write(head);
  rest_ = std::move(rest);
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

void StreamedJsonArray::finish(Json document) {
  rest_ = aroundArray(std::move(document), key_).second;
  finish();
}

void StreamedJsonArray::finish() {
  output_.write(empty_ ? std::string("[]") : "\n" + std::string(kMemberIndent) + "]");
  output_.write(rest_);
}

}  // namespace lodewise::command
