#include "tui/screens/colour_options.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "tui/answer/answer_editor.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "core/number_text.h"
#include "tui/screens/framed_screen.h"
#include "store/file_trust.h"
#include "tui/console/wrapped_text.h"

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
constexpr int kInnerWidth = 77;  // inside the frame
constexpr int kKeyLineRow = 22;
constexpr int kFrameRows = 21;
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

// The frame of rows 1 to 21, 79 characters wide: the title, the rule under
// it and the names of the colours whose letters are highlighted. Made once.
std::span<const std::string_view> colourFrame() {
  static const std::array<std::string, kFrameRows> text = [] {
    std::array<std::string, kFrameRows> lines;
    for (int row = 1; row <= kFrameRows; ++row) lines[static_cast<std::size_t>(row - 1)] = frameLine(row);
    return lines;
  }();
  static const std::array<std::string_view, kFrameRows> lines = [] {
    std::array<std::string_view, kFrameRows> views;
    std::copy(text.begin(), text.end(), views.begin());
    return views;
  }();
  return lines;
}

// While a message waits for a key the cursor is hidden: it would stand
// after the message as if an answer were asked for.
void hideCursorAt(ScreenContext& context, int row, int column) { context.console.moveCursor(row, column, 0); }

void showOption(ScreenContext& context, const ColourOption& option) {
  context.writeAt(option.row, kOptionColumn, option.text);
}

// The ten option texts in screen order, the selected one in the
// selection-bar colours. The normal colours are left in effect whichever
// option is selected, so that what is written next without setting colours
// (the limit message) is in them, also when option 0, drawn last, is the
// selected one.
void showOptionTexts(ScreenContext& context, std::size_t selected) {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (i == selected) {
      context.useSelectionBarColours();
    } else {
      context.useNormalColours();
    }
    showOption(context, kOptions[i]);
  }
  context.useNormalColours();
}

// The whole screen in the colours stored in config.dat, option 1 selected.
void drawColourScreen(ScreenContext& context) {
  context.readColourScheme();
  clearToBlack(context);
  drawFrame(context, {colourFrame()});
  context.useOptionBarColours();
  context.writeAt(kKeyLineRow, 1, kKeyLine);
  showOptionTexts(context, 0);
  context.useLetterHighlightColours();
  for (const ColourCode& colour : kCodes) context.writeAt(colour.row, colour.column, colour.highlight);
  // The selection bar is put on option 1 last, so what follows starts in its colours.
  context.useSelectionBarColours();
  showOption(context, kOptions[0]);
}

// A file that could not be written, named with the error, on row 2 until a key.
// One piece of a message about a file on row 2, until a key.
void showProblemPiece(ScreenContext& context, const std::string& text) {
  context.console.beep();
  context.useOptionBarColours();
  context.writeAt(kPromptRow, kProblemColumn, text);
  hideCursorAt(context, kPromptRow, kProblemColumn);
  context.console.nextKey();
  context.useNormalColours();
  context.blanksAt(kPromptRow, 2, kInnerWidth);
}

void showFileProblem(ScreenContext& context, std::string_view what, const ProgramError& error) {
  // The file is named once: by `what` when it names it, by the error otherwise.
  const bool named = !error.subject().empty() && what.starts_with(error.subject());
  std::string text = std::string{what} + ": " + (named ? error.reason() : error.message());
  constexpr std::string_view kPressAnyKey = ". Press any key";
  constexpr auto kRoom = static_cast<std::size_t>(kProblemWidth);
  if (text.size() <= kRoom) {
    // The words for the key give way to the cause when both do not fit.
    if (text.size() + kPressAnyKey.size() <= kRoom) text += kPressAnyKey;
    showProblemPiece(context, text);
    return;
  }
  // Longer than the row: a piece at a time, so that what to do is not cut off.
  for (const std::string& piece : wrapText(text, kRoom - kPressAnyKey.size()))
    showProblemPiece(context, piece + std::string{kPressAnyKey});
}

