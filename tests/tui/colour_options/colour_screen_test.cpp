// The colour options screen through the whole program: what it draws, the
// selection, each kind of colour change and the limit of ten prompts.

#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "tui/colour_options/config_fixture.h"

namespace lodewise::testing {
namespace {

// The piece is a string, not a char, because a line glyph such as "═" takes several bytes in UTF-8
// and the fill constructor of std::string repeats a single byte.
std::string repeated(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// 79 columns wide, border to border, though longer than that in bytes, since each "║" is a
// multi-byte glyph.
const std::string kBlankLine = "║" + std::string(77, ' ') + "║";

// Rows 1-22 as the screen must show them, option texts and highlighted
// letters included ("Light blue" has its B highlighted as a capital).
std::vector<std::string> expectedRows() {
  // Index 0 is a filler so that rows[r] is screen row r. Rows not assigned below, 2, 15, 16, 18
  // and 20, keep the blank bordered line.
  std::vector<std::string> rows(23, kBlankLine);
  rows[1] = "╔" + repeated("═", 77) + "╗";
  rows[3] = "║                           Color Options Screen                              ║";
  rows[4] = "╟" + repeated("─", 77) + "╢";
  for (const OptionPlace& option : kOptionPlaces) {
    // The border takes column 1 and the spaces columns 2 to 24, so the text starts in column 25,
    // the value of kOptionColumn.
    std::string line = "║" + std::string(23, ' ') + std::string(option.text);
    // Fills the line to 79 columns: "1.Change foreground" has 19 characters and gets 35 spaces.
    // The subtraction is unsigned, so an option text of more than 54 characters would wrap round
    // to a huge count.
    line += std::string(78 - 23 - option.text.size() - 1, ' ') + "║";
    rows[static_cast<std::size_t>(option.row)] = line;
  }
  rows[17] = "║        Black Blue Green Cyan Red Magenta Brown White Grey Light Blue        ║";
  rows[19] = "║     Light green Light cyan Light red Light magenta Yellow Bright white      ║";
  rows[21] = "╚" + repeated("═", 77) + "╝";
  // The key line lies below the frame and has no borders, yet it is padded to the same 79 columns
  // because the test compares each row at that width.
  rows[22] = "                 F9 to exit with no save   F10 to exit and save                ";
  return rows;
}

// A run of neighbouring cells drawn in the letter highlight pair; row and column count from 1 and
// name its first cell.
struct Highlight {
  int row;
  int column;
  const char* letters;
};

// In order of colour number, so an entry's index is the value its letters store as an answer: "w"
// is entry 6 and "ig" entry 10, the values kChanges expects for them. Moving a word in row 17 or
// 19 of expectedRows shifts the columns here as well.
const Highlight kHighlights[] = {
    {17, 12, "a"},  {17, 18, "u"},  {17, 25, "n"},  {17, 28, "y"},  {17, 32, "R"}, {17, 36, "M"},
    {17, 47, "w"},  {17, 53, "t"},  {17, 56, "G"},  {17, 67, "B"},  {19, 8, "ig"}, {19, 22, "ht"},
    {19, 37, "ed"}, {19, 51, "ta"}, {19, 56, "ll"}, {19, 71, "te"},
};

// Every cell of rows 1-25: text and attribute.
std::vector<std::string> snapshot(const ProgramHarness& program) {
  // Each row becomes its text, a bar and 80 attribute bytes, so one comparison of two snapshots
  // catches a changed colour as well as a changed character.
  std::vector<std::string> cells;
  for (int r = 1; r <= 25; ++r) {
    std::string row = program.row(r) + "|";
    for (int c = 1; c <= 80; ++c) row += static_cast<char>(program.cell(r, c).attribute);
    cells.push_back(row);
  }
  return cells;
}

TEST_F(ColourScreenTest, DrawsTheScreenInTheStoredColoursAndMakesTheWorkFiles) {
  openScreen();
  const auto rows = expectedRows();
  for (int r = 1; r <= 22; ++r)
    EXPECT_EQ(program.textAt(r, 1, 79), rows[static_cast<std::size_t>(r)]) << "row " << r;

  // The frame and every line inside it in the normal pair, outside it black.
  for (int r = 1; r <= 21; ++r) {
    // Columns 1 and 79 carry the frame; column 80 is outside it and must stay black on black.
    EXPECT_EQ(program.coloursAt(r, 1), normalPair(scheme)) << "row " << r;
    EXPECT_EQ(program.coloursAt(r, 79), normalPair(scheme)) << "row " << r;
    EXPECT_EQ(program.coloursAt(r, 80), ColourPair(0, 0)) << "row " << r;
  }
  EXPECT_TRUE(inColours(program, 3, 2, 77, normalPair(scheme)));
  EXPECT_TRUE(inColours(program, 22, 1, 79, optionBarPair(scheme))) << "the key line";
  // Row 25 lies outside the text window the screen clears.
  for (int r = 23; r <= 24; ++r)
    EXPECT_TRUE(inColours(program, r, 1, 80, ColourPair(0, 0))) << "row " << r;

  EXPECT_EQ(selectedOption(program, scheme), '1');
  // selectedOption only counts options wholly in the bar colours, so a bar that spilled over part
  // of another option would escape it. This loop demands the normal pair in every cell of the
  // other nine.
  for (const OptionPlace& option : kOptionPlaces) {
    if (option.key == '1') continue;
    EXPECT_TRUE(inColours(program, option.row, kOptionColumn, static_cast<int>(option.text.size()),
                             normalPair(scheme)))
        << option.text;
  }
  for (const Highlight& h : kHighlights) {
    const int length = static_cast<int>(std::string(h.letters).size());
    EXPECT_EQ(program.textAt(h.row, h.column, length), h.letters);
    EXPECT_TRUE(inColours(program, h.row, h.column, length, letterHighlightPair(scheme)))
        << h.letters << " at " << h.row << "," << h.column;
    // The cells on both sides must be back in the normal pair, which catches a highlight that
    // starts early or runs on into the rest of the word.
    EXPECT_EQ(program.coloursAt(h.row, h.column - 1), normalPair(scheme)) << "before " << h.letters;
    EXPECT_EQ(program.coloursAt(h.row, h.column + length), normalPair(scheme)) << "after " << h.letters;
  }

  // The count starts at 1, not 0, and goes up by one a prompt, so a count of 11 means ten prompts
  // used.
  EXPECT_EQ(folder.readFile("count.dat"), "1\r\n");
  EXPECT_EQ(folder.readFile("CONFIG.BAK"), start);
  EXPECT_EQ(configBytes(), start) << "opening the screen changes nothing";
}

TEST_F(ColourScreenTest, WorkFilesLeftByAnInterruptedVisitAreOverwritten) {
  // 11 is the count at which Enter brings the limit message. If the old file were read instead of
  // overwritten, the Enter below would show that message and not the prompt.
  folder.writeFile("count.dat", "11\r\n");
  folder.writeFile("CONFIG.BAK", "stale backup of another scheme");
  openScreen();
  EXPECT_EQ(folder.readFile("count.dat"), "1\r\n");
  EXPECT_EQ(folder.readFile("CONFIG.BAK"), start);
  program.press("<Enter>");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt) << "the count starts again at 1";
}

TEST_F(ColourScreenTest, EnterOpensThePromptAndCountsIt) {
  openScreen();
  program.press("4<Enter>");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt);
  EXPECT_TRUE(inColours(program, 2, 7, 53, optionBarPair(scheme)));
  EXPECT_TRUE(inColours(program, 2, 69, 10, answerFieldPair(scheme))) << "the answer field";
  EXPECT_EQ(program.screen().cursorRow(), 2);
  EXPECT_EQ(program.screen().cursorColumn(), 69);
  // The count goes from 1 to 2 as the prompt opens, before a letter is typed, so a refused or
  // empty answer uses up a prompt too.
  EXPECT_EQ(folder.readFile("count.dat"), "2\r\n");
  program.press("ta");
  EXPECT_EQ(program.textAt(2, 69, 2), "ta");
}

// The keys are pressed with option 1 selected; selected is the digit of the option that must then
// carry the bar.
struct SelectionCase {
  const char* name;
  const char* keys;
  char selected;
};

const SelectionCase kSelections[] = {
    {"a digit", "6", '6'},
    {"zero is the last option", "0", '0'},
    {"Up from option 1 wraps to option 0", "<Up>", '0'},
    {"Up twice", "<Up><Up>", '9'},
    {"Down from option 0 wraps to option 1", "0<Down>", '1'},
    {"Down from option 9 goes to option 0", "9<Down>", '0'},
    {"Down twice", "<Down><Down>", '3'},
    {"Up from option 5", "5<Up>", '4'},
    {"other keys are ignored", "7ax<Left><Right><F1><F6><Delete><Backspace> ", '7'},
};

TEST_F(ColourScreenTest, DigitsAndArrowsSelectWithWrapping) {
  openScreen();
  for (const SelectionCase& c : kSelections) {
    SCOPED_TRACE(c.name);
    // One program runs through all the cases, so each begins by putting the selection back on
    // option 1, wherever the last one left it.
    program.press("1");
    program.press(c.keys);
    EXPECT_EQ(selectedOption(program, scheme), c.selected);
    EXPECT_TRUE(showsColourScreen(program));
    // Row 2 is where prompts and messages appear, so a blank row shows that the keys did nothing
    // beyond moving the bar.
    EXPECT_EQ(program.textAt(2, 2, 77), std::string(77, ' ')) << "no prompt opened";
  }
  EXPECT_EQ(folder.readFile("count.dat"), "1\r\n");
}

TEST_F(ColourScreenTest, EnterChangesTheOptionSelectedWithTheArrows) {
  openScreen();
  // Up from option 1 wraps to option 0, the answer field background, and w stores 6 there. The
  // digit keys play no part.
  program.press("<Up><Enter>w<Enter>");
  EXPECT_EQ(stored(), with(scheme, &ColourScheme::answerFieldBackground, 6));
}

// One prompt: the option selected, the answer typed, and what it does.
struct ChangeCase {
  const char* name;
  // One digit, since the refusal checks compare its first character with the option still
  // selected.
  const char* select;
  const char* answer;
  // The entry an accepted answer sets. For a refused one it still matters, as it decides which of
  // the two refusal messages is expected.
  SchemeEntry entry;
  int value;  // -1: refused
};

// Must lie outside the colour numbers: 0 would not do, because it is Black, an accepted answer.
constexpr int kRefused = -1;

// The accepted cases show that case does not matter, that a foreground takes values up to 15 and
// that "iGreen" counts as "ig". The refused ones show that a background stops at 7, so G (8) and
// ig (10) fail there, and that a spelt-out name such as "Grey" is no code. Names must stay
// distinct once their punctuation and spaces have become underscores, because they end up in the
// test names.
const ChangeCase kChanges[] = {
    {"foreground w", "1", "w<Enter>", &ColourScheme::foreground, 6},
    {"background r", "2", "r<Enter>", &ColourScheme::background, 4},
    {"selection bar foreground IG", "3", "IG<Enter>", &ColourScheme::selectionBarForeground, 10},
    {"selection bar background y", "4", "y<Enter>", &ColourScheme::selectionBarBackground, 3},
    {"option bar foreground ig", "5", "ig<Enter>", &ColourScheme::optionBarForeground, 10},
    {"option bar background a", "6", "a<Enter>", &ColourScheme::optionBarBackground, 0},
    {"letter highlight foreground iGreen", "7", "iGreen<Enter>", &ColourScheme::letterHighlightForeground,
     10},
    {"letter highlight background M", "8", "M<Enter>", &ColourScheme::letterHighlightBackground, 5},
    {"answer field foreground tE", "9", "tE<Enter>", &ColourScheme::answerFieldForeground, 15},
    {"answer field background T", "0", "T<Enter>", &ColourScheme::answerFieldBackground, 7},
    {"grey for a foreground", "3", "G<Enter>", &ColourScheme::selectionBarForeground, 8},
    {"light blue for a foreground", "1", "b<Enter>", &ColourScheme::foreground, 9},
    {"two letters ended with F1", "9", "ll<F1>", &ColourScheme::answerFieldForeground, 14},
    {"a foreground like its background", "1", "u<Enter>", &ColourScheme::foreground, 1},
    {"grey for the background", "2", "G<Enter>", &ColourScheme::background, kRefused},
    {"light green for a background", "6", "ig<Enter>", &ColourScheme::optionBarBackground, kRefused},
    {"bright white for a background", "0", "te<Enter>", &ColourScheme::answerFieldBackground, kRefused},
    {"an unknown code", "1", "x<Enter>", &ColourScheme::foreground, kRefused},
    {"an unknown code for a background", "8", "q<Enter>", &ColourScheme::letterHighlightBackground, kRefused},
    {"i alone", "5", "i<Enter>", &ColourScheme::optionBarForeground, kRefused},
    {"Light", "7", "Light<Enter>", &ColourScheme::letterHighlightForeground, kRefused},
    {"Grey spelt out", "1", "Grey<Enter>", &ColourScheme::foreground, kRefused},
    {"an empty answer", "3", "<Enter>", &ColourScheme::selectionBarForeground, kRefused},
    {"one letter ended with F1", "1", "w<F1>", &ColourScheme::foreground, kRefused},
    {"F10 at the prompt", "4", "<F10>", &ColourScheme::selectionBarBackground, kRefused},
};

// ColourScreenTest derives from the plain Test class, so the parameter interface is mixed in here
// to provide GetParam.
class ColourChangeTest : public ColourScreenTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(ColourChangeTest, StoresAnAcceptedColourOrRefusesIt) {
  const ChangeCase& c = GetParam();
  openScreen();
  program.press(std::string(c.select) + "<Enter>" + c.answer);
  // Checked before the two outcomes part, as accepted and refused answers count alike.
  EXPECT_EQ(folder.readFile("count.dat"), "2\r\n");

