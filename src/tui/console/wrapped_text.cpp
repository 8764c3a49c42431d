#include "tui/console/wrapped_text.h"

namespace lodewise {

std::vector<std::string> wrapText(std::string_view text, std::size_t room) {
  if (room == 0) room = 1;
  std::vector<std::string> pieces;
  while (text.size() > room) {
    // The last blank that leaves the piece within the room.
    std::size_t cut = text.rfind(' ', room);
    std::size_t next = cut + 1;
    if (cut == std::string_view::npos || cut == 0) {
      cut = room;  // a word longer than the room
      next = room;
    }
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(next);
    while (text.starts_with(' ')) text.remove_prefix(1);
  }
  pieces.emplace_back(text);
  return pieces;
}

}  // namespace lodewise
