#include "tui/console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "tui/console/action_keys.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "harness/scripted_terminal.h"

namespace lodewise {
namespace {

using testing::ScriptedTerminal;
using testing::ScriptExhausted;

// hhhh:hhhh, four hexadecimal digits, a colon, four hexadecimal digits.
bool isSegmentOffset(const std::string& text) {
  if (text.size() != 9 || text[4] != ':') return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (i != 4 && std::string_view("0123456789ABCDEFabcdef").find(text[i]) == std::string_view::npos)
      return false;
  return true;
}

TEST(ConsoleKeys, WaitKeyDeliversAnExtendedKeyInTwoCalls) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.type("<Up>x");
  EXPECT_EQ(console.waitKey(), '\0');
  EXPECT_EQ(terminal.keysLeft(), 1u);
  // The scan code comes from the pending byte, without reading a key.
  EXPECT_EQ(console.waitKey(), keys::kUpScan);
  EXPECT_EQ(terminal.keysLeft(), 1u);
  EXPECT_EQ(console.waitKey(), 'x');
}

TEST(ConsoleKeys, ThePendingByteNeedsNoKeyAtAll) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.type("<F10>");
  EXPECT_EQ(console.waitKey(), '\0');
  ASSERT_TRUE(terminal.scriptDone());
  // A real wait would find the script used up and throw.
  EXPECT_EQ(console.waitKey(), keys::kF10Scan);
  EXPECT_THROW(console.waitKey(), ScriptExhausted);
}

TEST(ConsoleKeys, WaitKeyDeliversOrdinaryKeysAsTheirByte) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.type("a<Enter><Backspace>7");
  EXPECT_EQ(console.waitKey(), 'a');
  EXPECT_EQ(console.waitKey(), keys::kEnter);
  EXPECT_EQ(console.waitKey(), keys::kBackspace);
  EXPECT_EQ(console.waitKey(), '7');
}

TEST(ConsoleKeys, PollKeyReturnsWholeKeyCodes) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.type("<F10>a<Down><Enter>");
  EXPECT_EQ(console.pollKey(), std::string("\0D", 2));
  EXPECT_EQ(console.pollKey(), "a");
  EXPECT_EQ(console.pollKey(), keys::down);
  EXPECT_EQ(console.pollKey(), "\r");
}

// An Escape that closed something where it was read is spent: the digit
// typed right after it is the digit, even where its function key acts; the
// next Escape and digit is the function key again.
TEST(ConsoleKeys, ADigitAfterAnEscapeTakenIsTheDigit) {
  ScriptedTerminal terminal;
  Console console(terminal);
  const ActionKeys f10Acts{keys::f10};
  terminal.typeBytes("\x1b" "0" "\x1b" "0");
  ASSERT_EQ(console.nextKey(), std::string{keys::kEscape});
  console.escapeTaken();
  EXPECT_EQ(console.nextKey(f10Acts), "0");
  EXPECT_EQ(console.nextKey(f10Acts), std::string{keys::kEscape});
  EXPECT_EQ(console.nextKey(f10Acts), keys::f10);

  // Only the very next key is the Escape's: any other key ends it.
  terminal.typeBytes("\x1b" "a" "\x1b" "0");
  ASSERT_EQ(console.pollKey(), std::string{keys::kEscape});
  console.escapeTaken();
  EXPECT_EQ(console.pollKey(f10Acts), "a");
  EXPECT_EQ(console.pollKey(f10Acts), std::string{keys::kEscape});
  EXPECT_EQ(console.pollKey(f10Acts), keys::f10);
}

TEST(ConsoleKeys, PollKeyWithNoKeyWaitingReturnsEmptyAtOnce) {
  ScriptedTerminal terminal;
  Console console(terminal);
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(terminal.emptyPolls, 1);

  // Something drawn since the last empty poll: the next poll still does
  // not wait.
  console.writeText("x");
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_EQ(terminal.emptyPolls, 2);
}

// Nothing happens between key presses, so a poll that follows an empty one
// with nothing drawn in between waits for the key instead of spinning.
TEST(ConsoleKeys, RepeatedEmptyPollsWithNothingDrawnWait) {
  ScriptedTerminal terminal;
  Console console(terminal);
  EXPECT_EQ(console.pollKey(), "");
  EXPECT_THROW(console.pollKey(), ScriptExhausted);
  EXPECT_EQ(terminal.emptyPolls, 1);
}

TEST(ConsoleKeys, PollKeyNeitherSeesNorClearsThePendingByte) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.type("<Right>b");
  EXPECT_EQ(console.waitKey(), '\0');
  EXPECT_EQ(console.pollKey(), "b");
  EXPECT_EQ(console.waitKey(), keys::kRightScan);
}

TEST(ConsoleKeys, TheScreenIsShownBeforeAKeyIsRead) {
  ScriptedTerminal terminal;
  Console console(terminal);
  terminal.type("abc");
  console.writeText("prompt");
  console.pollKey();
  EXPECT_EQ(terminal.presents, 1);
  // Nothing changed: nothing to send again.
  console.pollKey();
  EXPECT_EQ(terminal.presents, 1);
  console.writeText("more");
  console.waitKey();
  EXPECT_EQ(terminal.presents, 2);
}

