#pragma once
// Text that comes from outside the program (a cell of a CSV file, a file
// name, an argument) as the command line writes it to a terminal. A
// terminal obeys the control characters it is sent: an escape sequence in a
// mailed CSV file could clear the screen, retitle the window or move the
// cursor over earlier lines, so none is ever written as it is.

#include <string>
#include <string_view>

namespace lodewise::command {

// The text as it stands when it holds nothing a terminal acts on. Otherwise
// every control character (C0, DEL and C1) and every byte that is not part
// of UTF-8 is written as a C escape, as `ls -b` and git's quoted paths write
// them: \t, \n, \r and the like, or \ooo in octal ("\033" for ESC); and
// every backslash is doubled, so an escape cannot be taken for text.
std::string shownText(std::string_view text);

}  // namespace lodewise::command
