// The answer field driven by scripts of keys: what each editing key does to
// the answer, the cursor and the speaker, and the rule it repaints on row 4.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tui/answer/answer_editor.h"
#include "tui/console/console.h"
#include "core/cp437.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "store/posix_file_system.h"
#include "tui/screen_context.h"
#include "harness/fake_printer.h"
#include "harness/scripted_terminal.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

const std::string kRule = [] {
  std::string rule;
  for (int i = 0; i < 44; ++i) rule += "─";
  return rule;
}();

class AnswerEditorTest : public ::testing::Test {
 protected:
  AnswerEditorTest() {
    console.setTextMode();
    context.readColourScheme();
  }

  // Types the script and edits one answer with it; every key must be used.
  std::string edit(std::string_view script) {
    terminal.type(script);
    std::string answer;
    editAnswer(context, answer, lastKey);
    EXPECT_TRUE(terminal.scriptDone()) << script << ": editing ended before the last key";
    return answer;
  }
  std::string text(int row, int column, int length) const {
    return cp437::toUtf8(console.screen().text(row, column, length));
  }
  std::pair<int, int> coloursAt(int row, int column) const {
    const auto attribute = console.screen().cell(row, column).attribute;
    return {foregroundOf(attribute), backgroundOf(attribute)};
  }

  ScriptedTerminal terminal;
  Console console{terminal};
  TempFolder folder;
  PosixFileSystem files{folder.path()};
  FakePrinter printer;
  ScreenContext context{console, files, printer};
  std::string lastKey;
};

