#include "tui/form/print_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/expected_report.h"
#include "tui/console/console.h"
#include "core/cp437.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "core/number_text.h"
#include "store/posix_file_system.h"
#include "tui/screen_context.h"
#include "harness/fake_printer.h"
#include "harness/faulty_file_system.h"
#include "harness/scripted_terminal.h"
#include "harness/temp_folder.h"

namespace lodewise {
namespace {

using testing::FakePrinter;
using testing::FaultyFileSystem;
using testing::FileOp;
using testing::kKnownTruckPaper;
using testing::knownTruck;
using testing::ScriptedTerminal;
using testing::ScriptExhausted;
using testing::TempFolder;

std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The bytes that printed lines make on the channel: code page 437, CR LF.
std::string printedBytes(const std::vector<std::string>& utf8Lines) {
  std::string bytes;
  for (const auto& line : utf8Lines) bytes += cp437::fromUtf8(line) + "\r\n";
  return bytes;
}

// The known truck's paper with printed line `index` (from 0) replaced.
std::vector<std::string> paperWith(std::size_t index, const std::string& original,
                                   std::vector<std::string> replacement) {
  std::vector<std::string> lines = kKnownTruckPaper;
  EXPECT_EQ(lines.at(index), original) << "the fixture moved";
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(index), replacement.begin(), replacement.end());
  return lines;
}

const std::string kPrinting = "Printing please wait";
const std::string kNotReady = "Time out error. Is printer on? (press any key to continue)";
const std::string kOffLine = "Printer is not turned on or is not online (press any key to continue)";
const std::string kNoPaper = "Printer is out of paper or is not turned on (press any key to continue)";
const std::string kNoPrinter = "Printing failed: no print server, or no such destination (press any key)";

class PrintReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console.setTextMode();
    // Colours of their own, so that a test sees they come from config.dat.
    ColourScheme scheme = defaultColourScheme();
    scheme.foreground = 7;
    scheme.background = 1;
    scheme.optionBarForeground = 14;
    scheme.optionBarBackground = 4;
    context.colourFile.writeColourScheme(scheme);
    // Something on the prompt line that the message must clear.
    console.moveCursor(2, 1);
    console.writeText(std::string(80, '#'));
  }

  std::string row(int r) const { return cp437::toUtf8(console.screen().rowText(r)); }

  static int centredStart(const std::string& text) {
    return static_cast<int>(roundToWhole(40 - static_cast<double>(text.size()) / 2));
  }
  // Row 2 with text at its centred column over the fixture's "#" row.
  static std::string promptRowWith(const std::string& text) {
    std::string expected = "#" + blanks(76) + "###";
    expected.replace(static_cast<std::size_t>(centredStart(text) - 1), text.size(), text);
    return expected;
  }
  // Row 2 of the frame the user sees.
  std::string presentedRow2() const { return cp437::toUtf8(terminal.presented.rowText(2)); }

  // Row 2 holds text from its centred column in the option-bar colours, and
  // blanks in the normal colours everywhere else from column 2 to 77.
  void expectPromptLine(const std::string& text) {
    const int start = centredStart(text);
    EXPECT_EQ(row(2), promptRowWith(text));
    const Screen& screen = console.screen();
    for (int column = 2; column <= 77; ++column) {
      const bool inText = column >= start && column < start + static_cast<int>(text.size());
      const auto attribute = screen.cell(2, column).attribute;
      EXPECT_EQ(foregroundOf(attribute), inText ? 14 : 7) << "column " << column;
      EXPECT_EQ(backgroundOf(attribute), inText ? 4 : 1) << "column " << column;
    }
    EXPECT_FALSE(screen.cursorShape().visible);
  }

  // Prints with no key left: the run stops at the first wait for a key.
  void printUntilAKeyIsWanted() { EXPECT_THROW(printAnalysisReport(context, truck), ScriptExhausted); }

  TempFolder folder;
  ScriptedTerminal terminal;
  Console console{terminal};
  PosixFileSystem posix{folder.path()};
  FaultyFileSystem files{posix};
  FakePrinter printer;
  ScreenContext context{console, files, printer};
  TruckRecord truck = knownTruck();
};

