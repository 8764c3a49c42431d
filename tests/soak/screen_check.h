/*
 * Given a Screen, these functions tell which screen of the program it holds and whether its fixed
 * parts still stand. The caller passes the kind found by recogniseScreen to frameFault, which
 * walks the table from framePieces and stops at the first mismatch; dumpScreen supplies the
 * picture for the failure message. The tables are written in UTF-8 while the screen is compared in
 * CP437, so expected text is converted before each comparison.
 */
#pragma once
// What every screen of the program keeps whatever the user types: the frame,
// the fixed texts and the rows it leaves clear. A screen is recognised by a
// fixed text of its own; its frame is a list of pieces (row, column, text)
// that must stand on the screen exactly as drawn. Prompt lines, message
// positions, figures and colours are free to change and are not listed.

#include <string>
#include <string_view>
#include <vector>

#include "core/cp437.h"
#include "tui/console/screen.h"

namespace lodewise::testing {

// The last two kinds have no frame pieces, so frameFault returns empty for them. An unknown screen
// therefore has to be caught by its kind, before the frame is checked.
enum class ScreenKind {
  mainMenu,
  analysisForm,
  colourOptions,
  deletionWarning,
  truckList,
  dataFileFull,
  cleared,
  unknown
};

// The switch has no default, so a compiler can warn when a new kind is left without a name.
inline const char* nameOf(ScreenKind kind) {
  switch (kind) {
    case ScreenKind::mainMenu: return "main menu";
    case ScreenKind::analysisForm: return "analysis form";
    case ScreenKind::colourOptions: return "colour options";
    case ScreenKind::deletionWarning: return "deletion warning";
    case ScreenKind::truckList: return "truck list";
    case ScreenKind::dataFileFull: return "data file full notice";
    case ScreenKind::cleared: return "cleared screen";
    case ScreenKind::unknown: break;
  }
  return "unknown screen";
}

// This text both identifies the notice and is its only frame piece, so a notice with damaged text
// becomes unknown and never a broken frame.
inline constexpr std::string_view kDataFileFull = "DATA FILE FULL (press any key to continue)";
// CheckedProgram looks for this text anywhere in each row before it recognises the screen, so the
// report is found at whatever column it stands.
inline constexpr std::string_view kFatalReportEnd = "Hit any key to return to system";

// Rows and columns count from 1, and a column is one character, however many bytes that character
// takes in the UTF-8 text.
struct FixedPiece {
  int row;
  int column;
  std::string text;  // UTF-8
};

namespace frame_detail {

// The piece is a string because a box character takes several bytes in UTF-8; the fill constructor
// of std::string can only repeat a single char, such as a blank.
inline std::string repeat(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

// Meant for rows with a plain ║ at both ends. Rows where a rule meets the border, with ╟ or ╢, are
// left out of the list and added as pieces of their own.
inline void bars(std::vector<FixedPiece>& pieces, std::initializer_list<int> rows, int right) {
  for (int r : rows) {
    pieces.push_back({r, 1, "║"});
    pieces.push_back({r, right, "║"});
  }
}

inline std::vector<FixedPiece> mainMenu() {
  const std::string rule = repeat("═", 43);
  const std::string blank(43, ' ');
  const std::vector<std::string> box = {
      "╔" + rule + "╗",
      "║       ZOL LODEWISE ANALYSIS VER 1.1       ║",
      "╟" + repeat("─", 43) + "╢",
      "║                MAIN MENU                  ║",
      "╠" + rule + "╣",
      "║" + blank + "║",
      "║           1.Add new truck                 ║",
      "║           2.Look up truck                 ║",
      "║           3.Change screen colors          ║",
      "║           4.Delete a truck                ║",
      "║           5.Exit program                  ║",
      "║" + blank + "║",
      "║           SELECT DESIRED NUMBER           ║",
      "║              AND PRESS ENTER              ║",
      "╚" + rule + "╝",
  };
  std::vector<FixedPiece> pieces;
  // Entry i stands on row 6 + i, so the box fills rows 6 to 20 and columns 19 to 63. "MAIN MENU"
  // is entry 3, on row 9 at column 36, exactly where recogniseScreen looks for it; moving the box
  // means changing both places.
  for (std::size_t i = 0; i < box.size(); ++i) pieces.push_back({6 + static_cast<int>(i), 19, box[i]});
  return pieces;
}

inline std::vector<FixedPiece> analysisForm() {
  std::vector<FixedPiece> p;
  p.push_back({1, 1, "╔" + repeat("═", 78) + "╗"});
  // Rows 4, 11, 19 and 22 are missing here because a joint or corner replaces ║ on at least one
  // side.
  bars(p, {2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 20, 21}, 80);
  p.push_back({4, 1, "╟"});
  p.push_back({4, 80, "╢"});
  p.push_back({11, 1, "║"});
  // The inner frame and every label.
  const char* const leftLabels[] = {"Miles per week:", "Fuel: Price per gallon:", nullptr, nullptr,
                                    "Maint. expense (per mile):", "Tire expense (per mile):"};
  // The label for row r is at index r - 5. Rows 7 and 8 are null because their labels are indented
  // to column 9 and added below.
  for (int r = 5; r <= 10; ++r) {
    p.push_back({r, 47, "│"});
    if (leftLabels[r - 5] != nullptr) p.push_back({r, 3, leftLabels[r - 5]});
  }
  p.push_back({7, 9, "Fuel mileage:"});
  p.push_back({8, 9, "Add'l fuel tax:"});
  p.push_back({5, 54, "Tractor Payment:"});
  p.push_back({6, 54, "Tractor ins.:"});
  p.push_back({7, 54, "Base plate:"});
  p.push_back({8, 54, "Hi-way use:"});
  p.push_back({9, 54, "Misc. other:"});
  p.push_back({10, 49, "Total Fixed Expense:"});
  p.push_back({11, 3, "Workers comp. (per mile):"});
  // The pieces must meet at column 53: the ┬ here, the ┘ of row 12, the ┐ of row 16 and the ┴ of
  // row 19 all fall there. This one starts at 47, so ┬ is at 47 + 6 = 53 and the closing ╢ at 80.
  p.push_back({11, 47, "└" + repeat("─", 5) + "┬" + repeat("─", 26) + "╢"});
  p.push_back({12, 3, "Meal expense:"});
  p.push_back({12, 31, "┌" + repeat("─", 21) + "┘Stop Charge:"});
  p.push_back({13, 3, "Co-Driver expense:"});
  p.push_back({13, 31, "│Loaded pay:"});
  p.push_back({13, 54, "Loaded miles:"});
  p.push_back({14, 3, "Helper expense:"});
  p.push_back({14, 31, "│Empty pay:"});
  p.push_back({14, 54, "Empty miles:"});
  p.push_back({15, 3, "Lodging expense:"});
  p.push_back({15, 31, "│Handling:"});
  p.push_back({15, 54, "Fuel Surcharge:"});
  p.push_back({16, 3, "Misc. expense:"});
  p.push_back({16, 31, "└" + repeat("─", 21) + "┐Freight handled:"});
  p.push_back({17, 3, "Total Variable Expenses:"});
  p.push_back({17, 53, "│Accesorials:"});
  p.push_back({18, 53, "│Total income:"});
  p.push_back({19, 1, "╟" + repeat("─", 51) + "┴" + repeat("─", 26) + "╢"});
  p.push_back({20, 3, "Average cost per mile:"});
  p.push_back({20, 40, "Average cost per month:"});
  p.push_back({21, 3, "Total revenue:"});
  p.push_back({21, 40, "Net Pre-Tax Earnings:"});
  // The corner and rule end with ╡ at column 22. Columns 23 to 79 are not listed, so text there
  // may change without counting as a broken frame.
  p.push_back({22, 1, "╚" + repeat("═", 20) + "╡"});
  p.push_back({22, 80, "╝"});
  p.push_back({23, 1, " F7 to print  F8 save and add another   F9 exit and no save   F10 exit and save "});
  // The two rows below the key line must be wholly blank, so a single stray character there is a
  // fault.
  p.push_back({24, 1, std::string(80, ' ')});
  p.push_back({25, 1, std::string(80, ' ')});
  return p;
}

inline std::vector<FixedPiece> colourOptions() {
  std::vector<FixedPiece> p;
  p.push_back({1, 1, "╔" + repeat("═", 77) + "╗"});
  // This frame is 79 columns wide, ╔ and ╗ around 77 rules, so its right border is at 79 and not
  // 80.
  bars(p, {2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20}, 79);
  p.push_back({3, 1, "║                           Color Options Screen                              ║"});
  p.push_back({4, 1, "╟" + repeat("─", 77) + "╢"});
  // The highlighted code of Light blue is a capital B, written over the b.
  p.push_back({17, 1, "║        Black Blue Green Cyan Red Magenta Brown White Grey Light Blue        ║"});
  p.push_back({19, 1, "║     Light green Light cyan Light red Light magenta Yellow Bright white      ║"});
  p.push_back({21, 1, "╚" + repeat("═", 77) + "╝"});
  p.push_back({22, 1, "                 F9 to exit with no save   F10 to exit and save                "});
  const char* const options[] = {"1.Change foreground",           "2.Change background",
                                 "3.Selection bar foreground",    "4.Selection bar background",
                                 "5.Option bar foreground",       "6.Option bar background",
                                 "7.Letter highlight foreground", "8.Letter highlight background",
                                 "9.Answer field foreground",     "0.Answer field background"};
  // Option i stands on row 5 + i, which puts the one labelled 0 last, on row 14.
  for (int i = 0; i < 10; ++i) p.push_back({5 + i, 25, options[i]});
  return p;
}

inline std::vector<FixedPiece> deletionWarning() {
  std::vector<FixedPiece> p;
  p.push_back({1, 1, "╔" + repeat("═", 78) + "╗"});
  bars(p, {2, 3, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21}, 80);
  p.push_back({4, 1, "╟"});
  p.push_back({4, 80, "╢"});
  // The whole row is one piece, blanks included: 1 + 24 + 28 + 26 + 1 = 80 columns. The warning
  // itself starts at column 26, as recogniseScreen expects.
  p.push_back({5, 1, "║" + std::string(24, ' ') + "THIS IS A PERMANENT DELETION" + std::string(26, ' ') + "║"});
  p.push_back({19, 1, "╟" + repeat("─", 78) + "╢"});
  p.push_back({22, 1, "╚" + repeat("═", 20) + "╡"});
  p.push_back({22, 80, "╝"});
  return p;
}

inline std::vector<FixedPiece> truckList() {
  std::vector<FixedPiece> p;
  p.push_back({1, 1, "╔" + repeat("═", 30) + "╡ STORED TRUCKS ╞" + repeat("═", 31) + "╗"});
  p.push_back({2, 1, "║ Truck                Total         Total   Net pre-tax       Cost Break-even ║"});
  p.push_back({3, 1, "║ number             revenue      expenses      earnings   per mile    pay per ║"});
  p.push_back({4, 1, "║" + std::string(66, ' ') + "loaded mile ║"});
  for (int r : {5, 21}) p.push_back({r, 1, "╟" + repeat("─", 78) + "╢"});
  // Rows 6 to 20 lie between the two rules. Only their borders are fixed, since the entries shown
  // there depend on the stored trucks.
  bars(p, {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22}, 80);
  p.push_back({23, 1, "╚══╡"});
  p.push_back({23, 80, "╝"});
  p.push_back({24, 1, " Enter take truck   F10 or Esc back   Up Down PgUp PgDn Home End   Type to find "});
  return p;
}

// The length is taken after conversion, when one byte is one column. "╡ STORED TRUCKS ╞" is 21
// bytes in UTF-8 but 17 on the screen; using the UTF-8 length would read four columns too many.
inline bool shows(const Screen& screen, int row, int column, std::string_view utf8) {
  const std::string bytes = cp437::fromUtf8(utf8);
  return screen.text(row, column, static_cast<int>(bytes.size())) == bytes;
}

}  // namespace frame_detail

// The pieces that make up the frame of a screen of that kind.
inline const std::vector<FixedPiece>& framePieces(ScreenKind kind) {
  // The tables are built once, on the first call for any kind, and live until the program ends, so
  // the returned reference stays valid.
  static const std::vector<FixedPiece> menu = frame_detail::mainMenu();
  static const std::vector<FixedPiece> form = frame_detail::analysisForm();
  static const std::vector<FixedPiece> colours = frame_detail::colourOptions();
  static const std::vector<FixedPiece> warning = frame_detail::deletionWarning();
  static const std::vector<FixedPiece> list = frame_detail::truckList();
  static const std::vector<FixedPiece> full = {{12, 19, std::string{kDataFileFull}}};
  static const std::vector<FixedPiece> none;
  switch (kind) {
    case ScreenKind::mainMenu: return menu;
    case ScreenKind::analysisForm: return form;
    case ScreenKind::colourOptions: return colours;
    case ScreenKind::deletionWarning: return warning;
    case ScreenKind::truckList: return list;
    case ScreenKind::dataFileFull: return full;
    case ScreenKind::cleared:
    case ScreenKind::unknown: break;
  }
  return none;
}

// Only characters are looked at: a screen of blanks counts as cleared whatever its colours are.
inline bool isCleared(const Screen& screen) {
  for (int r = 1; r <= Screen::kRows; ++r)
    if (screen.rowText(r).find_first_not_of(' ') != std::string::npos) return false;
  return true;
}

// Recognised by texts that no other screen has; a screen whose own text is
// damaged counts as unknown, which the caller reports as well.
inline ScreenKind recogniseScreen(const Screen& screen) {
  using frame_detail::shows;
  // The menu needs both of its texts, but the form needs only one of two. A form with one of them
  // damaged is thus still recognised, and frameFault can name the exact piece that broke.
  if (shows(screen, 7, 27, "ZOL LODEWISE ANALYSIS VER 1.1") && shows(screen, 9, 36, "MAIN MENU"))
    return ScreenKind::mainMenu;
  if (shows(screen, 23, 2, "F7 to print  F8 save and add another") || shows(screen, 5, 3, "Miles per week:"))
    return ScreenKind::analysisForm;
  if (shows(screen, 3, 29, "Color Options Screen")) return ScreenKind::colourOptions;
  if (shows(screen, 5, 26, "THIS IS A PERMANENT DELETION")) return ScreenKind::deletionWarning;
  if (shows(screen, 1, 32, "╡ STORED TRUCKS ╞")) return ScreenKind::truckList;
  if (shows(screen, 12, 19, kDataFileFull)) return ScreenKind::dataFileFull;
  if (isCleared(screen)) return ScreenKind::cleared;
  return ScreenKind::unknown;
}

// Empty when every piece of the frame stands; otherwise says which does not.
inline std::string frameFault(const Screen& screen, ScreenKind kind) {
  for (const FixedPiece& piece : framePieces(kind)) {
    const std::string want = cp437::fromUtf8(piece.text);
    // Reads as many columns as the converted piece has bytes. On a mismatch the bytes found are
    // turned back into UTF-8 so the message stays readable.
    const std::string have = screen.text(piece.row, piece.column, static_cast<int>(want.size()));
    if (have != want)
      return std::string(nameOf(kind)) + " row " + std::to_string(piece.row) + " column " +
             std::to_string(piece.column) + ": want \"" + piece.text + "\", have \"" + cp437::toUtf8(have) +
             "\"";
  }
  return {};
}

// The whole screen as text, one numbered row a line, for failure messages.
inline std::string dumpScreen(const Screen& screen) {
  std::string out;
  for (int r = 1; r <= Screen::kRows; ++r) {
    const std::string number = std::to_string(r);
    // Numbers are padded to three places, 7 becoming "  7", to keep the rows aligned. The
    // subtraction is unsigned and would wrap for a number of four digits.
    out += std::string(3 - number.size(), ' ') + number + "|" + cp437::toUtf8(screen.rowText(r)) + "|\n";
  }
  return out;
}

}  // namespace lodewise::testing
