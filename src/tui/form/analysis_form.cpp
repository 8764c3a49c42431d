#include "tui/form/analysis_form.h"

#include <array>
#include <cmath>

#include "core/cp437.h"
#include "core/error.h"
#include "core/number_text.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "DISP";

constexpr int kFormRows = 22;
constexpr int kWidth = 80;

// The notice in the bottom border, between ╡ and ╞.
constexpr std::string_view kNotice = "  ZOL LODEWISE ANALYSIS VER 1.1  ";
constexpr int kNoticeColumn = 23;

constexpr std::string_view kKeyLine =
    " F7 to print  F8 save and add another   F9 exit and no save   F10 exit and save ";

constexpr std::string_view kDataFileFull = "DATA FILE FULL (press any key to continue)";
constexpr int kDataFileFullRow = 12;

constexpr char kOverflowMark = '*';

// One 80-column row of the form in code page 437, built from the pieces of
// the layout: blanks wherever nothing is placed.
class FormRow {
 public:
  FormRow() : bytes_(kWidth, ' ') {}
  FormRow& put(int column, std::string_view utf8) {
    const std::string text = cp437::fromUtf8(utf8);
    bytes_.replace(static_cast<std::size_t>(column - 1), text.size(), text);
    return *this;
  }
  // The same character in columns from-to.
  FormRow& fill(int from, int to, std::string_view utf8) {
    for (int column = from; column <= to; ++column) put(column, utf8);
    return *this;
  }
  // A row inside the frame: ║ at both edges.
  FormRow& framed() { return put(1, "║").put(kWidth, "║"); }
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

std::array<std::string, kFormRows> buildForm() {
  std::array<FormRow, kFormRows> rows;
  auto row = [&](int r) -> FormRow& { return rows[static_cast<std::size_t>(r - 1)]; };
  for (int r : {2, 3, 5, 6, 7, 8, 9, 10, 12, 13, 14, 15, 16, 17, 18, 20, 21}) row(r).framed();

  row(1).put(1, "╔").fill(2, 79, "═").put(80, "╗");
  row(4).put(1, "╟").fill(2, 46, "─").put(47, "┬").fill(48, 79, "─").put(80, "╢");
  row(5).put(3, "Miles per week:").put(47, "│").put(54, "Tractor Payment:");
  row(6).put(3, "Fuel: Price per gallon:").put(47, "│").put(54, "Tractor ins.:");
  row(7).put(9, "Fuel mileage:").put(47, "│").put(54, "Base plate:");
  row(8).put(9, "Add'l fuel tax:").put(47, "│").put(54, "Hi-way use:");
  row(9).put(3, "Maint. expense (per mile):").put(47, "│").put(54, "Misc. other:");
  row(10).put(3, "Tire expense (per mile):").put(47, "│").put(49, "Total Fixed Expense:");
  row(11).put(1, "║").put(3, "Workers comp. (per mile):").put(47, "└").fill(48, 52, "─").put(53, "┬");
  row(11).fill(54, 79, "─").put(80, "╢");
  row(12).put(3, "Meal expense:").put(31, "┌").fill(32, 52, "─").put(53, "┘").put(54, "Stop Charge:");
  row(13).put(3, "Co-Driver expense:").put(31, "│").put(32, "Loaded pay:").put(54, "Loaded miles:");
  row(14).put(3, "Helper expense:").put(31, "│").put(32, "Empty pay:").put(54, "Empty miles:");
  row(15).put(3, "Lodging expense:").put(31, "│").put(32, "Handling:").put(54, "Fuel Surcharge:");
  row(16).put(3, "Misc. expense:").put(31, "└").fill(32, 52, "─").put(53, "┐").put(54, "Freight handled:");
  row(17).put(3, "Total Variable Expenses:").put(53, "│").put(54, "Accesorials:");
  row(18).put(53, "│").put(54, "Total income:");
  row(19).put(1, "╟").fill(2, 52, "─").put(53, "┴").fill(54, 79, "─").put(80, "╢");
  row(20).put(3, "Average cost per mile:").put(40, "Average cost per month:");
  row(21).put(3, "Total revenue:").put(40, "Net Pre-Tax Earnings:");

  const int noticeEnd = kNoticeColumn + static_cast<int>(kNotice.size());  // the column of ╞
  row(22).put(1, "╚").fill(2, 21, "═").put(22, "╡").put(kNoticeColumn, kNotice).put(noticeEnd, "╞");
  row(22).fill(noticeEnd + 1, 79, "═").put(80, "╝");

  std::array<std::string, kFormRows> bytes;
  for (std::size_t i = 0; i < rows.size(); ++i) bytes[i] = rows[i].bytes();
  return bytes;
}

const std::array<std::string, kFormRows>& formRows() {
  static const std::array<std::string, kFormRows> rows = buildForm();
  return rows;
}

struct TotalPlace {
  float AnalysisTotals::*total;
  int row;
  int column;
  int room;
};

constexpr std::array<TotalPlace, 7> kTotalPlaces{{
    {&AnalysisTotals::totalFixedExpenses, 10, 69, 11},
    {&AnalysisTotals::totalVariableExpenses, 17, 27, 26},
    {&AnalysisTotals::totalRevenue, 18, 67, 13},
    {&AnalysisTotals::totalRevenue, 21, 17, 23},
    {&AnalysisTotals::averageCostPerMile, 20, 25, 15},
    {&AnalysisTotals::averageCostPerMonth, 20, 63, 17},
    {&AnalysisTotals::netPreTaxEarnings, 21, 61, 19},
}};

// The display text of a value as it fits in the room, without padding.
std::string fittedText(float value, int room) {
  // A value with no display text (infinite or not a number, from a record
  // made outside the program) cannot be shown: it gets the overflow mark too.
  std::string text = std::isfinite(value) ? formatDisplayNumber(value) : std::string{};
  const auto fits = static_cast<std::size_t>(room);
  if (!text.empty() && text.size() <= fits) return text;
  if (text.size() == fits + 1 && text.back() == ' ') {
    text.pop_back();
    return text;
  }
  return std::string(fits, kOverflowMark);
}

// A value in its room: the text in the answer-field colours, the rest of the
// room blanked in the normal colours, so nothing of a longer earlier value
// stays. The answer-field colours are left in effect.
void showInRoom(ScreenContext& context, float value, int row, int column, int room) {
  const std::string text = fittedText(value, room);
  context.useAnswerFieldColours();
  context.console.moveCursor(row, column);
  context.console.writeText(text);
  const int rest = room - static_cast<int>(text.size());
  if (rest > 0) {
    context.useNormalColours();
    context.console.writeText(std::string(static_cast<std::size_t>(rest), ' '));
    context.useAnswerFieldColours();
  }
}

}  // namespace

