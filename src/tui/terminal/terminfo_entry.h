#pragma once
// What the terminfo database says of a terminal type, read without writing a
// byte to any terminal: whether the full-screen program can draw on it, and
// whether it shows colours. So a start that the terminal cannot carry is
// refused before any file is touched, and the commands colour their output
// only where the terminal has colours.

namespace lodewise {

struct TerminfoEntry {
  bool known = false;         // the database has an entry for the type
  bool placesCursor = false;  // it can move the cursor to a row and column (cup)
  bool hasColours = false;    // it sets ANSI foreground colours, 8 or more (colors, setaf)
};

// The entry of `type` (the value of TERM); nothing known for a null or
// empty type.
TerminfoEntry lookUpTerminfo(const char* type);

}  // namespace lodewise
