#include "tui/terminal/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "tui/console/key_decoder.h"
#include "tui/console/screen.h"

#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <ncursesw/curses.h>

namespace lodewise {

namespace {

// ---------------------------------------------------------------------------
// Process-wide state that the signal handlers read. The flags are
// sig_atomic_t; the saved modes, the reset bytes and the pipe are written
// only while gActive is 0, when no handler uses them.

volatile std::sig_atomic_t gActive = 0;          // the terminal is in the program's modes
volatile std::sig_atomic_t gShutdownSignal = 0;  // SIGTERM/SIGHUP/SIGINT received
volatile std::sig_atomic_t gResized = 0;         // SIGWINCH received
int gWakeRead = -1;                              // self-pipe: a handler wakes poll()
int gWakeWrite = -1;
struct termios gSavedModes {};
std::array<char, 512> gReset{};  // sgr0, cnorm, rmcup of this terminal
std::size_t gResetLength = 0;

constexpr std::array kShutdownSignals{SIGTERM, SIGHUP, SIGINT};
constexpr std::array kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
std::array<struct sigaction, 65> gPrevious{};  // indexed by signal number
std::terminate_handler gPreviousTerminate = nullptr;
bool gInstance = false;

// Only async-signal-safe calls: puts the terminal back into the modes it had
// before the program started and undoes colours, cursor and alternate screen.
void restoreTerminalNow() noexcept {
  if (!gActive) return;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  std::size_t done = 0;
  while (done < gResetLength) {
    const ssize_t n = ::write(STDOUT_FILENO, gReset.data() + done, gResetLength - done);
    if (n <= 0 && errno != EINTR) break;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

void wake() noexcept {
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(gWakeWrite, &byte, 1);
}

void onShutdownSignal(int signal) {
  const int savedErrno = errno;
  if (gShutdownSignal != 0) {
    // The first request has not been answered (the program is not waiting
    // for a key): a second one ends the process now.
    restoreTerminalNow();
    ::_exit(128 + signal);
  }
  gShutdownSignal = signal;
  wake();
  errno = savedErrno;
}

void onResize(int) {
  const int savedErrno = errno;
  gResized = 1;
  wake();
  errno = savedErrno;
}

void onCrash(int signal, siginfo_t* info, void*) {
  restoreTerminalNow();
  gActive = 0;
  ::sigaction(signal, &gPrevious[static_cast<std::size_t>(signal)], nullptr);
  // A fault happens again on return and then reaches the previous handler
  // (the default action, or a sanitizer) with its real details; a signal that
  // was sent is sent again.
  if (info == nullptr || info->si_code <= 0) ::raise(signal);
}

void onTerminate() {
  restoreTerminalNow();
  gActive = 0;
  if (gPreviousTerminate != nullptr) gPreviousTerminate();
  std::abort();
}

void onExit() { restoreTerminalNow(); }

void installHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  action.sa_handler = onShutdownSignal;
  for (int s : kShutdownSignals) ::sigaction(s, &action, &gPrevious[static_cast<std::size_t>(s)]);
  action.sa_handler = onResize;
  ::sigaction(SIGWINCH, &action, &gPrevious[SIGWINCH]);

  struct sigaction crash {};
  sigemptyset(&crash.sa_mask);
  crash.sa_flags = SA_SIGINFO;
  crash.sa_sigaction = onCrash;
  for (int s : kCrashSignals) ::sigaction(s, &crash, &gPrevious[static_cast<std::size_t>(s)]);

  gPreviousTerminate = std::set_terminate(onTerminate);
  static bool exitHookSet = false;
  if (!exitHookSet) exitHookSet = std::atexit(onExit) == 0;
}

void removeHandlers() {
  for (int s : kShutdownSignals) ::sigaction(s, &gPrevious[static_cast<std::size_t>(s)], nullptr);
  ::sigaction(SIGWINCH, &gPrevious[SIGWINCH], nullptr);
  for (int s : kCrashSignals) ::sigaction(s, &gPrevious[static_cast<std::size_t>(s)], nullptr);
  std::set_terminate(gPreviousTerminate);
}

// Undoes installHandlers and closes the self-pipe.
void releaseProcessState() {
  removeHandlers();
  ::close(gWakeRead);
  ::close(gWakeWrite);
  gWakeRead = gWakeWrite = -1;
}

// Why TERM cannot be used, for standard error (main puts "lodewise: " first).
std::string unknownTerminal(const char* term) {
  return std::string("must be run in a terminal (TERM \"") + term + "\" is not one this system knows)";
}
std::string cursorNotPlaced(const char* term) {
  return std::string("must be run in a terminal (TERM \"") + term + "\" cannot place the cursor)";
}

// A string capability of the terminal, or nullptr when it has none.
const char* stringCapability(const char* name) {
  const char* text = ::tigetstr(name);
  return text == nullptr || text == reinterpret_cast<const char*>(-1) ? nullptr : text;
}

void appendResetText(const char* text) {
  if (text == nullptr) return;
  const std::size_t length = std::strlen(text);
  if (gResetLength + length > gReset.size()) return;
  std::memcpy(gReset.data() + gResetLength, text, length);
  gResetLength += length;
}

void appendReset(const char* capability) { appendResetText(stringCapability(capability)); }

// The cursor styles of the terminal's own shape control (DECSCUSR, which
// terminfo names Ss): the text-mode cursor blinks, as these do.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

// What gives the terminal its own cursor style back: terminfo's Se, or
// style 0 of the shape control.
std::string cursorStyleReset(const char* control) {
  if (const char* reset = stringCapability("Se")) return reset;
  return ::tiparm(control, 0);
}

Millis now() {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now().time_since_epoch());
}

// The display's colour numbers run blue-green-red in their bits, the
// terminal's red-green-blue.
constexpr std::array<short, 8> kTerminalColour{COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,
                                               COLOR_CYAN,  COLOR_RED,     COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

// Line-drawing stand-ins for terminals without a UTF-8 locale: the box
// characters as the terminal's alternate character set, the rest as ASCII.
const cchar_t* lineDrawing(char32_t c) {
  switch (c) {
    case U'─': case U'═': return WACS_HLINE;
    case U'│': case U'║': return WACS_VLINE;
    case U'┌': case U'╔': case U'╓': case U'╒': return WACS_ULCORNER;
    case U'┐': case U'╗': case U'╖': case U'╕': return WACS_URCORNER;
    case U'└': case U'╚': case U'╙': case U'╘': return WACS_LLCORNER;
    case U'┘': case U'╝': case U'╜': case U'╛': return WACS_LRCORNER;
    case U'├': case U'╠': case U'╟': case U'╞': return WACS_LTEE;
    case U'┤': case U'╣': case U'╢': case U'╡': return WACS_RTEE;
    case U'┬': case U'╦': case U'╤': case U'╥': return WACS_TTEE;
    case U'┴': case U'╩': case U'╧': case U'╨': return WACS_BTEE;
    case U'┼': case U'╬': case U'╪': case U'╫': return WACS_PLUS;
    case U'█': case U'▄': case U'▀': case U'▌': case U'▐': case U'■': return WACS_BLOCK;
    case U'░': case U'▒': case U'▓': return WACS_CKBOARD;
    case U'°': return WACS_DEGREE;
    case U'±': return WACS_PLMINUS;
    case U'·': case U'∙': case U'•': return WACS_BULLET;
    case U'≤': return WACS_LEQUAL;
    case U'≥': return WACS_GEQUAL;
    case U'π': return WACS_PI;
    case U'£': return WACS_STERLING;
    case U'↑': case U'▲': return WACS_UARROW;
    case U'↓': case U'▼': return WACS_DARROW;
    case U'←': case U'◄': return WACS_LARROW;
    case U'→': case U'►': return WACS_RARROW;
    default: return nullptr;
  }
}

// How light a colour looks (0-150), for terminals without colour.
int greyLevel(int colour) {
  return ((colour & 4) ? 30 : 0) + ((colour & 2) ? 59 : 0) + ((colour & 1) ? 11 : 0) +
         (colour >= 8 ? 50 : 0);
}

struct Style {
  attr_t attributes = A_NORMAL;
  short pair = 0;
};

// Where vid_puts sends the colours of a change written directly, so that
// they go out with its characters.
std::string* gCollected = nullptr;
int collectByte(int byte) {
  if (gCollected != nullptr) *gCollected += static_cast<char>(byte);
  return byte;
}

// The shortest of the terminal's ways to move the cursor along its row from
// column `from` to `to` (from 0): the one-column move repeated, the move by
// a count, the move to a column, or an absolute move; empty when it has none.
std::string moveAlongRow(int row, int from, int to) {
  if (from == to) return "";
  const int count = std::abs(to - from);
  std::string best;
  auto consider = [&](const std::string& way) {
    if (!way.empty() && (best.empty() || way.size() < best.size())) best = way;
  };
  if (const char* one = stringCapability(to < from ? "cub1" : "cuf1")) {
    std::string repeated;
    for (int i = 0; i < count; ++i) repeated += one;
    consider(repeated);
  }
  if (const char* by = stringCapability(to < from ? "cub" : "cuf")) consider(::tiparm(by, count));
  if (const char* column = stringCapability("hpa")) consider(::tiparm(column, to));
  if (const char* address = stringCapability("cup")) consider(::tiparm(address, row, to));
  return best;
}

}  // namespace

struct NcursesTerminal::Impl {
  SCREEN* terminal = nullptr;
  bool utf8 = false;
  bool colour = false;
  bool brightColours = false;  // 16 colours of its own, not bold for 8-15
  short nextPair = 1;
  // Pair 0 is light grey on black (the display's 7 on 0) where the terminal
  // cannot give the model's colours all pairs of their own; otherwise it is
  // the terminal's default colours and 7 on 0 has a pair like any other.
  bool pairZeroIsGreyOnBlack = true;
  cchar_t blank{};  // a cleared cell: a blank, light grey on black
  std::array<short, 16 * 8> pairs{};                  // 0: not yet allocated
  std::array<std::optional<Style>, 256> styles{};     // per attribute byte