  if (c.value != kRefused) {
    const ColourScheme expected = with(scheme, c.entry, c.value);
    // Comparing the whole file, not just one entry, also catches a write that lands on a
    // neighbouring entry or alters the length.
    EXPECT_EQ(configBytes(), encodeScheme(expected)) << "only the option's entry changes";
    // The whole screen again, in the new colours, with option 1 selected.
    EXPECT_EQ(program.coloursAt(1, 1), normalPair(expected));
    // Column 10 of row 17 is the B of Black, a plain letter, while column 8 of row 19 is the
    // highlighted i of Light green. Together they show that the colour list was redrawn in both of
    // its pairs.
    EXPECT_EQ(program.coloursAt(17, 10), normalPair(expected));
    EXPECT_TRUE(inColours(program, 22, 1, 79, optionBarPair(expected)));
    EXPECT_EQ(program.coloursAt(19, 8), letterHighlightPair(expected));
    EXPECT_EQ(selectedOption(program, expected), '1');
    EXPECT_EQ(program.textAt(2, 2, 77), std::string(77, ' ')) << "the prompt is gone";
    // Everything below applies to refused answers only.
    return;
  }

  const bool backgroundOption =
      c.entry == &ColourScheme::background || c.entry == &ColourScheme::selectionBarBackground ||
      c.entry == &ColourScheme::optionBarBackground || c.entry == &ColourScheme::letterHighlightBackground ||
      c.entry == &ColourScheme::answerFieldBackground;
  const std::string_view message = backgroundOption ? kBackgroundRefused : kForegroundRefused;
  // The long background message fills columns 6 to 73 and the short foreground one columns 26 to
  // 53.
  const int column = backgroundOption ? 6 : 26;
  const int length = static_cast<int>(message.size());
  EXPECT_EQ(program.textAt(2, column, length), message);
  EXPECT_TRUE(inColours(program, 2, column, length, normalPair(scheme)));
  // The prompt stood in columns 7 to 59, wider than the short message on both sides, so its first
  // words would still be readable if the row were not cleared first.
  EXPECT_EQ(program.textAt(2, 7, 53).find("Enter the"), std::string::npos) << "the prompt is gone";
  EXPECT_EQ(configBytes(), start) << "nothing is written";

