#include "MODIFY/change_field.h"

#include <string>

#include "DISP/analysis_form.h"
#include "DISP/figure_table.h"
#include "TEXTEDIT/answer_editor.h"
#include "main/entry/miles_check.h"
#include "main/entry/numeric_entry.h"

namespace lodewise {

namespace {

// Blanks that clear the prompt line before each value prompt: up to the
// answer field, so nothing of the change-code prompt (48 columns) or of a
// longer earlier prompt stays visible.
constexpr int kPromptBlanks = 62;

void askValue(Session& session, TruckRecord& record, const FigureSpec& figure) {
  askFigure(session, record, figure, AskOptions{.blanks = kPromptBlanks});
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
    showFormMessage(session, kMilesDoNotAgree);
    askMiles = !milesCanAgree(record, milesChange);
  }
}

}  // namespace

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
