#include "tui/entry/numeric_entry.h"

#include "tui/form/analysis_form.h"
#include "tui/answer/answer_editor.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "core/number_text.h"

namespace lodewise {

namespace {
constexpr std::string_view kModule = "INPUTNUM";
}  // namespace

bool askFigure(Session& session, TruckRecord& record, const FigureEntry& figure, AskOptions options) {
  return inModule(kModule, [&] {
    float& value = record.*figure.field;
    // F10 only ends the answer here (with the value 0), so Escape 0 is a 0.
    const ActionKeys actions = options.f9GivesUp ? ActionKeys{keys::f9} : ActionKeys{};
    for (;;) {
      session.useNormalColours();
      session.blanksAt(kPromptRow, kPromptColumn, options.blanks);
      session.useOptionBarColours();
      session.writeAt(kPromptRow, kPromptColumn, figure.prompt);
      // Whichever key ended the answer: an F10 or F1 answer cleans like any other.
      const std::string answer = editAnswer(session, actions);
      if (actions.contains(answer)) return false;
      // The range is tested on the value as stored, in single precision.
      value = static_cast<float>(parseNumber(cleanNumberText(answer)));
      if (options.showBeforeTest) showFieldValue(session, record, figure);
      if (!acceptsValue(figure, value)) {
        session.console.beep();
        continue;
      }
      showFieldValue(session, record, figure);
      return true;
    }
  });
}

}  // namespace lodewise
