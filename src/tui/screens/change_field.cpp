#include "tui/screens/change_field.h"

#include <string>

#include "tui/form/analysis_form.h"
#include "tui/form/form_figures.h"
#include "tui/answer/answer_editor.h"
#include "tui/console/keys.h"
#include "core/miles_check.h"
#include "tui/entry/numeric_entry.h"

namespace lodewise {

namespace {

// Blanks that clear the prompt line before each value prompt: up to the
// answer field, so nothing of the change-code prompt (48 columns) or of a
// longer earlier prompt stays visible.
constexpr int kPromptBlanks = 62;

// F9 gives the change up at any of its prompts.
const ActionKeys kGiveUpKeys{keys::f9};

// False when F9 gave the change up.
bool askValue(ScreenContext& context, TruckRecord& record, const FormFigure& figure) {
  return askFigure(context, record, figure, AskOptions{.blanks = kPromptBlanks, .f9GivesUp = true});
}

// The three miles figures. `startWithMiles` is true when the change began
// with miles per week: then empty and loaded miles follow it, and a failed
// check asks both again; a change of loaded miles alone asks loaded miles
// again. When the repeated prompts cannot make the miles agree (miles per
// week with a fraction, or empty miles already above miles per week), the
// dialogue starts over from miles per week, so there is always a way out.
// False when F9 gave the change up.
bool changeMiles(ScreenContext& context, TruckRecord& record, bool startWithMiles) {
  const FormFigure& miles = formFigureFor(&TruckRecord::milesPerWeek);
  const FormFigure& empty = formFigureFor(&TruckRecord::emptyMilesPerWeek);
  const FormFigure& loaded = formFigureFor(&TruckRecord::loadedMilesPerWeek);
  bool askMiles = startWithMiles;
  bool milesChange = startWithMiles;
  for (;;) {
    if (askMiles) {
      if (!askValue(context, record, miles)) return false;
      milesChange = true;
    }
    if (milesChange && !askValue(context, record, empty)) return false;
    if (!askValue(context, record, loaded)) return false;
    if (milesAgree(record)) return true;
    context.console.beep();
    showFormMessage(context, milesMessage(record));
    askMiles = !milesCanAgree(record, milesChange);
  }
}

}  // namespace

void changeField(ScreenContext& context, TruckRecord& record) {
  context.useOptionBarColours();
  context.writeAt(kPromptRow, kPromptColumn, kChangePrompt);
  // The code must be the whole answer: an answer ended with F1 keeps its
  // end mark and so names no figure, and neither does F9, which gives the
  // change up.
  const std::string code = editAnswer(context, kGiveUpKeys);
  const FormFigure* figure = figureByChangeCode(code);
  if (figure == nullptr) return;
  // F9 gives the whole change up: a miles change half made is undone too.
  const TruckRecord before = record;
  bool changed = true;
  if (figure->field == &TruckRecord::milesPerWeek) {
    changed = changeMiles(context, record, true);
  } else if (figure->field == &TruckRecord::loadedMilesPerWeek) {
    changed = changeMiles(context, record, false);
  } else {
    // Empty miles changed alone go without the miles check.
    changed = askValue(context, record, *figure);
  }
  if (!changed) record = before;
}

}  // namespace lodewise
