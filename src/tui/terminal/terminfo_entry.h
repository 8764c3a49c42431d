#pragma once
// What the terminfo database says of a terminal type, read without writing a
// byte to any terminal: whether it shows colours, so that the commands colour
// their output only where the terminal has them. (Whether the full-screen
// program can draw on it is judged as the terminal is opened.)

namespace lodewise {

// Whether `type` (the value of TERM) sets ANSI foreground colours, 8 or more
// (colors, setaf); false for a null, empty or unknown type.
bool terminfoHasColours(const char* type);

}  // namespace lodewise
