#pragma once
// The analysis form: the one working screen, a framed 80 x 25 form with a
// truck's figures and its computed totals.

#include <string>
#include <string_view>

#include "tui/form/form_figures.h"
#include "core/compute_analysis.h"
#include "tui/screen_context.h"

namespace lodewise {

class ProgramError;

// Places of the dialogue on the form.
inline constexpr int kPromptRow = 2;
inline constexpr int kPromptColumn = 7;
inline constexpr int kTruckNumberRow = 3;
inline constexpr int kMessageRow = 4;
inline constexpr int kMessageColumn = 7;
// The message position runs to the frame at column 80.
inline constexpr int kFormMessageRoom = 73;

// Reads the scheme afresh, clears the screen and draws the empty form.
// Leaves the cursor hidden and the option-bar colours in effect.
void drawAnalysisForm(ScreenContext& context);
// Prints the 26 change codes in the letter-highlight colours.
void highlightChangeCodes(ScreenContext& context);
// Prints one figure at its place in the answer-field colours. A shorter text
// over a longer one leaves no trace of it; a text longer than its room never
// overwrites the frame or a label.
void showFieldValue(ScreenContext& context, const TruckRecord& record, const FormFigure& figure);
void showTruckValues(ScreenContext& context, const TruckRecord& record);
// Prints the seven totals in the answer-field colours.
void showAnalysisTotals(ScreenContext& context, const AnalysisTotals& totals);
// The same for an analysis that may not be complete: a total that could not
// be computed leaves its place blank.
void showAnalysisTotals(ScreenContext& context, const PartialAnalysis& analysis);
void showTruckNumber(ScreenContext& context, std::string_view truckNumber);
// A message at the message position (row 4, column 7) in the option-bar
// colours, cut to the form's width; waits for one key, the cursor hidden,
// then puts the border line back under it.
void showFormMessage(ScreenContext& context, std::string_view message);
// A message at the message position that does not wait: it stays until
// showMessageBorder, or the first key of an answer, wipes it.
void showFormNotice(ScreenContext& context, std::string_view message);
// The border line at the message position, as the empty form has it.
void showMessageBorder(ScreenContext& context);

// A save that failed: the beep and "Save failed: <the error's text> (press
// any key)" as a form message.
void showSaveFailure(ScreenContext& context, const ProgramError& error);

// The full-index notice; waits for a key. Returns "exitadd".
std::string showDataFileFull(ScreenContext& context);

// A value's display text fitted to a room of `room` columns: whole where it
// fits (the trailing blank may be dropped for that), otherwise an overflow
// mark filling the room. Padded with blanks to the room.
std::string fitToRoom(float value, int room);

}  // namespace lodewise