  std::array<Cell, Screen::kRows * Screen::kColumns> frame{};  // last model presented
  bool haveFrame = false;
  int cursorRow = 1;
  int cursorColumn = 1;
  CursorShape shape{};
  bool stdscrHoldsFrame = false;  // false after the notice or before the first frame
  bool tooSmall = false;
  // Where the terminal's cursor is (from 0), as the last update left it.
  bool physicalKnown = false;
  int physicalRow = 0;
  int physicalColumn = 0;
  // After a change written directly, ncurses' idea of where the cursor is
  // is out of date: it is told before it next writes.
  bool ncursesCursorStale = false;
  // The terminal may move the cursor while colours are set (msgr), and
  // writes UTF-8: a change within one row can be written directly.
  bool directWrites = false;
  // A screen of nothing but blanks not drawn yet: the one the program
  // clears before it ends is never seen where the terminal gives back the
  // screen it had before (rmcup), so it is drawn only when the program goes
  // on: before the next frame, key read or beep.
  bool blankHeld = false;
  bool restoresScreen = false;
  int cursorMode = -1;  // the last curs_set value
  // The terminal's own control of the cursor's shape (terminfo's Ss), where
  // it has one, and the style last set with it (-1: the terminal's own).
  // Without it the terminal's cursor is kept as the user has it.
  const char* cursorStyleControl = nullptr;
  std::string cursorStyleBack;
  int cursorStyle = -1;

