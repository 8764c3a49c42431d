#pragma once
// A message longer than the room it has on the screen, in pieces that each
// fit: broken at blanks, so that no word is cut unless it is longer than the
// room by itself.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace lodewise {

// The pieces of the text, in order, each at most `room` characters (room
// 0 is taken as 1), without the blanks it was broken at. An empty text is
// one empty piece.
std::vector<std::string> wrapText(std::string_view text, std::size_t room);

}  // namespace lodewise