// The work files act on config.dat: they are judged against it.
DataFileFacts colourFileFacts(ScreenContext& context) { return context.colourFile.dataFile().facts(); }

// A file of another user's under the name refuses the write; a disk that
// does not confirm the new name loses nothing that matters here: the count
// is kept in memory too.
void writeChangeCount(ScreenContext& context, int count) {
  aboutFile(kChangeCountFileName, [&] {
    const DataFileFacts facts = colourFileFacts(context);
    requireNameFree(context.files, kChangeCountFileName, facts);
    writeWholeFile(context.files, kChangeCountFileName, formatFileNumber(static_cast<float>(count)) + "\r\n",
                   facts.status);
  });
}

// The count in count.dat, or nothing when it cannot be read or may not be
// believed. Only its first number is read, however long the file is.
std::optional<int> readChangeCount(ScreenContext& context) {
  try {
    if (!examineFoundFile(context.files, kChangeCountFileName, colourFileFacts(context)).usable()) return std::nullopt;
    FileNumberReader reader(piecesOf(context.files.open(kChangeCountFileName, OpenMode::readOnly)));
    return static_cast<int>(std::clamp(roundToWhole(reader.readFileNumber()), -32768.0, 32767.0));
  } catch (const ProgramError&) {
    return std::nullopt;
  }
}

int currentChangeCount(ScreenContext& context, const ColourVisit& visit) {
  if (visit.countFileCurrent) {
    if (const auto count = readChangeCount(context)) return *count;
  }
  return visit.changeCount;
}

void storeChangeCount(ScreenContext& context, ColourVisit& visit, int count) {
  visit.changeCount = count;
  if (!visit.countFileCurrent) return;
  try {
    writeChangeCount(context, count);
  } catch (const ProgramError& error) {
    visit.countFileCurrent = false;
    showFileProblem(context, "count.dat could not be written", error);
  }
}

// The backup, and a count.dat that says 1: the main menu wrote it, but if
// that failed a stale one from an earlier visit could be there.
void beginVisit(ScreenContext& context, ColourVisit& visit) {
  DataFile& config = context.colourFile.dataFile();
  try {
    visit.startRecord = config.readAt(0, ColourScheme::kSize);
    visit.startSize = config.size();
  } catch (const ProgramError&) {
    visit.startRecord.reset();
  }
  // The backup holds the record, all that a visit can change: a damaged
  // config.dat of any length is backed up and put back in no more time,
  // and what stands after its record is never read or copied.
  try {
    aboutFile(kColourBackupFileName, [&] {
      const DataFileFacts facts = colourFileFacts(context);
      requireNameFree(context.files, kColourBackupFileName, facts);
      writeWholeFile(context.files, kColourBackupFileName, config.readAt(0, ColourScheme::kSize), facts.status);
    });
    visit.backupMade = true;
  } catch (const ProgramError& error) {
    showFileProblem(context, "CONFIG.BAK could not be made", error);
  }
  if (readChangeCount(context) != 1) storeChangeCount(context, visit, 1);
}

void refuseColour(ScreenContext& context, const RefusedColourMessage& message) {
  context.useNormalColours();
  context.writeAt(message.row, message.column, message.text);
  hideCursorAt(context, message.row, message.column);
  context.console.nextKey();
  context.blanksAt(message.row, message.column, message.blanks);
}

enum class EnterOutcome { changed, unchanged, limitReached };

