#include "CONFIG/colour_options.h"

#include <algorithm>
#include <array>

#include "TEXTEDIT/answer_editor.h"
#include "console/error.h"
#include "console/keys.h"
#include "console/number_text.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "CONFIG";

constexpr RefusedColourMessage kRefusedForeground{"You entered a non valid code", 2, 26, 30};
constexpr RefusedColourMessage kRefusedBackground{
    "You entered a non valid code background can only be a,u,n,y,r,m,w,t.", 2, 6, 68};

constexpr std::array<ColourOption, 10> kOptions{{
    {'1', 5, "1.Change foreground", &ColourScheme::foreground, 15, &kRefusedForeground},
    {'2', 6, "2.Change background", &ColourScheme::background, 7, &kRefusedBackground},
    {'3', 7, "3.Selection bar foreground", &ColourScheme::selectionBarForeground, 15, &kRefusedForeground},
    {'4', 8, "4.Selection bar background", &ColourScheme::selectionBarBackground, 7, &kRefusedBackground},
    {'5', 9, "5.Option bar foreground", &ColourScheme::optionBarForeground, 15, &kRefusedForeground},
    {'6', 10, "6.Option bar background", &ColourScheme::optionBarBackground, 7, &kRefusedBackground},
    {'7', 11, "7.Letter highlight foreground", &ColourScheme::letterHighlightForeground, 15,
     &kRefusedForeground},
    {'8', 12, "8.Letter highlight background", &ColourScheme::letterHighlightBackground, 7,
     &kRefusedBackground},
    {'9', 13, "9.Answer field foreground", &ColourScheme::answerFieldForeground, 15, &kRefusedForeground},
    {'0', 14, "0.Answer field background", &ColourScheme::answerFieldBackground, 7, &kRefusedBackground},
}};

struct ColourCode {
  std::string_view code;  // upper case, as typed answers are compared
  int number;
  std::string_view name;
  // The code's letters as they are highlighted over the name, and where.
  std::string_view highlight;
  int row;
  int column;
};

// The sixteen codes in the order they are compared. "Light blue" has its B
// highlighted in capitals although the name is written with a small one.
constexpr std::array<ColourCode, 16> kCodes{{
    {"A", 0, "Black", "a", 17, 12},
    {"U", 1, "Blue", "u", 17, 18},
    {"N", 2, "Green", "n", 17, 25},
    {"Y", 3, "Cyan", "y", 17, 28},
    {"R", 4, "Red", "R", 17, 32},
    {"M", 5, "Magenta", "M", 17, 36},
    {"W", 6, "Brown", "w", 17, 47},
    {"T", 7, "White", "t", 17, 53},
    {"G", 8, "Grey", "G", 17, 56},
    {"B", 9, "Light blue", "B", 17, 67},
    {"IG", 10, "Light green", "ig", 19, 8},
    {"HT", 11, "Light cyan", "ht", 19, 22},
    {"ED", 12, "Light red", "ed", 19, 37},
    {"TA", 13, "Light magenta", "ta", 19, 51},
    {"LL", 14, "Yellow", "ll", 19, 56},
    {"TE", 15, "Bright white", "te", 19, 71},
}};

constexpr int kOptionColumn = 25;
constexpr int kFrameRows = 21;
constexpr int kInnerWidth = 77;  // a frame line is 79 characters
constexpr int kKeyLineRow = 22;
constexpr std::string_view kTitleLine =
    "║                           Color Options Screen                              ║";
constexpr std::string_view kNamesLine =
    "║        Black Blue Green Cyan Red Magenta Brown White Grey Light blue        ║";
constexpr std::string_view kLightNamesLine =
    "║     Light green Light cyan Light red Light magenta Yellow Bright white      ║";
constexpr std::string_view kKeyLine =
    "                 F9 to exit with no save   F10 to exit and save                ";

constexpr int kPromptRow = 2;
constexpr int kPromptColumn = 7;
constexpr int kPromptBlanks = 72;  // the prompt and the answer field
constexpr std::string_view kColourPrompt = "Enter the highlighted letter of the color you prefer:";

