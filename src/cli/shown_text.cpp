#include "cli/shown_text.h"

#include <cstdint>

namespace lodewise::command {

namespace {

// The length of the UTF-8 sequence that starts at `at`, or 0 when the bytes
// there are no valid sequence (a stray continuation byte, an overlong form,
// a surrogate, a sequence cut short).
std::size_t utf8Length(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(at);
  std::size_t length = 0;
  char32_t code = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(at + i) & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  if (overlong || surrogate || code > 0x10FFFF) return 0;
  return length;
}

bool isC1(std::string_view text, std::size_t at, std::size_t length) {
  // U+0080 to U+009F: C2 80 to C2 9F.
  return length == 2 && static_cast<std::uint8_t>(text[at]) == 0xC2 && static_cast<std::uint8_t>(text[at + 1]) <= 0x9F;
}

bool isControl(std::uint8_t byte) { return byte < 0x20 || byte == 0x7F; }

bool needsEscapes(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8Length(text, at);
    if (length == 0 || (length == 1 && isControl(static_cast<std::uint8_t>(text[at]))) || isC1(text, at, length))
      return true;
    at += length;
  }
  return false;
}

void appendEscape(std::string& out, std::uint8_t byte) {
  switch (byte) {
    case '\a': out += "\\a"; return;
    case '\b': out += "\\b"; return;
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\v': out += "\\v"; return;
    case '\f': out += "\\f"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  out += '\\';
  out += static_cast<char>('0' + (byte >> 6));
  out += static_cast<char>('0' + ((byte >> 3) & 7));
  out += static_cast<char>('0' + (byte & 7));
}

}  // namespace

std::string shownText(std::string_view text) {
  if (!needsEscapes(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8Length(text, at);
    const auto lead = static_cast<std::uint8_t>(text[at]);
    if (length == 0 || isC1(text, at, length)) {
      // The bytes of a C1 control are escaped one by one, as bytes that are
      // not UTF-8 are.
      const std::size_t bytes = length == 0 ? 1 : length;
      for (std::size_t i = 0; i < bytes; ++i) appendEscape(out, static_cast<std::uint8_t>(text[at + i]));
      at += bytes;
    } else if (length == 1 && isControl(lead)) {
      appendEscape(out, lead);
      ++at;
    } else if (lead == '\\') {
      out += "\\\\";
      ++at;
    } else {
      out.append(text.substr(at, length));
      at += length;
    }
  }
  return out;
}

}  // namespace lodewise::command
