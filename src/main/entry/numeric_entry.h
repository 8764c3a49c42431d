#pragma once
// Asking for one figure: prompt, answer, clean-up, range test (beep and ask
// again), and the accepted value printed at its place on the form.

#include <string>
#include <string_view>

#include "DISP/figure_table.h"
#include "console/number_text.h"  // cleanNumberText, the clean-up of every answer
#include "data/session.h"

namespace lodewise {

struct AskOptions {
  int blanks = 0;              // blanks that clear the prompt line first
  bool showBeforeTest = false; // print the value before the range test
};

// Returns once an acceptable value is stored in the record and shown.
void askFigure(Session& session, TruckRecord& record, const FigureSpec& figure, AskOptions options);

}  // namespace lodewise
