#include "main/entry/numeric_entry.h"

#include "DISP/analysis_form.h"
#include "TEXTEDIT/answer_editor.h"
#include "console/error.h"
#include "console/number_text.h"

namespace lodewise {

namespace {
constexpr std::string_view kModule = "INPUTNUM";
}  // namespace

void askFigure(Session& session, TruckRecord& record, const FigureSpec& figure, AskOptions options) {
  inModule(kModule, [&] {
    float& value = record.*figure.field;
    for (;;) {
      session.useNormalColours();
      session.blanksAt(kPromptRow, kPromptColumn, options.blanks);
      session.useOptionBarColours();
      session.writeAt(kPromptRow, kPromptColumn, figure.prompt);
      // Whichever key ended the answer: an F10 or F1 answer cleans like any other.
      const std::string answer = editAnswer(session);
      // The range is tested on the value as stored, in single precision.
      value = static_cast<float>(parseNumber(cleanNumberText(answer)));
      if (options.showBeforeTest) showFieldValue(session, record, figure);
      if (!acceptsValue(figure, value)) {
        session.console.beep();
        continue;
      }
      showFieldValue(session, record, figure);
      return;
    }
  });
}

}  // namespace lodewise