  KeyDecoder decoder;

  short pairFor(int foreground, int background) {
    if (foreground == 7 && background == 0 && pairZeroIsGreyOnBlack) return 0;
    short& pair = pairs[static_cast<std::size_t>(foreground * 8 + background)];
    if (pair == 0 && nextPair < COLOR_PAIRS && nextPair < 0x7FFF) {
      const auto fg = static_cast<short>(kTerminalColour[static_cast<std::size_t>(foreground & 7)] +
                                         (foreground >= 8 ? 8 : 0));
      init_pair(nextPair, fg, kTerminalColour[static_cast<std::size_t>(background)]);
      pair = nextPair++;
    }
    return pair;
  }

  Style styleOf(std::uint8_t attribute) {
    auto& cached = styles[attribute];
    if (cached) return *cached;
    const int fg = foregroundOf(attribute);
    const int bg = backgroundOf(attribute);
    Style style;
    if (!colour) {
      // As on a monochrome display: dark on light is reverse video.
      if (greyLevel(bg) > greyLevel(fg)) style.attributes |= A_REVERSE;
      if (fg >= 8) style.attributes |= A_BOLD;
    } else if (brightColours) {
      style.pair = pairFor(fg, bg);
    } else {
      // Eight colours only: the bright half is the dark half in bold.
      style.pair = pairFor(fg & 7, bg);
      if (fg >= 8) style.attributes |= A_BOLD;
    }
    if (blinks(attribute)) style.attributes |= A_BLINK;
    cached = style;
    return style;
  }

  // A blank in the colours of the attribute, made the documented way.
  cchar_t blankOf(std::uint8_t attribute) {
    const Style style = styleOf(attribute);
    const std::array<wchar_t, 2> space{L' ', L'\0'};
    cchar_t cell;
    setcchar(&cell, space.data(), style.attributes, style.pair, nullptr);
    return cell;
  }

  void drawCell(int row, int column, const Cell& cell) {
    const Style style = styleOf(cell.attribute);
    const char32_t c = cp437::toUnicode(cell.character);
    std::array<wchar_t, 2> text{L' ', L'\0'};
    attr_t attributes = style.attributes;
    cchar_t glyph;
    if (utf8 || (c >= 0x20 && c < 0x7F)) {
      text[0] = static_cast<wchar_t>(c);
    } else if (const cchar_t* line = lineDrawing(c)) {
      attr_t lineAttributes = 0;
      short linePair = 0;
      getcchar(line, text.data(), &lineAttributes, &linePair, nullptr);
      attributes |= lineAttributes;  // keeps A_ALTCHARSET
    } else {
      text[0] = c == 0xA0 ? L' ' : L'?';
    }
    setcchar(&glyph, text.data(), attributes, style.pair, nullptr);
    mvwadd_wch(stdscr, row - 1, column - 1, &glyph);
  }

