#pragma once
// Asking for one figure: prompt, answer, clean-up, range test (beep and ask
// again), and the accepted value printed at its place on the form.

#include <functional>
#include <string>
#include <string_view>

#include "tui/form/form_figures.h"
#include "core/number_text.h"  // cleanNumberText, the clean-up of every answer
#include "tui/screen_context.h"

namespace lodewise {

struct AskOptions {
  int blanks = 0;              // blanks that clear the prompt line first
  bool showBeforeTest = false; // print the value before the range test
  bool f9GivesUp = false;      // F9 (Escape 9 too) ends the prompt without a value
  // With f9GivesUp: asked at F9 (it may draw anywhere); true gives the
  // prompt up, false goes back to the answer as it was typed, the screen as
  // it was before F9.
  std::function<bool()> confirmGivingUp{};
};

// Returns true once an acceptable value is stored in the record and shown;
// false when F9 gave the prompt up (only with f9GivesUp), the field keeping
// the value it had.
bool askFigure(ScreenContext& context, TruckRecord& record, const FormFigure& figure, AskOptions options);

}  // namespace lodewise