  // Any key wipes the message, even one the screen would act on.
  program.press("<Down>");
  EXPECT_EQ(program.textAt(2, 2, 77), std::string(77, ' '));
  // Down is swallowed by the message: had it reached the screen as well, the bar would be one
  // option further on.
  EXPECT_EQ(selectedOption(program, scheme), c.select[0]) << "the same option stays selected";
  EXPECT_EQ(program.coloursAt(1, 1), normalPair(scheme));
  EXPECT_EQ(configBytes(), start);
}

INSTANTIATE_TEST_SUITE_P(Answers, ColourChangeTest, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& param) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "i alone" becomes "i_alone". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (const char* p = param.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST_F(ColourScreenTest, BrownBackgroundRedrawsTheWholeScreenOnBrown) {
  openScreen();
  program.press("2<Enter>w<Enter>");
  const std::string bytes = configBytes();
  ASSERT_EQ(bytes.size(), 20u);
  // The background is the first entry of the record, low byte first, so Brown, 6, is stored as 06
  // 00.
  EXPECT_EQ(bytes.substr(0, 2), std::string("\x06\x00", 2));
  // Foreground first, as in every ColourPair: the text colour stays as it was and only the
  // background turns to 6.
  const ColourPair brown{scheme.foreground, 6};
  const auto rows = expectedRows();
  for (int r = 1; r <= 21; ++r) {
    EXPECT_EQ(program.textAt(r, 1, 79), rows[static_cast<std::size_t>(r)]) << "row " << r;
    EXPECT_EQ(program.coloursAt(r, 1), brown) << "row " << r;
    EXPECT_EQ(program.coloursAt(r, 79), brown) << "row " << r;
  }
  // Row 2 held the prompt in the option bar colours, so it has to be repainted too.
  EXPECT_TRUE(inColours(program, 2, 2, 77, brown));
  EXPECT_TRUE(inColours(program, 6, 25, 19, brown)) << "option 2 no longer selected";
  EXPECT_EQ(selectedOption(program, with(scheme, &ColourScheme::background, 6)), '1');
  EXPECT_EQ(folder.readFile("CONFIG.BAK"), start) << "the backup is made once a visit";

  // The selection really is back on option 1: Enter changes the foreground.
  program.press("<Enter>ll<Enter>");
  // Both changes must be in the file, which shows that the second one built on the first and not
  // on the scheme the visit started with.
  EXPECT_EQ(stored(), with(with(scheme, &ColourScheme::background, 6), &ColourScheme::foreground, 14));
}

// Prompts for option 1 in turns: refused (q, then a key to wipe the
// message) and accepted (w, Brown).
std::string prompts(int pairs) {
  // Each pair uses two prompts, so prompts(5) spends all ten and ends on an accepted change with
  // option 1 selected. Every accepted answer is the same w, so whatever the number of pairs, the
  // stored scheme differs from the start only in its foreground, now 6.
  std::string keys;
  for (int i = 0; i < pairs; ++i) keys += "1<Enter>q<Enter> 1<Enter>w<Enter>";
  return keys;
}

TEST_F(ColourScreenTest, TheEleventhEnterReachesTheLimitAndOnlyF9OrF10Act) {
  openScreen();
  // Two prompts from prompts(1) and one more refused make three, so the count goes from 1 to 4.
  program.press(prompts(1) + "1<Enter>q<Enter> ");
  EXPECT_EQ(folder.readFile("count.dat"), "4\r\n");
  // One accepted prompt and six from prompts(3) bring the total to ten and the count to 11.
  // Reaching 11 raises no alarm by itself; that takes the next Enter.
  program.press("1<Enter>w<Enter>" + prompts(3));
  EXPECT_EQ(folder.readFile("count.dat"), "11\r\n");
  EXPECT_TRUE(program.terminal().tones.empty());
  const ColourScheme changed = with(scheme, &ColourScheme::foreground, 6);

  // Enter right after the redraw of the tenth, accepted, change: the message
  // comes out in the colours last set, the selection bar's.
  program.press("<Enter>");
  EXPECT_EQ(program.textAt(2, 2, 77), kLimitMessage);
  EXPECT_TRUE(inColours(program, 2, 2, 77, selectionBarPair(changed)));
  ASSERT_EQ(program.terminal().tones.size(), 1u);
  EXPECT_EQ(program.terminal().tones[0].hertz, 100);
  EXPECT_EQ(program.terminal().tones[0].ticks, 18);
  EXPECT_EQ(folder.readFile("count.dat"), "11\r\n") << "the count is not changed";

  const auto before = snapshot(program);
  const std::string bytesBefore = configBytes();
  // These keys would otherwise move the bar, open a prompt and store Brown, so the unchanged
  // snapshot, tone count and file show that none of them was acted on or kept for later.
  program.press("2<Down><Up><Enter>w<Enter>0<Enter><F1><F6><F8>");
  EXPECT_EQ(snapshot(program), before) << "every key but F9 and F10 is discarded";
  EXPECT_EQ(program.terminal().tones.size(), 1u);
  EXPECT_EQ(configBytes(), bytesBefore);

  program.press("<F10>");
  expectMainMenuIn(program, changed);
  EXPECT_FALSE(folder.exists("count.dat"));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));