  void setCursorMode(int mode) {
    if (mode == cursorMode) return;
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    cursorMode = mode;
  }

  // Sent straight to the terminal once ncurses has written the frame (its
  // output is flushed at the end of each update), so it goes out in order.
  void writeToTerminal(const char* text) {
    std::size_t done = 0;
    const std::size_t length = std::strlen(text);
    while (done < length) {
      const ssize_t n = ::write(STDOUT_FILENO, text + done, length - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  void setCursorStyle(int style) {
    if (style == cursorStyle) return;
    writeToTerminal(::tiparm(cursorStyleControl, style));
    cursorStyle = style;
  }

  void placeCursor() {
    wmove(stdscr, cursorRow - 1, std::min(cursorColumn, Screen::kColumns) - 1);
    // A cursor starting high in the cell is a block; the usual one, starting
    // at line 6 or 7 of 8, is an underline: the answer field's. A terminal
    // that can set the shape is told it; on one that cannot, the underline
    // is its normal cursor and the block its very visible one.
    const bool underline = shape.startLine >= 6;
    const bool styled = cursorStyleControl != nullptr;
    setCursorMode(!shape.visible ? 0 : underline || styled ? 1 : 2);
  }

  // After the frame is out: the shape of a visible cursor, on a terminal
  // that can set it.
  void styleCursor() {
    if (cursorStyleControl == nullptr || !shape.visible || tooSmall) return;
    setCursorStyle(shape.startLine >= 6 ? kBlinkingUnderline : kBlinkingBlock);
  }

  // Gives the terminal its own cursor style back.
  void resetCursorStyle() {
    if (cursorStyle == -1) return;
    writeToTerminal(cursorStyleBack.c_str());
    cursorStyle = -1;
  }

  const Cell& frameCell(int row, int column) const {
    return frame[static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1)];
  }

  // The character a code page byte shows, where the terminal gives it one
  // cell; 0 where it would not (drawn alone, as drawCell draws it). Worked
  // out once per byte when the terminal is opened, as the locale does not
  // change while the program runs.
  void workOutSingleWidths() {
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<wchar_t>(cp437::toUnicode(static_cast<std::uint8_t>(code)));
      singleWidthOf[static_cast<std::size_t>(code)] = ::wcwidth(c) == 1 ? c : 0;
    }
  }
  wchar_t singleWidth(std::uint8_t character) const { return singleWidthOf[character]; }
  std::array<wchar_t, 256> singleWidthOf{};

  // Cells first to last of a row of the frame into stdscr: in a UTF-8
  // locale each stretch of one attribute is handed over whole; a character
  // that does not take exactly one column goes cell by cell, so that
  // nothing after it shifts.
  void drawStretch(int row, int first, int last) {
    if (!utf8) {
      for (int column = first; column <= last; ++column) drawCell(row, column, frameCell(row, column));
      return;
    }
    // Whole cells copied into the window (wadd_wchnstr), which ncurses
    // takes as they are: adding them as text would have it work out each
    // character's width and move its cursor along, cell by cell.
    std::array<cchar_t, Screen::kColumns> cells;
    int column = first;
    while (column <= last) {
      const std::uint8_t attribute = frameCell(row, column).attribute;
      // One cell made with the stretch's colours; the others are copies of
      // it with their own character, which is all that differs between cells
      // of one attribute.
      const cchar_t model = blankOf(attribute);
      int end = column;
      std::size_t length = 0;
      while (end <= last && frameCell(row, end).attribute == attribute) {
        const wchar_t c = singleWidth(frameCell(row, end).character);
        if (c == 0) break;
        cells[length] = model;
        cells[length].chars[0] = c;
        ++length;
        ++end;
      }
      if (length == 0) {
        drawCell(row, column, frameCell(row, column));
        ++column;
        continue;
      }
      mvwadd_wchnstr(stdscr, row - 1, column - 1, cells.data(), static_cast<int>(length));
      column = end;
    }
  }

  // The frame's commonest blank becomes the window's ground: stdscr is
  // erased to it (one pass of ncurses over the cells), and only the cells
  // that differ from it are handed over, each of which costs ncurses a
  // rendition and a look-up of its width. Most of a screen is blank margin.
  void drawWholeFrame() {
    const Cell ground{' ', commonestBlankAttribute()};
    eraseTo(ground.attribute);
    for (int row = 1; row <= Screen::kRows; ++row) {
      int column = 1;
      while (column <= Screen::kColumns) {
        if (frameCell(row, column) == ground) {
          ++column;
          continue;
        }
        int end = column;
        while (end < Screen::kColumns && frameCell(row, end + 1) != ground) ++end;
        drawStretch(row, column, end);
        column = end + 1;
      }
    }
    stdscrHoldsFrame = true;
  }

  std::uint8_t commonestBlankAttribute() const {
    std::array<int, 256> counts{};
    for (const Cell& cell : frame)
      if (cell.character == ' ') ++counts[cell.attribute];
    return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
  }

  // stdscr filled with blanks of the attribute, as drawStretch would draw
  // them; its background stays the cleared screen's blank.
  void eraseTo(std::uint8_t attribute) {
    const cchar_t ground = blankOf(attribute);
    wbkgrndset(stdscr, &ground);
    werase(stdscr);
    wbkgrndset(stdscr, &blank);
  }

  // Tells ncurses where the cursor really is before it writes anything that
  // depends on it (an absolute move, once after a run of direct writes).
  void syncCursor() {
    if (!ncursesCursorStale) return;
    mvcur(-1, -1, physicalRow, physicalColumn);
    ncursesCursorStale = false;
  }

  void show() {
    syncCursor();
    wnoutrefresh(stdscr);
    doupdate();
    physicalKnown = true;
    getyx(stdscr, physicalRow, physicalColumn);
  }

  // A change confined to the row the cursor is on (a typed character, a
  // move along the answer field) written straight to the terminal: ncurses
  // ends every update by setting the terminal's colours back to normal,
  // which would cost more than the character itself, and then sets them
  // again for the next. The colours go out through vid_puts, so ncurses
  // knows what the terminal has; its picture of the screen (curscr) gets
  // the same cells as stdscr, so its next update finds nothing more to do
  // there; and it is told the cursor before it writes again. False where the
  // change is not of that kind: ncurses then draws it.
  bool writeDirectly(int row, int first, int last) {
    const int toRow = cursorRow;
    const int toColumn = std::min(cursorColumn, Screen::kColumns);
    if (!directWrites || !physicalKnown || physicalRow != row - 1 || toRow != row) return false;
    if (last >= Screen::kColumns) return false;  // the last column would wrap
    for (int column = first; column <= last; ++column)
      if (singleWidth(frameCell(row, column).character) == 0) return false;
    std::string out;
    int at = physicalColumn;
    gCollected = &out;
    if (first <= last) {
      out += moveAlongRow(row - 1, at, first - 1);
      for (int column = first; column <= last; ++column) {
        const Cell& cell = frameCell(row, column);
        const Style style = styleOf(cell.attribute);
        // The pair also among the attributes, as ncurses keeps it, so that it
        // sees the colours already set and sends nothing for them.
        const attr_t pairBits = style.pair < 256 ? static_cast<attr_t>(COLOR_PAIR(style.pair)) : 0;
        vid_puts(style.attributes | pairBits, style.pair, nullptr, collectByte);
        out += cp437::toUtf8(std::string_view(reinterpret_cast<const char*>(&cell.character), 1));
      }
      at = last;
    }
    gCollected = nullptr;
    out += moveAlongRow(row - 1, at, toColumn - 1);
    writeToTerminal(out.c_str());
    if (first <= last) {
      std::array<cchar_t, Screen::kColumns> cells{};
      const int count = last - first + 1;
      mvwin_wchnstr(stdscr, row - 1, first - 1, cells.data(), count);
      mvwadd_wchnstr(curscr, row - 1, first - 1, cells.data(), count);
    }
    wmove(stdscr, toRow - 1, toColumn - 1);
    physicalColumn = toColumn - 1;
    ncursesCursorStale = true;
    return true;
  }

  // Draws a held screen of blanks: something follows it after all.
  void releaseHeldBlank() {
    if (!blankHeld) return;
    blankHeld = false;
    drawWholeFrame();
    placeCursor();
    show();
    styleCursor();
  }

  void drawNotice() {
    wbkgrndset(stdscr, &blank);
    werase(stdscr);
    wattr_set(stdscr, A_NORMAL, 0, nullptr);  // in the window's own colours, not a stretch's
    const std::string message = "lodewise needs a terminal of at least 80 x 25; this one is " +
                                std::to_string(COLS) + " x " + std::to_string(LINES) +
                                ". Make it larger to go on.";
    // Wrapped at blanks to the width, each line centred, the block centred.
    const std::size_t width = static_cast<std::size_t>(std::max(COLS - 2, 1));
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < message.size()) {
      std::size_t end = message.find(' ', start);
      if (end == std::string::npos) end = message.size();
      const std::string word = message.substr(start, end - start);
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
      start = end + 1;
    }
    if (!line.empty()) lines.push_back(line);
    const int top = std::max((LINES - static_cast<int>(lines.size())) / 2, 0);
    for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < LINES; ++i) {
      const int length = static_cast<int>(std::min(lines[i].size(), static_cast<std::size_t>(COLS)));
      mvwaddnstr(stdscr, top + static_cast<int>(i), std::max((COLS - length) / 2, 0),
                 lines[i].c_str(), length);
    }
    stdscrHoldsFrame = false;
    setCursorMode(0);
    show();
  }