// Keys typed before the report are in the script; the key that ends it
// arrives only when the report waits, after it has been shown.
class LateKeyTerminal : public ScriptedTerminal {
 public:
  void present(const Screen& screen) override {
    ScriptedTerminal::present(screen);
    shownRow8 = screen.rowText(8);
  }
  std::string readKey(bool wait) override {
    if (wait && scriptDone() && !lateKeyTaken) {
      lateKeyTaken = true;
      rowShownAtWait = shownRow8;
      return "q";
    }
    return ScriptedTerminal::readKey(wait);
  }
  std::string shownRow8;
  std::string rowShownAtWait;
  bool lateKeyTaken = false;
};

struct FatalCase {
  const char* name;
  int number;
  const char* module;
  const char* line;  // up to the location
};

constexpr FatalCase kFatalCases[] = {
    {"short module name padded", err::illegalFunctionCall, "INTRO",
     "Illegal function call in module INTRO    at address "},
    {"eight-letter module name", err::inputPastEndOfFile, "DELTRUCK",
     "Input past end of file in module DELTRUCK at address "},
    {"number without a text", 99, "PRINT", "Unprintable error in module PRINT    at address "},
};

TEST(ConsoleFatalError, ReportText) {
  for (const auto& c : kFatalCases) {
    SCOPED_TRACE(c.name);
    LateKeyTerminal terminal;
    Console console(terminal);
    console.moveCursor(5, 1);
    console.writeText("abc");
    console.setColours(14, 1);
    terminal.type("zz<F1>");  // typed before the report: discarded

    const ProgramError error(c.number);
    console.reportFatalError(error, c.module);

    const std::string line = std::string(c.line) + error.location();
    EXPECT_TRUE(isSegmentOffset(error.location())) << error.location();
    // The screen is not cleared: the report starts on the row after the cursor.
    EXPECT_EQ(console.screen().text(5, 1, 4), "abc ");
    EXPECT_EQ(console.screen().text(6, 1, static_cast<int>(line.size()) + 1), line + " ");
    EXPECT_EQ(console.screen().rowText(7), std::string(80, ' '));
    const std::string hit = "Hit any key to return to system";
    EXPECT_EQ(console.screen().text(8, 1, static_cast<int>(hit.size()) + 1), hit + " ");
    // Written in the colours already set.
    EXPECT_EQ(console.screen().cell(6, 1).attribute, 0x1E);
    EXPECT_EQ(console.screen().cell(8, 1).attribute, 0x1E);
    // A newline after the key.
    EXPECT_EQ(console.screen().rawCursorRow(), 9);
    EXPECT_EQ(console.screen().rawCursorColumn(), 1);

    // Keys typed ahead were thrown away; the report waited for a new key,
    // and the user saw the report while it waited.
    EXPECT_TRUE(terminal.scriptDone());
    EXPECT_TRUE(terminal.lateKeyTaken);
    EXPECT_EQ(terminal.rowShownAtWait.substr(0, hit.size()), hit);
  }
}

// A half-delivered extended key is no answer to the report.
TEST(ConsoleFatalError, APendingByteDoesNotEndTheReport) {
  LateKeyTerminal terminal;
  Console console(terminal);
  terminal.type("<F10>");
  EXPECT_EQ(console.waitKey(), '\0');
  console.reportFatalError(ProgramError(err::overflow), "DOMATH");
  EXPECT_TRUE(terminal.lateKeyTaken);
}

TEST(ConsoleFatalError, ReportAtTheBottomOfTheWindowScrolls) {
  LateKeyTerminal terminal;
  Console console(terminal);
  console.moveCursor(24, 1);
  console.writeText("last");
  console.reportFatalError(ProgramError(err::diskFull), "CONFIG");
  const Screen& screen = console.screen();
  EXPECT_EQ(screen.text(20, 1, 4), "last");
  EXPECT_EQ(screen.text(21, 1, 34), "Disk full in module CONFIG   at ad");
  EXPECT_EQ(screen.text(23, 1, 31), "Hit any key to return to system");
  EXPECT_EQ(screen.rawCursorRow(), 24);
}

TEST(ConsoleSetup, SetTextModeClearsAllRowsAndKeepsTheWindow) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.moveCursor(25, 1);
  console.writeText("status");
  console.moveCursor(10, 10);
  console.writeText("text");
  console.setTextMode();
  const Screen& screen = console.screen();
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen.rowText(row), std::string(80, ' ')) << row;
  EXPECT_EQ(screen.cell(25, 1).attribute, 0x07);
  EXPECT_EQ(screen.windowTop(), 1);
  EXPECT_EQ(screen.windowBottom(), 24);
  EXPECT_EQ(screen.rawCursorRow(), 1);
  EXPECT_EQ(screen.rawCursorColumn(), 1);
}

TEST(ConsoleSound, BeepAndToneReachTheTerminal) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.beep();
  console.playTone(100, 18);
  EXPECT_EQ(terminal.beeps, 1);
  ASSERT_EQ(terminal.tones.size(), 1u);
  EXPECT_EQ(terminal.tones[0].hertz, 100);
  EXPECT_EQ(terminal.tones[0].ticks, 18);
}

TEST(ConsoleText, WriteUtf8WritesCodePage437) {
  ScriptedTerminal terminal;
  Console console(terminal);
  console.moveCursor(3, 1);
  console.writeUtf8("╔══╗ ok", true);
  EXPECT_EQ(console.screen().text(3, 1, 7), "\xC9\xCD\xCD\xBB ok");
  EXPECT_EQ(console.screen().rawCursorRow(), 4);
}

}  // namespace
}  // namespace lodewise