void drawAnalysisForm(ScreenContext& context) {
  inModule(kModule, [&] {
    Console& console = context.console;
    context.readColourScheme();
    console.setColours(0, 0);
    console.clearTextWindow();
    console.moveCursor(1, 1, 0);
    // Each full-width row written with a line end leaves the cursor at the
    // start of the next row.
    context.useNormalColours();
    for (const std::string& row : formRows()) console.writeText(row, true);
    context.useOptionBarColours();
    console.writeText(kKeyLine, true);
  });
}

void highlightChangeCodes(ScreenContext& context) {
  inModule(kModule, [&] {
    context.readColourScheme();
    context.useLetterHighlightColours();
    for (const FormFigure& figure : kFormFigures) context.writeAt(figure.codeRow, figure.codeColumn, figure.changeCode);
  });
}

void showFieldValue(ScreenContext& context, const TruckRecord& record, const FormFigure& figure) {
  inModule(kModule, [&] { showInRoom(context, record.*figure.field, figure.row, figure.column, figure.room); });
}

void showTruckValues(ScreenContext& context, const TruckRecord& record) {
  for (const FormFigure& figure : kFormFigures) showFieldValue(context, record, figure);
}

void showAnalysisTotals(ScreenContext& context, const AnalysisTotals& totals) {
  inModule(kModule, [&] {
    for (const TotalPlace& place : kTotalPlaces)
      showInRoom(context, totals.*place.total, place.row, place.column, place.room);
  });
}

