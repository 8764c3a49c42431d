#include "MODIFY/change_field.h"

#include <algorithm>
#include <string>

#include "DISP/analysis_form.h"
#include "DISP/figure_table.h"
#include "TEXTEDIT/answer_editor.h"
#include "console/number_text.h"
#include "main/entry/numeric_entry.h"

namespace lodewise {

namespace {

// Blanks that clear the prompt line before each value prompt: up to the
// answer field, so nothing of the change-code prompt (48 columns) or of a
// longer earlier prompt stays visible.
constexpr int kPromptBlanks = 62;
// The message position runs to the frame at column 80.
constexpr int kMessageRoom = 73;
// Where the inner border line on row 4 has its ┬.
constexpr int kBorderTeeColumn = 47;

void askValue(Session& session, TruckRecord& record, const FigureSpec& figure) {
  askFigure(session, record, figure, AskOptions{.blanks = kPromptBlanks});
}

void restoreBorder(Session& session, int length) {
  std::string line;
  for (int column = kMessageColumn; column < kMessageColumn + length; ++column)
    line += column == kBorderTeeColumn ? "┬" : "─";
  session.useNormalColours();
  session.writeAt(kMessageRow, kMessageColumn, line);
}

// The three miles figures. `startWithMiles` is true when the change began
// with miles per week: then empty and loaded miles follow it, and a failed
// check asks both again; a change of loaded miles alone asks loaded miles
// again. When the repeated prompts cannot make the miles agree (miles per
// week with a fraction, or empty miles already above miles per week), the
// dialogue starts over from miles per week, so there is always a way out.
void changeMiles(Session& session, TruckRecord& record, bool startWithMiles) {
  const FigureSpec& miles = figureFor(&TruckRecord::milesPerWeek);
  const FigureSpec& empty = figureFor(&TruckRecord::emptyMilesPerWeek);
  const FigureSpec& loaded = figureFor(&TruckRecord::loadedMilesPerWeek);
  bool askMiles = startWithMiles;
  bool milesChange = startWithMiles;
  for (;;) {
    if (askMiles) {
      askValue(session, record, miles);
      milesChange = true;
    }
    if (milesChange) askValue(session, record, empty);
    askValue(session, record, loaded);
    if (milesAgree(record)) return;
    session.console.beep();
    showFormMessage(session, kMilesDisagree);
    askMiles = !milesCanAgree(record, milesChange);
  }
}

}  // namespace

bool milesAgree(const TruckRecord& record) {
  const double sum = static_cast<double>(record.loadedMilesPerWeek) + record.emptyMilesPerWeek;
  return roundToWhole(sum) == static_cast<double>(record.milesPerWeek);
}

bool milesCanAgree(const TruckRecord& record, bool emptyAskedToo) {
  const double miles = record.milesPerWeek;
  if (roundToWhole(miles) != miles) return false;
  const double loadedMost = figureFor(&TruckRecord::loadedMilesPerWeek).upperBound;
  if (emptyAskedToo) {
    const double emptyMost = figureFor(&TruckRecord::emptyMilesPerWeek).upperBound;
    return miles >= 0 && miles <= roundToWhole(loadedMost + emptyMost);
  }
  // Loaded miles run from 0 to their bound, and rounding the sum never
  // goes down as they rise: the sums reach every whole number between
  // these two.
  const double empty = record.emptyMilesPerWeek;
  return roundToWhole(empty) <= miles && miles <= roundToWhole(empty + loadedMost);
}

void showFormMessage(Session& session, std::string_view message) {
  const auto shown = message.substr(0, std::min<std::size_t>(message.size(), kMessageRoom));
  session.useOptionBarColours();
  session.writeAt(kMessageRow, kMessageColumn, shown);
  session.console.nextKey();
  restoreBorder(session, static_cast<int>(shown.size()));
}

void changeField(Session& session, TruckRecord& record) {
  session.useOptionBarColours();
  session.writeAt(kPromptRow, kPromptColumn, kChangePrompt);
  // The code must be the whole answer: an answer ended with F1 keeps its
  // end mark and so names no figure.
  const std::string code = editAnswer(session);
  const FigureSpec* figure = figureByChangeCode(code);
  if (figure == nullptr) return;
  if (figure->field == &TruckRecord::milesPerWeek) {
    changeMiles(session, record, true);
  } else if (figure->field == &TruckRecord::loadedMilesPerWeek) {
    changeMiles(session, record, false);
  } else {
    // Empty miles changed alone go without the miles check.
    askValue(session, record, *figure);
  }
}

}  // namespace lodewise