EnterOutcome changeColour(ScreenContext& context, ColourVisit& visit, const ColourOption& option) {
  const int count = currentChangeCount(context, visit);
  if (count >= kChangeLimit) {
    // In whatever colours the screen was last drawn with.
    context.writeAt(kPromptRow, kLimitColumn, kLimitMessage);
    hideCursorAt(context, kPromptRow, kLimitColumn);
    context.console.playTone(kLimitToneHertz, kLimitToneTicks);
    return EnterOutcome::limitReached;
  }
  storeChangeCount(context, visit, count + 1);

  const int number = colourCodeToNumber(askColourLetter(context));
  if (number > option.limit) {
    refuseColour(context, *option.refused);
    return EnterOutcome::unchanged;
  }
  ColourScheme changed = context.scheme;
  changed.*option.entry = static_cast<std::int16_t>(number);
  try {
    context.colourFile.writeColourScheme(changed);
  } catch (const ProgramError& error) {
    // The write leaves config.dat as it was; the screen stays as it is.
    showFileProblem(context, "The color could not be saved", error);
    context.readColourScheme();
    return EnterOutcome::unchanged;
  }
  drawColourScreen(context);
  return EnterOutcome::changed;
}

// A work file that cannot be removed is harmless: the next start removes
// it. One of another user's is not the program's to remove: it is left, and
// given back for the start to tell of.
std::vector<ProgramError> removeWorkFiles(ScreenContext& context,
                                         const std::vector<std::string>* listedHere = nullptr) {
  std::vector<ProgramError> refused;
  const DataFileFacts facts = colourFileFacts(context);
  for (const std::string_view name : {kColourBackupFileName, kChangeCountFileName}) {
    if (listedHere != nullptr && std::find(listedHere->begin(), listedHere->end(), name) == listedHere->end())
      continue;
    const FoundFile found = examineFoundFile(context.files, name, facts);
    if (found.refused()) {
      refused.push_back(*found.refusal);
    } else {
      removeIfThere(context.files, name);
    }
  }
  // A whole-file write cut short leaves its own work file.
  removeWorkFilesOf(context.files, {std::string{kColourBackupFileName}, std::string{kChangeCountFileName}},
                    listedHere);
  return refused;
}

// Makes config.dat begin with `record` and be `size` bytes long, writing
// only the bytes that differ, in place under its journal: nothing is
// written when nothing was changed, so it also works where nothing may be
// written. Only the record is read, however long the file is.
void restoreRecord(DataFile& config, const std::string& record, std::uint64_t size) {
  const std::string have = config.readAt(0, record.size());
  std::optional<std::size_t> first;
  std::size_t last = 0;
  for (std::size_t i = 0; i < record.size(); ++i) {
    if (i < have.size() && have[i] == record[i]) continue;
    if (!first) first = i;
    last = i + 1;
  }
  if (!first && config.size() == size) return;
  FileChange change;
  change.offset = first ? *first : std::min<std::uint64_t>(size, record.size());
  change.length = first ? last - *first : 0;
  change.newBytes = [&](std::uint64_t at, std::size_t count) {
    return record.substr(static_cast<std::size_t>(change.offset + at), count);
  };
  change.newSize = size;
  config.change(change);
}

// CONFIG.BAK's record when it is the backup this visit made: the program's
// own, no longer than a record.
std::optional<std::string> backupRecord(ScreenContext& context) {
  const FoundFile found = examineFoundFile(context.files, kColourBackupFileName, colourFileFacts(context));
  if (!found.usable() || found.status->size > ColourScheme::kSize) return std::nullopt;
  const auto backup = context.files.open(kColourBackupFileName, OpenMode::readOnly);
  return backup->readAt(0, ColourScheme::kSize);
}

void putBackStartColours(ScreenContext& context, const ColourVisit& visit) {
  DataFile& config = context.colourFile.dataFile();
  std::optional<std::string> record;
  if (visit.backupMade) {
    try {
      record = backupRecord(context);
    } catch (const ProgramError&) {
      // What the visit began with is still known.
    }
  }
  if (!record) record = visit.startRecord;
  if (!record) raiseFileProblem(err::fileNotFound, kColourBackupFileName, "not made");
  // Only the record is ever changed, and the length when the file was
  // shorter than a record; what stands after the record is the file's own.
  const std::uint64_t size = record->size() < ColourScheme::kSize ? record->size() : config.size();
  restoreRecord(config, *record, size);
}