void showAnalysisTotals(ScreenContext& context, const PartialAnalysis& analysis) {
  inModule(kModule, [&] {
    for (const TotalPlace& place : kTotalPlaces) {
      if (analysis.computed(place.total)) {
        showInRoom(context, analysis.totals.*place.total, place.row, place.column, place.room);
      } else {
        context.useNormalColours();
        context.blanksAt(place.row, place.column, place.room);
      }
    }
    context.useAnswerFieldColours();
  });
}

void showTruckNumber(ScreenContext& context, std::string_view truckNumber) {
  inModule(kModule, [&] {
    // Up to the last column of a 10-character number, so a shorter number
    // shown over a longer one leaves nothing of it.
    constexpr int kLineBlanks = 23;
    constexpr int kNumberColumn = 20;
    context.useNormalColours();
    context.blanksAt(kTruckNumberRow, kMessageColumn, kLineBlanks);
    context.writeAt(kTruckNumberRow, kMessageColumn, "Truck Number:");
    context.useAnswerFieldColours();
    // The number is shown as typed: bytes of the screen alphabet.
    context.console.moveCursor(kTruckNumberRow, kNumberColumn);
    context.console.writeText(truckNumber);
  });
}

namespace {

// The message cut to its room, in the option-bar colours; its length.
int writeMessage(ScreenContext& context, std::string_view message) {
  const std::string shown = cp437::fromUtf8(message).substr(0, kFormMessageRoom);
  context.useOptionBarColours();
  context.console.moveCursor(kMessageRow, kMessageColumn);
  context.console.writeText(shown);
  return static_cast<int>(shown.size());
}

// The form's border line on the message row, columns from-to.
void showBorder(ScreenContext& context, int from, int to) {
  const std::string& border = formRows()[kMessageRow - 1];
  context.useNormalColours();
  context.console.moveCursor(kMessageRow, from);
  context.console.writeText(std::string_view(border).substr(static_cast<std::size_t>(from - 1),
                                                            static_cast<std::size_t>(to - from + 1)));
}

}  // namespace

void showFormMessage(ScreenContext& context, std::string_view message) {
  const int length = writeMessage(context, message);
  // The cursor would stand after the message as if it asked for an answer.
  context.console.moveCursor(kMessageRow, kMessageColumn, 0);
  context.console.nextKey();
  showBorder(context, kMessageColumn, kMessageColumn + length - 1);
}

void showFormNotice(ScreenContext& context, std::string_view message) { writeMessage(context, message); }

void showMessageBorder(ScreenContext& context) { showBorder(context, 2, kWidth - 1); }

void showSaveFailure(ScreenContext& context, const ProgramError& error) {
  context.console.beep();
  std::string message = "Save failed: " + error.message();
  constexpr std::string_view kPressAnyKey = " (press any key)";
  // The key is asked for anyway; the words for it go where there is room.
  if (message.size() + kPressAnyKey.size() <= static_cast<std::size_t>(kFormMessageRoom)) message += kPressAnyKey;
  showFormMessage(context, message);
}

std::string showDataFileFull(ScreenContext& context) {
  return inModule(kModule, [&] {
    Console& console = context.console;
    console.clearTextWindow();
    const int length = static_cast<int>(kDataFileFull.size());
    const int column = 40 - static_cast<int>(roundToWhole(length / 2.0));
    context.writeAt(kDataFileFullRow, column, kDataFileFull);
    console.moveCursor(kDataFileFullRow, column, 0);
    console.nextKey();
    return std::string{"exitadd"};
  });
}

std::string fitToRoom(float value, int room) {
  std::string text = fittedText(value, room);
  text.resize(static_cast<std::size_t>(room), ' ');
  return text;
}

}  // namespace lodewise