  void resized() {
    gResized = 0;
    struct winsize size {};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      resize_term(size.ws_row, size.ws_col);
    clearok(curscr, TRUE);  // what the terminal shows after a resize is anyone's guess
    // A terminal made smaller keeps its cursor inside.
    physicalRow = std::min(physicalRow, LINES - 1);
    physicalColumn = std::min(physicalColumn, COLS - 1);
    const bool wasTooSmall = tooSmall;
    tooSmall = LINES < Screen::kRows || COLS < Screen::kColumns;
    if (wasTooSmall && !tooSmall) dropKeysTypedAtTheNotice();
    blankHeld = false;  // drawn below with the rest of the frame
    if (tooSmall) {
      drawNotice();
    } else {
      stdscrHoldsFrame = false;
      if (haveFrame) {
        drawWholeFrame();  // over the window erased to the frame's own ground
        placeCursor();
      } else {
        werase(stdscr);
      }
      show();
      styleCursor();
    }
  }

  void takeWakeUps() {
    std::array<char, 64> bytes;
    while (::read(gWakeRead, bytes.data(), bytes.size()) > 0) {
    }
    if (gResized) resized();
  }

  // Feeds the decoder whatever the terminal has sent, without waiting; false
  // once the terminal has gone (end of input or an error).
  bool readAvailable() {
    std::array<char, 256> bytes;
    for (int round = 0; round < 64; ++round) {
      struct pollfd input {STDIN_FILENO, POLLIN, 0};
      if (::poll(&input, 1, 0) <= 0) return true;
      const ssize_t n = ::read(STDIN_FILENO, bytes.data(), bytes.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
      if (n <= 0) return false;
      const Millis at = now();
      for (ssize_t i = 0; i < n; ++i) decoder.feed(bytes[static_cast<std::size_t>(i)], at);
    }
    return true;
  }

  // A program slow to wake finds the keys typed at the too-small notice only
  // with the resize that ends it; they were typed blind, so they go as the
  // notice goes. A terminal gone meanwhile is found by the next read.
  void dropKeysTypedAtTheNotice() {
    readAvailable();
    while (decoder.next(now())) {
    }
  }
};

namespace {
// The terminal's type, where standard input and output are a terminal.
const char* terminalType() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) throw std::runtime_error("must be run in a terminal");
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') throw std::runtime_error("must be run in a terminal (TERM is not set)");
  return term;
}

// The screen newterm made, from open() until a NcursesTerminal takes it
// over: nothing of it has been written to the terminal yet.
SCREEN* gOpenedScreen = nullptr;

// The screen let go with what ncurses gathered for the terminal sent
// nowhere, so that the terminal gets no byte. Where standard output cannot
// be turned aside for it, the screen is left as it is: the process is ending.
void letGoUnwritten(SCREEN* screen) {
  const int output = ::dup(STDOUT_FILENO);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (output >= 0 && nowhere >= 0 && ::dup2(nowhere, STDOUT_FILENO) >= 0) {
    delscreen(screen);
    std::fflush(stdout);
    ::dup2(output, STDOUT_FILENO);
  }
  if (output >= 0) ::close(output);
  if (nowhere >= 0) ::close(nowhere);
}
}  // namespace