// F9: config.dat as the visit found it. The screen is left whatever
// happens; a restore that fails is told on the way out, and config.dat then
// keeps the colours chosen so far.
void leaveRestoring(ScreenContext& context, const ColourVisit& visit) {
  try {
    putBackStartColours(context, visit);
  } catch (const ProgramError& error) {
    showFileProblem(context, "config.dat could not be put back", error);
  }
  context.readColourScheme();
  removeWorkFiles(context);
}

// F10. Every accepted change is already stored, so a write that fails here
// loses nothing: it is reported and the screen is left all the same.
void leaveKeeping(ScreenContext& context) {
  const ColourScheme scheme = context.scheme;
  try {
    context.colourFile.writeColourScheme(scheme);
  } catch (const ProgramError& error) {
    showFileProblem(context, "config.dat could not be saved", error);
  }
  context.readColourScheme();
  removeWorkFiles(context);
}

std::optional<std::size_t> optionOfKey(char key) {
  for (std::size_t i = 0; i < kOptions.size(); ++i)
    if (kOptions[i].key == key) return i;
  return std::nullopt;
}

}  // namespace

void resetColourChangeCount(ScreenContext& context) {
  inModule(kModule, [&] {
    try {
      writeChangeCount(context, 1);
    } catch (const ProgramError&) {
      // The screen finds count.dat not saying 1 when it opens, tries again
      // and reports the error there.
    }
  });
}

void showColourOptions(ScreenContext& context) {
  inModule(kModule, [&] {
    try {
      drawColourScreen(context);
      ColourVisit visit;
      beginVisit(context, visit);
      runColourOptions(context, visit);
    } catch (const ProgramError&) {
      // The fatal report follows and shows the files as they are; the next
      // start removes the work files.
      throw;
    } catch (...) {
      // The run ends from outside (a signal, the terminal gone): config.dat
      // holds what was saved, and the visit's work files go with it.
      removeWorkFiles(context);
      throw;
    }
  });
}

void removeColourWorkFiles(ScreenContext& context, const std::vector<std::string>* listedHere) {
  inModule(kModule, [&] {
    for (ProgramError& refused : removeWorkFiles(context, listedHere)) context.refusedFiles.push_back(std::move(refused));
  });
}

void runColourOptions(ScreenContext& context, ColourVisit& visit) {
  std::size_t selected = 0;
  bool limitReached = false;
  for (;;) {
    const std::string key =
        limitReached ? context.console.nextKey(kLeavingKeys) : context.console.pollKey(kLeavingKeys);
    if (key == keys::f10) {
      leaveKeeping(context);
      return;
    }
    if (key == keys::f9) {
      leaveRestoring(context, visit);
      return;
    }
    if (limitReached) continue;

    std::optional<std::size_t> chosen;
    if (key.size() == 1) chosen = optionOfKey(key[0]);
    if (key == keys::down) chosen = (selected + 1) % kOptions.size();
    if (key == keys::up) chosen = (selected + kOptions.size() - 1) % kOptions.size();
    if (key == keys::enter) {
      switch (changeColour(context, visit, kOptions[selected])) {
        case EnterOutcome::changed: selected = 0; break;
        case EnterOutcome::unchanged: showOptionTexts(context, selected); break;
        case EnterOutcome::limitReached: limitReached = true; break;
      }
    }
    if (chosen) {
      selected = *chosen;
      showOptionTexts(context, selected);
    }
  }
}

std::string askColourLetter(ScreenContext& context) {
  context.readColourScheme();
  context.useOptionBarColours();
  context.writeAt(kPromptRow, kPromptColumn, kColourPrompt);
  const std::string answer = editAnswer(context);
  context.useNormalColours();
  context.blanksAt(kPromptRow, kPromptColumn, kPromptBlanks);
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