// Each case is typed twice: once without its ending key, to see the field,
// the cursor and the beeps while the editor waits for the next key, and once
// with it, for the answer.
TEST_F(AnswerEditorTest, KeyTable) {
  const std::string f10 = keys::f10;
  const std::string endMark(1, keys::kEndMark);
  const struct {
    const char* name;
    const char* keys;
    const char* end;
    std::string answer;
    std::string field;  // the ten cells of the field
    int column;         // the cursor, waiting for the next key
    int beeps;
  } cases[] = {
      {"Enter first", "", "<Enter>", "", "          ", 69, 0},
      {"three digits", "100", "<Enter>", "100", "100       ", 72, 0},
      {"a point", "1.07", "<Enter>", "1.07", "1.07      ", 73, 0},
      {"ten characters fill the field", "ABCDEFGHIJ", "<Enter>", "ABCDEFGHIJ", "ABCDEFGHIJ", 79, 0},
      {"twelve characters: the last replaces the tenth", "123456789ABC", "<Enter>", "123456789C",
       "123456789C", 79, 0},
      {"Right after a full field beeps", "123456789A<Right>", "<Enter>", "123456789A", "123456789A", 78, 1},
      {"Delete after a full field beeps", "123456789A<Delete>", "<Enter>", "123456789A", "123456789A", 78, 1},
      {"Left after a full field goes to the ninth cell", "123456789A<Left>", "<Enter>", "123456789A",
       "123456789A", 77, 0},
      {"Left then overtype", "AB<Left>X", "<Enter>", "AX", "AX        ", 71, 0},
      {"Left twice then Delete", "ABC<Left><Left><Delete>", "<Enter>", "AC", "AC        ", 70, 0},
      {"Backspace moves like Left and deletes nothing", "ABC<Backspace><Backspace>Z", "<Enter>", "AZC",
       "AZC       ", 71, 0},
      {"Left on the first cell stays there", "<Left><Backspace>Q", "<Enter>", "Q", "Q         ", 70, 0},
      {"Right over a typed character", "AB<Left><Left><Right>X", "<Enter>", "AX", "AX        ", 71, 0},
      {"Right past the end beeps", "A<Right>", "<Enter>", "A", "A         ", 70, 1},
      {"Delete past the end beeps", "AB<Delete>", "<Enter>", "AB", "AB        ", 71, 1},
      {"Delete of the last character", "AB<Left><Delete>", "<Enter>", "A", "A         ", 70, 0},
      {"keys it does not know are ignored", "1<Esc><Tab><Up><Home><F2><F9>2", "<Enter>", "12", "12        ",
       71, 0},
      {"F10 discards the typed text", "12", "<F10>", f10, "12        ", 71, 0},
      // Last: F1 sets the text window to all 25 rows.
      {"F1 appends the end mark", "12", "<F1>", "12" + endMark, "12        ", 71, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int beepsBefore = terminal.beeps;
    terminal.type(c.keys);
    std::string answer;
    EXPECT_THROW(editAnswer(context, answer, lastKey), ScriptExhausted);
    EXPECT_EQ(text(2, 69, 10), c.field);
    EXPECT_EQ(console.screen().rawCursorRow(), 2);
    EXPECT_EQ(console.screen().rawCursorColumn(), c.column);
    EXPECT_EQ(terminal.beeps - beepsBefore, c.beeps);

    EXPECT_EQ(edit(std::string{c.keys} + c.end), c.answer);
    EXPECT_EQ(lastKey, parseKeys(c.end).front());
  }
  EXPECT_EQ(console.screen().windowBottom(), 25);
}

TEST_F(AnswerEditorTest, StartsEmptyOnACleanFieldWithAnUnderlineCursor) {
  context.useNormalColours();
  context.writeAt(2, 69, "OLD ANSWER");
  terminal.type("7");
  std::string answer = "left over";
  EXPECT_THROW(editAnswer(context, answer, lastKey), ScriptExhausted);
  // The field was cleared, then 7 typed into its first cell.
  EXPECT_EQ(text(2, 69, 10), "7         ");
  const ColourScheme& scheme = context.scheme;
  for (int c = 69; c <= 78; ++c)
    EXPECT_EQ(coloursAt(2, c), std::make_pair(int{scheme.answerFieldForeground}, int{scheme.answerFieldBackground}));
  EXPECT_EQ(console.screen().rawCursorColumn(), 70);
  EXPECT_TRUE(console.screen().cursorShape().visible);
  EXPECT_EQ(console.screen().cursorShape().startLine, 7);
  EXPECT_EQ(console.screen().cursorShape().stopLine, 7);
}

TEST_F(AnswerEditorTest, ACallersMessageOnRowFourStaysUntilTheFirstKey) {
  context.useOptionBarColours();
  context.writeAt(4, 1, "╟" + std::string(44, 'x') + "┬");
  context.writeAt(4, 7, "┤Truck found enter another number├");
  // The editor is waiting for the first key: the message is still there.
  EXPECT_THROW(edit(""), ScriptExhausted);
  EXPECT_EQ(text(4, 7, 34), "┤Truck found enter another number├");

  EXPECT_EQ(edit("<Enter>"), "");
  EXPECT_EQ(text(4, 1, 46), "╟" + kRule + "┬");
  const ColourScheme& scheme = context.scheme;
  for (int c = 2; c <= 45; ++c)
    EXPECT_EQ(coloursAt(4, c), std::make_pair(int{scheme.foreground}, int{scheme.background})) << c;
  EXPECT_EQ(lastKey, keys::enter);
}

// A prompt's own keys: an action that gives nothing lets editing go on in
// the field as it was, whatever the action drew; one that gives an answer
// ends it as if that had been typed. Only extended keys the field ignores
// reach the prompt's handler for other keys.
TEST_F(AnswerEditorTest, PromptKeysActWhileTheAnswerIsTyped) {
  const std::string f2 = keys::f2;
  const std::string f3 = keys::extended(keys::kF3Scan);
  int otherKeys = 0;
  std::optional<std::string> given;
  PromptKeys promptKeys;
  promptKeys.keys.push_back({f2, [&] {
                               context.console.setColours(0, 7);
                               context.writeAt(10, 5, "drawn elsewhere");
                               return given;
                             }});
  promptKeys.otherExtendedKey = [&] {
    ++otherKeys;
    context.console.setColours(1, 2);
    context.writeAt(12, 1, "hint");
  };
  const ColourScheme& scheme = context.scheme;
  const std::pair<int, int> answerField{scheme.answerFieldForeground, scheme.answerFieldBackground};

  terminal.type("AB<F2>C<F3><Up>D<Left><Right><Delete><F1>");
  std::string answer;
  editAnswer(context, answer, lastKey, {}, promptKeys);
  EXPECT_EQ(answer, "ABCD" + std::string(1, keys::kEndMark));
  EXPECT_EQ(text(2, 69, 10), "ABCD      ");
  EXPECT_EQ(coloursAt(2, 71), answerField) << "typed on in the field's colours after the action";
  EXPECT_EQ(text(10, 5, 15), "drawn elsewhere");
  EXPECT_EQ(otherKeys, 2) << "F3 and Up; not F2, Left, Right, Delete or F1";

  given = "T100";
  terminal.type("XYZWVUTSRQ<F2>");
  editAnswer(context, answer, lastKey, {}, promptKeys);
  EXPECT_EQ(answer, "T100");
  EXPECT_EQ(lastKey, keys::enter);
  EXPECT_EQ(text(2, 69, 10), "T100      ");
  EXPECT_EQ(coloursAt(2, 69), answerField);
  EXPECT_EQ(coloursAt(2, 78), answerField);
  EXPECT_TRUE(terminal.scriptDone());
}

TEST_F(AnswerEditorTest, AnErrorInTheEditorIsNamedAfterIt) {
  context.colourFile.close();
  terminal.type("<Enter>");
  try {
    editAnswer(context);
    ADD_FAILURE() << "no error";
  } catch (const ProgramError& error) {
    EXPECT_EQ(error.number(), err::badFileNameOrNumber);
    EXPECT_EQ(error.module(), "TEXTEDIT");
  }
}

TEST(WithoutEndMark, DropsOnlyATrailingEndMark) {
  const std::string mark(1, keys::kEndMark);
  EXPECT_EQ(withoutEndMark("T7" + mark), "T7");
  EXPECT_EQ(withoutEndMark("T7"), "T7");
  EXPECT_EQ(withoutEndMark(mark), "");
  EXPECT_EQ(withoutEndMark(""), "");
  EXPECT_EQ(withoutEndMark(keys::f10), keys::f10);
}

}  // namespace
}  // namespace lodewise::testing
