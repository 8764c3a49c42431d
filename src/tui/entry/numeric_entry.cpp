#include "tui/entry/numeric_entry.h"

#include <optional>

#include "tui/form/analysis_form.h"
#include "tui/answer/answer_editor.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "core/number_text.h"
#include "tui/console/screen.h"
#include "tui/screens/framed_screen.h"

namespace lodewise {

namespace {
constexpr std::string_view kModule = "INPUTNUM";
}  // namespace

bool askFigure(ScreenContext& context, TruckRecord& record, const FormFigure& figure, AskOptions options) {
  return inModule(kModule, [&] {
    float& value = record.*figure.field;
    // F10 only ends the answer here (with the value 0), so Escape 0 is a 0.
    const ActionKeys actions = options.f9GivesUp ? ActionKeys{keys::f9} : ActionKeys{};
    // A question at F9 is a prompt key: answered no, the editing goes on
    // with what had been typed, where it was.
    bool givenUp = false;
    PromptKeys promptKeys;
    if (options.f9GivesUp && options.confirmGivingUp) {
      promptKeys.keys.push_back({keys::f9, [&]() -> std::optional<std::string> {
                                   const Screen before = context.console.screen();
                                   if (options.confirmGivingUp()) {
                                     givenUp = true;
                                     return std::string{};
                                   }
                                   context.console.screen().restore(before);
                                   return std::nullopt;
                                 }});
    }
    for (;;) {
      showPrompt(context, {kPromptRow, kPromptColumn, options.blanks, figure.prompt});
      // Whichever key ended the answer: an F10 or F1 answer cleans like any other.
      const std::string answer = editAnswer(context, actions, promptKeys);
      if (givenUp || actions.contains(answer)) return false;
      // The range is tested on the value as stored, in single precision.
      value = static_cast<float>(parseNumber(cleanNumberText(answer)));
      if (options.showBeforeTest) showFieldValue(context, record, figure);
      if (!acceptsValue(figure, value)) {
        context.console.beep();
        continue;
      }
      showFieldValue(context, record, figure);
      return true;
    }
  });
}

}  // namespace lodewise
