#include "tui/terminal/terminfo_entry.h"

#include <unistd.h>

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>
// term.h defines a macro for every capability name: it comes last and
// nothing in this file is named like one.
#include <ncursesw/term.h>

namespace lodewise {

namespace {
bool present(const char* capability) {
  return capability != nullptr && capability != reinterpret_cast<const char*>(-1);
}
}  // namespace

bool terminfoHasColours(const char* type) {
  if (type == nullptr || *type == '\0') return false;
  // setupterm only reads the database (with an error pointer it prints
  // nothing either); the entry it loads is let go again at once, so the
  // terminal that the program opens later starts from nothing.
  int error = 0;
  if (::setupterm(type, STDOUT_FILENO, &error) != OK) return false;
  TERMINAL* loaded = cur_term;
  const bool colours = ::tigetnum("colors") >= 8 && present(::tigetstr("setaf"));
  ::del_curterm(loaded);
  return colours;
}

}  // namespace lodewise