// count.dat says how many colour prompts the visit has opened, from 1; the
// Enter that finds it at this value no longer opens one.
constexpr int kChangeLimit = 11;
constexpr int kLimitColumn = 2;
constexpr std::string_view kLimitMessage =
    "You have made 11 color changes you will now exit to main menu Press F9 or F10";
constexpr int kLimitToneHertz = 100;
constexpr int kLimitToneTicks = 18;

// Messages about files that could not be written: inside the frame on row 2.
constexpr int kProblemColumn = 3;
constexpr int kProblemWidth = 76;

// The keys that leave the screen; Escape 9 and Escape 0 are these keys here,
// while Escape and another digit selects that option.
const ActionKeys kLeavingKeys{keys::f9, keys::f10};

std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

std::string frameLine(int row) {
  switch (row) {
    case 1: return "╔" + repeated("═", kInnerWidth) + "╗";
    case 3: return std::string{kTitleLine};
    case 4: return "╟" + repeated("─", kInnerWidth) + "╢";
    case 17: return std::string{kNamesLine};
    case 19: return std::string{kLightNamesLine};
    case 21: return "╚" + repeated("═", kInnerWidth) + "╝";
    default: return "║" + std::string(kInnerWidth, ' ') + "║";
  }
}

// While a message waits for a key the cursor is hidden: it would stand
// after the message as if an answer were asked for.
void hideCursorAt(Session& session, int row, int column) { session.console.moveCursor(row, column, 0); }

void showOption(Session& session, const ColourOption& option) {
  session.writeAt(option.row, kOptionColumn, option.text);
}

// The ten option texts in screen order, the selected one in the
// selection-bar colours. The normal colours are left in effect whichever
// option is selected, so that what is written next without setting colours
// (the limit message) is in them, also when option 0, drawn last, is the
// selected one.
void showOptionTexts(Session& session, std::size_t selected) {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (i == selected) {
      session.useSelectionBarColours();
    } else {
      session.useNormalColours();
    }
    showOption(session, kOptions[i]);
  }
  session.useNormalColours();
}

// The whole screen in the colours stored in config.dat, option 1 selected.
void drawColourScreen(Session& session) {
  session.readColourScheme();
  session.console.setColours(0, 0);
  session.console.clearTextWindow();
  session.useNormalColours();
  for (int row = 1; row <= kFrameRows; ++row) session.writeAt(row, 1, frameLine(row), true);
  session.useOptionBarColours();
  session.writeAt(kKeyLineRow, 1, kKeyLine);
  showOptionTexts(session, 0);
  session.useLetterHighlightColours();
  for (const ColourCode& colour : kCodes) session.writeAt(colour.row, colour.column, colour.highlight);
  // The selection bar is put on option 1 last, so what follows starts in its colours.
  session.useSelectionBarColours();
  showOption(session, kOptions[0]);
}

// A file that could not be written, named with the error, on row 2 until a key.
void showFileProblem(Session& session, std::string_view what, const ProgramError& error) {
  std::string text = std::string{what} + ": " + std::string{errorText(error.number())} + ". Press any key";
  if (text.size() > static_cast<std::size_t>(kProblemWidth)) text.resize(kProblemWidth);
  session.console.beep();
  session.useOptionBarColours();
  session.writeAt(kPromptRow, kProblemColumn, text);
  hideCursorAt(session, kPromptRow, kProblemColumn);
  session.console.nextKey();
  session.useNormalColours();
  session.blanksAt(kPromptRow, 2, kInnerWidth);
}

void writeChangeCount(FileSystem& files, int count) {
  writeWholeFile(files, kChangeCountFileName, formatFileNumber(static_cast<float>(count)) + "\r\n");
}

// The count in count.dat, or nothing when it cannot be read.
std::optional<int> readChangeCount(FileSystem& files) {
  try {
    FileNumberReader reader(readWholeFile(files, kChangeCountFileName));
    return static_cast<int>(std::clamp(roundToWhole(reader.readFileNumber()), -32768.0, 32767.0));
  } catch (const ProgramError&) {
    return std::nullopt;
  }
}