// The terminal's entry is read once, by newterm, and judged from what it
// read. newterm writes nothing yet but sets the terminal's modes, which
// giveBackOpened or a refusal here puts back as they were.
void NcursesTerminal::open() {
  const char* term = terminalType();
  if (gInstance || gOpenedScreen != nullptr) throw std::logic_error("only one NcursesTerminal may exist at a time");
  if (::tcgetattr(STDIN_FILENO, &gSavedModes) != 0) throw std::runtime_error("must be run in a terminal");
  int wakePipe[2];
  if (::pipe2(wakePipe, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot create a pipe: ") + std::strerror(errno));
  gWakeRead = wakePipe[0];
  gWakeWrite = wakePipe[1];
  gShutdownSignal = 0;
  gResized = 0;

  // Our handlers go in first: ncurses then leaves SIGINT, SIGTERM and
  // SIGWINCH alone, which it takes over only while they have their default.
  installHandlers();
  use_tioctl(TRUE);  // the size always from the terminal, not from LINES/COLUMNS
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
    releaseProcessState();
    throw std::runtime_error(unknownTerminal(term));
  }
  set_term(screen);
  const char* placeCursor = tigetstr("cup");
  if (placeCursor == nullptr || placeCursor == reinterpret_cast<const char*>(-1)) {
    gOpenedScreen = screen;
    giveBackOpened();
    throw std::runtime_error(cursorNotPlaced(term));
  }
  gOpenedScreen = screen;
  // A signal or a crash before the terminal is taken over puts its modes
  // back, and writes nothing: there is nothing to undo on its screen yet.
  gResetLength = 0;
  gActive = 1;
}

void NcursesTerminal::giveBackOpened() {
  if (gOpenedScreen == nullptr) return;
  gActive = 0;
  letGoUnwritten(gOpenedScreen);
  gOpenedScreen = nullptr;
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  releaseProcessState();
}

NcursesTerminal::NcursesTerminal() {
  if (gInstance) throw std::logic_error("only one NcursesTerminal may exist at a time");
  if (gOpenedScreen == nullptr) open();
  auto impl = std::make_unique<Impl>();
  impl->terminal = gOpenedScreen;
  gOpenedScreen = nullptr;
  // ncurses writes out what it has gathered after every cursor move for as
  // long as its screen has never been suspended and taken up again: the
  // main menu would go to the terminal in some forty writes, each a system
  // call and over a network often a packet of its own. Suspended here and
  // taken up again by an update, it sends every update whole, at its end.
  // Taking it up clears the screen at once. This comes before the colours
  // are started, so that taking the screen up again does not send the
  // terminal's palette reset (oc), which would undo colours the user's
  // shell set. Until the bytes that undo the screen are gathered below, a
  // crash or a signal puts the terminal's modes back and writes nothing.
  //
  // The input modes are set first, while nothing is on its way to the
  // terminal: ncurses sets modes once what was written before has reached
  // the terminal (TCSADRAIN), so each set after a write waits for the
  // terminal to read it. They last through the suspension.
  raw();  // raw bytes in, as they come: the key decoder does the rest
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  endwin();
  doupdate();
  gActive = 0;  // while the bytes that undo the screen are gathered
  gResetLength = 0;
  appendReset("sgr0");
  appendReset("cnorm");
  impl->cursorStyleControl = stringCapability("Ss");
  if (impl->cursorStyleControl != nullptr) {
    // A crash or a signal puts the terminal's own cursor style back too.
    impl->cursorStyleBack = cursorStyleReset(impl->cursorStyleControl);
    appendResetText(impl->cursorStyleBack.c_str());
  }
  appendReset("rmcup");
  gActive = 1;
  gInstance = true;

  keypad(stdscr, FALSE);
  meta(stdscr, TRUE);
  typeahead(-1);  // never stop a redraw half-way to look at the keyboard
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);

  impl->utf8 = std::string_view(nl_langinfo(CODESET)) == "UTF-8";
  impl->workOutSingleWidths();
  impl->directWrites = impl->utf8 && tigetflag("msgr") > 0;
  impl->restoresScreen = stringCapability("smcup") != nullptr && stringCapability("rmcup") != nullptr;
  if (has_colors() && start_color() == OK) {
    impl->colour = true;
    impl->brightColours = COLORS >= 16 && COLOR_PAIRS > 16 * 8;
    // ncurses puts the terminal back to pair 0 at the end of every update,
    // even one of a single typed character. With pair 0 the terminal's own
    // colours that is op and sgr0 (14 bytes on an xterm); with pair 0 light
    // grey on black, setting those two colours again comes on top (24). So
    // pair 0 is left to the terminal wherever 7 on 0 can have a pair.
    const int combinations = impl->brightColours ? 16 * 8 : 8 * 8;
    if (COLOR_PAIRS > combinations && use_default_colors() == OK) {
      impl->pairZeroIsGreyOnBlack = false;
    } else {
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
  }
  // The blank of a cleared screen (and of the notice) is light grey on black.
  impl->blank = impl->blankOf(0x07);
  wbkgrndset(stdscr, &impl->blank);
  impl->tooSmall = LINES < Screen::kRows || COLS < Screen::kColumns;
  impl_ = std::move(impl);
  if (impl_->tooSmall) {
    impl_->drawNotice();
  } else {
    // The screen is clear already (taken up again above): the first frame
    // is the program's first screen.
    werase(stdscr);
    impl_->setCursorMode(0);
  }
}

NcursesTerminal::~NcursesTerminal() {
  if (!impl_) return;
  impl_->syncCursor();  // endwin moves it to the foot of the screen
  endwin();
  impl_->resetCursorStyle();
  delscreen(impl_->terminal);
  ::tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
  gActive = 0;
  releaseProcessState();
  gInstance = false;
}

namespace {

// The screen holds nothing but blanks (as a clear leaves it), in whatever
// colours.
bool allBlank(const Screen& screen) {
  for (int row = 1; row <= Screen::kRows; ++row)
    for (int column = 1; column <= Screen::kColumns; ++column)
      if (screen.cell(row, column).character != ' ') return false;
  return true;
}

}  // namespace

void NcursesTerminal::present(const Screen& screen) {
  Impl& t = *impl_;
  if (gResized) t.resized();
  if (t.blankHeld) {
    // Drawn with this frame: stdscr is brought up to it whole.
    t.blankHeld = false;
    t.stdscrHoldsFrame = false;
  }
  const bool hold = t.restoresScreen && !t.tooSmall && allBlank(screen);
  const bool drawAll = !t.stdscrHoldsFrame;
  bool anything = drawAll;
  int changedRow = 0;  // the one row that changed; -1 when more than one did
  int first = Screen::kColumns + 1;
  int last = 0;
  for (int row = 1; row <= Screen::kRows; ++row) {
    int rowFirst = 0;
    int rowLast = 0;
    for (int column = 1; column <= Screen::kColumns; ++column) {
      const Cell& cell = screen.cell(row, column);
      Cell& kept = t.frame[static_cast<std::size_t>((row - 1) * Screen::kColumns + column - 1)];
      if (t.haveFrame && kept == cell) continue;
      kept = cell;
      if (rowFirst == 0) rowFirst = column;
      rowLast = column;
    }
    if (rowFirst == 0) continue;
    if (!drawAll && !t.tooSmall && !hold) {
      t.drawStretch(row, rowFirst, rowLast);
      anything = true;
    }
    changedRow = changedRow == 0 ? row : -1;
    first = rowFirst;
    last = rowLast;
  }
  t.haveFrame = true;
  const bool shapeChanged = t.shape != screen.cursorShape();
  const bool cursorMoved = t.cursorRow != screen.rawCursorRow() ||
                           t.cursorColumn != screen.rawCursorColumn() || shapeChanged;
  t.cursorRow = screen.rawCursorRow();
  t.cursorColumn = screen.rawCursorColumn();
  t.shape = screen.cursorShape();
  if (t.tooSmall) return;  // the notice stays until the terminal is big enough
  if (hold) {
    t.blankHeld = true;
    t.stdscrHoldsFrame = false;
    return;
  }
  if (drawAll) t.drawWholeFrame();
  if (!anything && !cursorMoved) return;
  if (!drawAll && !shapeChanged && changedRow >= 0) {
    // changedRow 0: the cursor alone moved.
    const int row = changedRow == 0 ? t.cursorRow : changedRow;
    if (changedRow == 0) {
      first = 1;
      last = 0;
    }
    if (t.writeDirectly(row, first, last)) return;
  }
  t.placeCursor();
  t.show();
  t.styleCursor();
}

std::string NcursesTerminal::readKey(bool wait) {
  Impl& t = *impl_;
  t.releaseHeldBlank();
  for (;;) {
    if (gShutdownSignal != 0) throw TerminalShutdown{gShutdownSignal};
    t.takeWakeUps();
    if (!t.readAvailable()) throw TerminalShutdown{SIGHUP};  // hung up
    if (auto key = t.decoder.next(now())) {
      if (t.tooSmall) continue;
      return *key;
    }
    if (!wait) return "";
    // Nothing to do until a byte, a signal or a lone Escape's time-out.
    int waitMs = -1;
    if (const auto due = t.decoder.deadline())
      waitMs = static_cast<int>(std::max<Millis::rep>((*due - now()).count(), 0));
    std::array<struct pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {gWakeRead, POLLIN, 0}}};
    ::poll(watched.data(), watched.size(), waitMs);
  }
}

void NcursesTerminal::discardTypedKeys() {
  while (!readKey(false).empty()) {
  }
  // A lone Escape still within its time-out, or the first bytes of a key,
  // would otherwise become a key once the rest arrives.
  impl_->decoder = KeyDecoder{};
}

void NcursesTerminal::beep() {
  impl_->releaseHeldBlank();
  ::beep();
}

// A terminal has no speaker to play a tone of a given pitch and length; the
// one tone the program plays is a warning, so the terminal's bell stands in.
void NcursesTerminal::playTone(int, int) { beep(); }

}  // namespace lodewise