  // The next visit has ten prompts of its own.
  program.press("3<Enter><Enter>");
  EXPECT_EQ(program.textAt(2, 7, 53), kColourPrompt);
}

TEST_F(ColourScreenTest, LimitMessageAfterAMovedSelectionIsInTheNormalColoursAndF9Restores) {
  openScreen();
  // Eight prompts from prompts(4) and two refused ones make ten. Ending on a refusal means no
  // redraw comes before the limit, unlike in the test above.
  program.press(prompts(4) + "1<Enter>q<Enter> 1<Enter>q<Enter> ");  // the tenth refused
  EXPECT_EQ(folder.readFile("count.dat"), "11\r\n");
  // Moving the bar first makes the normal pair the last one set, and the message takes that pair,
  // not the selection bar's.
  program.press("<Down><Enter>");
  EXPECT_EQ(program.textAt(2, 2, 77), kLimitMessage);
  const ColourScheme changed = with(scheme, &ColourScheme::foreground, 6);
  EXPECT_TRUE(inColours(program, 2, 2, 77, normalPair(changed)));
  EXPECT_EQ(program.terminal().tones.size(), 1u);
  program.press("<Enter>");
  EXPECT_EQ(program.terminal().tones.size(), 1u) << "Enter does nothing after the limit";

  program.press("<F9>");
  expectMainMenuIn(program, scheme);
  // F9 undoes the accepted changes even after the limit, because CONFIG.BAK still holds the bytes
  // from the start of the visit.
  EXPECT_EQ(configBytes(), start);
  EXPECT_FALSE(folder.exists("count.dat"));
  EXPECT_FALSE(folder.exists("CONFIG.BAK"));
}