int currentChangeCount(Session& session, const ColourVisit& visit) {
  if (visit.countFileCurrent) {
    if (const auto count = readChangeCount(session.files)) return *count;
  }
  return visit.changeCount;
}

void storeChangeCount(Session& session, ColourVisit& visit, int count) {
  visit.changeCount = count;
  if (!visit.countFileCurrent) return;
  try {
    writeChangeCount(session.files, count);
  } catch (const ProgramError& error) {
    visit.countFileCurrent = false;
    showFileProblem(session, "count.dat could not be written", error);
  }
}

// The backup, and a count.dat that says 1: the main menu wrote it, but if
// that failed a stale one from an earlier visit could be there.
void beginVisit(Session& session, ColourVisit& visit) {
  try {
    visit.startBytes = readWholeFile(session.files, kColourFileName);
    writeWholeFile(session.files, kColourBackupFileName, *visit.startBytes);
    visit.backupMade = true;
  } catch (const ProgramError& error) {
    showFileProblem(session, "CONFIG.BAK could not be made", error);
  }
  if (readChangeCount(session.files) != 1) storeChangeCount(session, visit, 1);
}

void refuseColour(Session& session, const RefusedColourMessage& message) {
  session.useNormalColours();
  session.writeAt(message.row, message.column, message.text);
  hideCursorAt(session, message.row, message.column);
  session.console.nextKey();
  session.blanksAt(message.row, message.column, message.blanks);
}

enum class EnterOutcome { changed, unchanged, limitReached };

EnterOutcome changeColour(Session& session, ColourVisit& visit, const ColourOption& option) {
  const int count = currentChangeCount(session, visit);
  if (count >= kChangeLimit) {
    // In whatever colours the screen was last drawn with.
    session.writeAt(kPromptRow, kLimitColumn, kLimitMessage);
    hideCursorAt(session, kPromptRow, kLimitColumn);
    session.console.playTone(kLimitToneHertz, kLimitToneTicks);
    return EnterOutcome::limitReached;
  }
  storeChangeCount(session, visit, count + 1);

  const int number = colourCodeToNumber(askColourLetter(session));
  if (number > option.limit) {
    refuseColour(session, *option.refused);
    return EnterOutcome::unchanged;
  }
  ColourScheme changed = session.scheme;
  changed.*option.entry = static_cast<std::int16_t>(number);
  try {
    session.colourFile.writeColourScheme(changed);
  } catch (const ProgramError& error) {
    // The write leaves config.dat as it was; the screen stays as it is.
    showFileProblem(session, "The color could not be saved", error);
    session.readColourScheme();
    return EnterOutcome::unchanged;
  }
  drawColourScreen(session);
  return EnterOutcome::changed;
}

void removeIfThere(FileSystem& files, std::string_view name) {
  // A work file that cannot be removed is harmless: the next visit overwrites it.
  bestEffort([&] {
    if (files.exists(name)) files.remove(name);
  });
}

void removeWorkFiles(FileSystem& files) {
  removeIfThere(files, kColourBackupFileName);
  removeIfThere(files, kChangeCountFileName);
}

// config.dat with exactly these bytes, written over the file itself: this
// needs no new file in the folder, so it works on a full disk and in a
// write-protected folder where the copy cannot.
void overwriteInPlace(FileSystem& files, std::string_view name, std::string_view bytes) {
  const auto file = files.open(name, OpenMode::readWriteCreate);
  if (!bytes.empty()) writeAllOrNothing(*file, 0, bytes);
  if (file->size() > bytes.size()) {
    file->truncate(bytes.size());
    file->sync();
  }
}

void putBackStartColours(FileSystem& files, const ColourVisit& visit) {
  if (visit.backupMade) {
    try {
      copyFile(files, kColourBackupFileName, kColourFileName);
      return;
    } catch (const ProgramError&) {
      // The bytes the backup was made from are still here.
    }
  }
  if (!visit.startBytes) raiseError(err::fileNotFound);
  overwriteInPlace(files, kColourFileName, *visit.startBytes);
}