TEST_F(PrintReportTest, PrintsTheWholeReportOfTheTruck) {
  printAnalysisReport(context, truck);

  ASSERT_EQ(printer.reports().size(), 1u);
  EXPECT_TRUE(printer.reports()[0].finished);
  EXPECT_EQ(cp437::toUtf8(printer.lastBytes()), cp437::toUtf8(printedBytes(kKnownTruckPaper)));
  EXPECT_EQ(printer.lastBytes(), printedBytes(kKnownTruckPaper));
  EXPECT_EQ(terminal.keysLeft(), 0u);
  // No key was waited for, and the message stays for the caller to replace.
  expectPromptLine(kPrinting);
  EXPECT_GT(terminal.presents, 0) << "the message was never shown while printing";
  // The fuel cost is computed into the record in memory; nothing else changes.
  TruckRecord expected = knownTruck();
  expected.annualFuelCost = 26000;
  EXPECT_EQ(truck.encode(), expected.encode());
  EXPECT_FALSE(folder.exists("trucknum.dat") && !folder.readFile("trucknum.dat").empty());
}

struct Condition {
  int error;
  std::string message;
};
const std::vector<Condition> kConditions = {
    {err::deviceTimeout, kNotReady}, {err::deviceFault, kOffLine}, {err::outOfPaper, kNoPaper}};

TEST_F(PrintReportTest, PrinterConditionShowsItsMessageOnThePromptLine) {
  for (const Condition& c : kConditions) {
    SCOPED_TRACE(c.error);
    FakePrinter fresh;
    ScreenContext s{console, files, fresh};
    fresh.failWhenSending(cp437::fromUtf8("Price per gallon:"), c.error);
    EXPECT_THROW(printAnalysisReport(s, truck), ScriptExhausted);
    expectPromptLine(c.message);
  }
}