// Whichever option the selection was moved to, option 0 (drawn last) too.
TEST(ColourScreenLimit, MessageAfterAnyMovedSelectionIsInTheNormalColours) {
  // "1" selects the option that already has the bar, and still the message must come out in the
  // normal pair.
  for (const char* move : {"0", "<Up>", "9", "5", "2<Down>", "1"}) {
    SCOPED_TRACE(move);
    // Once the limit is reached a visit can only be left, so each move gets a folder and a program
    // of its own instead of the shared fixture.
    TempFolder folder;
    const ColourScheme scheme = distinctScheme();
    folder.writeFile("config.dat", encodeScheme(scheme));
    FakePrinter printer;
    ProgramHarness program{folder.path(), printer};
    program.press("3<Enter>" + prompts(5));
    // Stops here if the ten prompts were not all counted, since the Enter below would then open a
    // prompt and the later failures would mislead.
    ASSERT_EQ(folder.readFile("count.dat"), "11\r\n");
    program.press(std::string{move} + "<Enter>");
    EXPECT_EQ(program.textAt(2, 2, 77), kLimitMessage);
    EXPECT_TRUE(inColours(program, 2, 2, 77, normalPair(with(scheme, &ColourScheme::foreground, 6))));
  }
}

}  // namespace
}  // namespace lodewise::testing