// F9. False when config.dat could not be put back: the screen stays, and
// config.dat keeps the colours chosen so far.
bool leaveRestoring(Session& session, const ColourVisit& visit) {
  session.colourFile.close();
  std::optional<ProgramError> failure;
  try {
    putBackStartColours(session.files, visit);
  } catch (const ProgramError& error) {
    failure = error;
  }
  if (!failure) removeWorkFiles(session.files);
  session.colourFile.reopen();
  session.readColourScheme();
  if (failure) {
    showFileProblem(session, "config.dat could not be put back", *failure);
    return false;
  }
  return true;
}

// F10. The file is opened afresh before the write, so that the scheme lands
// in the config.dat that is there now, even one removed while the screen was
// open; when it cannot be opened, the open one is kept. Every accepted
// change is already stored, so a write that fails here loses nothing: it is
// reported and the screen is left all the same.
void leaveKeeping(Session& session) {
  const ColourScheme scheme = session.scheme;
  session.colourFile.reopen();
  try {
    session.colourFile.writeColourScheme(scheme);
  } catch (const ProgramError& error) {
    showFileProblem(session, "config.dat could not be saved", error);
  }
  session.readColourScheme();
  removeWorkFiles(session.files);
}

std::optional<std::size_t> optionOfKey(char key) {
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (kOptions[i].key == key) return i;
  return std::nullopt;
}

}  // namespace

std::span<const ColourOption> colourOptions() { return kOptions; }

void resetColourChangeCount(Session& session) {
  inModule(kModule, [&] {
    try {
      writeChangeCount(session.files, 1);
    } catch (const ProgramError&) {
      // The screen finds count.dat not saying 1 when it opens, tries again
      // and reports the error there.
    }
  });
}

void showColourOptions(Session& session) {
  inModule(kModule, [&] {
    // The file held open since start-up has been removed under the program:
    // open config.dat again, so that changes go to a file that is there.
    if (!session.files.exists(kColourFileName)) session.colourFile.reopen();
    drawColourScreen(session);
    ColourVisit visit;
    beginVisit(session, visit);
    runColourOptions(session, visit);
  });
}

void runColourOptions(Session& session, ColourVisit& visit) {
  std::size_t selected = 0;
  bool limitReached = false;
  for (;;) {
    const std::string key =
        limitReached ? session.console.nextKey(kLeavingKeys) : session.console.pollKey(kLeavingKeys);
    if (key == keys::f10) {
      leaveKeeping(session);
      return;
    }
    if (key == keys::f9) {
      if (leaveRestoring(session, visit)) return;
      if (limitReached) {
        session.writeAt(kPromptRow, kLimitColumn, kLimitMessage);
      } else {
        showOptionTexts(session, selected);
      }
      continue;
    }
    if (limitReached) continue;

    std::optional<std::size_t> chosen;
    if (key.size() == 1) chosen = optionOfKey(key[0]);
    if (key == keys::down) chosen = (selected + 1) % kOptions.size();
    if (key == keys::up) chosen = (selected + kOptions.size() - 1) % kOptions.size();
    if (key == keys::enter) {
      switch (changeColour(session, visit, kOptions[selected])) {
        case EnterOutcome::changed: selected = 0; break;
        case EnterOutcome::unchanged: showOptionTexts(session, selected); break;
        case EnterOutcome::limitReached: limitReached = true; break;
      }
    }
    if (chosen) {
      selected = *chosen;
      showOptionTexts(session, selected);
    }
  }
}

std::string askColourLetter(Session& session) {
  session.readColourScheme();
  session.useOptionBarColours();
  session.writeAt(kPromptRow, kPromptColumn, kColourPrompt);
  const std::string answer = editAnswer(session);
  session.useNormalColours();
  session.blanksAt(kPromptRow, kPromptColumn, kPromptBlanks);
  return answer.substr(0, 2);
}

int colourCodeToNumber(std::string_view code) {
  std::string upper{code.substr(0, 2)};
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const ColourCode& colour : kCodes)
    if (colour.code == upper) return colour.number;
  return kUnknownColour;
}

}  // namespace lodewise