TEST_F(PrintReportTest, PrinterConditionPrintsTheLineAgainFromItsFirstItem) {
  struct Case {
    int error;
    std::string failingItem;  // UTF-8
    std::size_t printedLine;  // from 0
    std::string original;
    std::vector<std::string> onPaper;
  };
  // What reached the paper stays; the count goes on from there, so the tab
  // of the second attempt starts a new line.
  const std::vector<Case> cases = {
      {err::deviceTimeout,
       "Price per gallon:",
       11,
       " Miles per week: 2000                  Price per gallon: 1.25 ",
       {" Miles per week: 2000                   Miles per week: 2000 ",
        blanks(39) + "Price per gallon: 1.25 "}},
      {err::deviceFault,
       "Accessorials charges per week:",
       47,
       " Handling charge per 100 pounds: .1    Accessorials charges per week: 0 ",
       {" Handling charge per 100 pounds: .1     Handling charge per 100 pounds: .1 ",
        blanks(39) + "Accessorials charges per week: 0 "}},
      {err::outOfPaper,
       "Average cost per mile:",
       60,
       " Total income: 108040                  Average cost per mile: .6814423 ",
       {" Total income: 108040                   Total income: 108040 ",
        blanks(39) + "Average cost per mile: .6814423 "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failingItem);
    FakePrinter fresh;
    ScreenContext s{console, files, fresh};
    fresh.failWhenSending(cp437::fromUtf8(c.failingItem), c.error);
    terminal.type("x");
    printAnalysisReport(s, truck);

    EXPECT_EQ(fresh.raised, std::vector<int>{c.error});
    ASSERT_EQ(fresh.reports().size(), 1u);
    EXPECT_TRUE(fresh.reports()[0].finished);
    EXPECT_EQ(cp437::toUtf8(fresh.lastBytes()),
              cp437::toUtf8(printedBytes(paperWith(c.printedLine, c.original, c.onPaper))));
    EXPECT_EQ(terminal.keysLeft(), 0u);
    expectPromptLine(kPrinting);
  }
}

TEST_F(PrintReportTest, EachKeyGivesOneMoreAttemptWhileTheConditionLasts) {
  printer.failWhenSending(cp437::fromUtf8("Price per gallon:"), err::deviceFault, 3);
  terminal.type("abc");
  printAnalysisReport(context, truck);

  EXPECT_EQ(printer.raised, (std::vector<int>{25, 25, 25}));
  EXPECT_EQ(terminal.keysLeft(), 0u);
  const auto expected = paperWith(
      11, kKnownTruckPaper[11],
      {" Miles per week: 2000                   Miles per week: 2000 ", blanks(39) + " Miles per week: 2000 ",
       blanks(39) + " Miles per week: 2000 ", blanks(39) + "Price per gallon: 1.25 "});
  EXPECT_EQ(cp437::toUtf8(printer.lastBytes()), cp437::toUtf8(printedBytes(expected)));
}

TEST_F(PrintReportTest, ConditionWhenTheReportBeginsOrIsHandedOver) {
  {
    SCOPED_TRACE("at the beginning");
    FakePrinter fresh;
    ScreenContext s{console, files, fresh};
    fresh.failAtBegin(err::deviceFault, 2);
    terminal.type("xy");
    printAnalysisReport(s, truck);
    EXPECT_EQ(fresh.beginCalls, 3);
    ASSERT_EQ(fresh.reports().size(), 1u);
    EXPECT_EQ(fresh.lastBytes(), printedBytes(kKnownTruckPaper));
  }
  {
    SCOPED_TRACE("at the hand-over");
    FakePrinter fresh;
    ScreenContext s{console, files, fresh};
    fresh.failAtEnd(err::deviceTimeout);
    terminal.type("x");
    printAnalysisReport(s, truck);
    EXPECT_EQ(fresh.endCalls, 2);
    ASSERT_EQ(fresh.reports().size(), 1u);
    EXPECT_TRUE(fresh.reports()[0].finished);
    EXPECT_EQ(fresh.lastBytes(), printedBytes(kKnownTruckPaper));
  }
  EXPECT_EQ(terminal.keysLeft(), 0u);
  expectPromptLine(kPrinting);
}

TEST_F(PrintReportTest, ExtendedKeyAtAMessageAnswersTheNextMessageToo) {
  // F7's scan code stays pending and satisfies the second wait at once.
  printer.failWhenSending(cp437::fromUtf8("Price per gallon:"), err::deviceTimeout, 2);
  terminal.pushKey(keys::f7);
  printAnalysisReport(context, truck);
  EXPECT_EQ(printer.raised.size(), 2u);
  EXPECT_TRUE(printer.reports().at(0).finished);
  EXPECT_EQ(terminal.keysLeft(), 0u);
}

TEST_F(PrintReportTest, EveryRetryShowsThePrintingMessageAndDropsTheKeysTypedMeanwhile) {
  // Each attempt keeps the user waiting; meanwhile the user types keys, an
  // Escape and an extended key among them. None of them may answer the
  // message that follows, and the user must see that it is printing.
  printer.failWhenSending(cp437::fromUtf8("Price per gallon:"), err::deviceTimeout, 3);
  std::vector<std::string> seenDuringAttempts;
  printer.whileFailing = [&](int) {
    seenDuringAttempts.push_back(presentedRow2());
    terminal.typeAhead("a<Esc><F7>");
  };
  terminal.type("xyz");  // one key at each of the three messages
  printAnalysisReport(context, truck);

  EXPECT_EQ(printer.raised, (std::vector<int>{24, 24, 24}));
  EXPECT_EQ(seenDuringAttempts, std::vector<std::string>(3, promptRowWith(kPrinting)));
  EXPECT_EQ(terminal.discardedKeys, 9);
  EXPECT_EQ(terminal.keysLeft(), 0u);
  ASSERT_EQ(printer.reports().size(), 1u);
  EXPECT_TRUE(printer.reports()[0].finished);
  expectPromptLine(kPrinting);
}

TEST_F(PrintReportTest, KeysTypedBeforeAFailedBeginningOrHandOverAreDroppedToo) {
  // The same at the two steps that are not report lines, and for the
  // message that ends a report.
  struct Case {
    const char* name;
    void (*arrange)(FakePrinter&);
    std::string message;
  };
  const std::vector<Case> cases = {
      {"beginning", [](FakePrinter& p) { p.failAtBegin(err::outOfPaper); }, kNoPaper},
      {"hand-over", [](FakePrinter& p) { p.failAtEnd(err::deviceFault); }, kOffLine},
      {"no printer", [](FakePrinter& p) { p.failAtBegin(err::deviceUnavailable); },
       kNoPrinter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrinter fresh;
    ScreenContext s{console, files, fresh};
    c.arrange(fresh);
    fresh.whileFailing = [&](int) { terminal.typeAhead("<Enter>"); };
    EXPECT_THROW(printAnalysisReport(s, truck), ScriptExhausted) << "a typed-ahead key answered the message";
    expectPromptLine(c.message);
    EXPECT_EQ(presentedRow2(), promptRowWith(c.message)) << "the message must be on the terminal";
  }
}

TEST_F(PrintReportTest, AnExtendedKeyAtAMessageDoesNotAnswerALaterReport) {
  // The retry that F7 asks for succeeds and leaves F7's scan code unread.
  printer.failAtBegin(err::deviceFault);
  terminal.pushKey(keys::f7);
  printAnalysisReport(context, truck);
  ASSERT_EQ(printer.reports().size(), 1u);
  EXPECT_TRUE(printer.reports()[0].finished);

  // The next report's first message waits for a key of its own.
  FakePrinter later;
  ScreenContext s{console, files, later};
  later.failAtBegin(err::deviceFault);
  EXPECT_THROW(printAnalysisReport(s, truck), ScriptExhausted);
  EXPECT_EQ(later.beginCalls, 1);
  expectPromptLine(kOffLine);
}

TEST_F(PrintReportTest, EscapeAtAPrinterMessageGivesTheReportUp) {
  printer.failWhenSending(cp437::fromUtf8("Total revenue:"), err::outOfPaper, 5);
  terminal.type("x<Esc>z");
  printAnalysisReport(context, truck);

  EXPECT_EQ(printer.raised.size(), 2u);
  ASSERT_EQ(printer.reports().size(), 1u);
  EXPECT_TRUE(printer.reports()[0].abandoned);
  EXPECT_FALSE(printer.reports()[0].finished);
  EXPECT_EQ(printer.endCalls, 0);
  EXPECT_EQ(terminal.keysLeft(), 1u) << "no key is waited for after Escape";
  expectPromptLine(kPrinting);
}

TEST_F(PrintReportTest, OtherErrorsAreNamedAndEndOnlyTheReport) {
  struct Case {
    const char* name;
    void (*arrange)(FakePrinter&, TruckRecord&);
    std::string message;
    bool begun;     // a report was begun, and must be given up
    bool computed;  // the totals were computed before the error
  };
  const std::vector<Case> cases = {
      {"no printer", [](FakePrinter& p, TruckRecord&) { p.failAtBegin(err::deviceUnavailable); },
       kNoPrinter, false, true},
      {"the channel fails during a line",
       [](FakePrinter& p, TruckRecord&) {
         p.failWhenSending(cp437::fromUtf8("Annual base plates:"), err::deviceIoError);
       },
       "Printing failed: Device I/O error (press any key to continue)", true, true},
      {"the spooler refuses the job", [](FakePrinter& p, TruckRecord&) { p.failAtEnd(err::deviceIoError); },
       "Printing failed: Device I/O error (press any key to continue)", true, true},
      {"a stored record with no fuel mileage", [](FakePrinter&, TruckRecord& r) { r.fuelMileage = 0; },
       "Printing failed: Division by zero (press any key to continue)", false, false},
      {"a stored record with huge figures", [](FakePrinter&, TruckRecord& r) { r.milesPerWeek = 1e37f; },
       "Printing failed: Overflow (press any key to continue)", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePrinter fresh;
    ScreenContext s{console, files, fresh};
    TruckRecord record = knownTruck();
    c.arrange(fresh, record);
    record.annualFuelCost = 777;
    const TruckRecord before = record;

    // The message names the error and waits for a key...
    EXPECT_THROW(printAnalysisReport(s, record), ScriptExhausted);
    expectPromptLine(c.message);

    // ...after which the report ends and the program goes on.
    FakePrinter again;
    ScreenContext s2{console, files, again};
    c.arrange(again, record);
    record = before;
    terminal.type("x");
    printAnalysisReport(s2, record);
    EXPECT_EQ(terminal.keysLeft(), 0u);
    expectPromptLine(kPrinting);
    for (const auto& report : again.reports()) EXPECT_FALSE(report.finished);
    EXPECT_EQ(again.abandonCalls, c.begun ? 1 : 0);
    EXPECT_EQ(again.reports().size(), c.begun ? 1u : 0u);
    // The figures are as they were; only a successful computation stores
    // the fuel cost.
    TruckRecord expected = before;
    if (c.computed) expected.annualFuelCost = 26000;
    EXPECT_EQ(record.encode(), expected.encode());
  }
}

TEST_F(PrintReportTest, AnErrorWhileAMessageIsShownIsNotHandled) {
  printer.failAtBegin(err::deviceFault);
  // The message reads config.dat again: that read fails.
  files.failNth(FileOp::readAt, 2, err::diskNotReady, "config.dat");
  try {
    printAnalysisReport(context, truck);
    ADD_FAILURE() << "no error";
  } catch (const ProgramError& e) {
    EXPECT_EQ(e.number(), err::diskNotReady);
    EXPECT_EQ(e.module(), "PRINT");
  }
  EXPECT_EQ(printer.reports().size(), 0u);
}

}  // namespace
}  // namespace lodewise
