#include "tui/entry/new_truck_entry.h"

#include <optional>
#include <string>

#include "tui/form/analysis_form.h"
#include "tui/form/form_figures.h"
#include "core/compute_analysis.h"
#include "tui/form/print_report.h"
#include "tui/answer/answer_editor.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "core/miles_check.h"
#include "tui/entry/numeric_entry.h"
#include "tui/screens/framed_screen.h"

namespace lodewise {

namespace {

constexpr int kPromptBlanks = 36;
constexpr int kAfterAnswerBlanks = 38;
constexpr int kChoiceLineBlanks = 72;
constexpr int kChoiceColumn = 28;

// F10 leaves the truck-number prompt.
const ActionKeys kTruckNumberKeys{keys::f10};
// The keys of a finished analysis.
const ActionKeys kAnalysisKeys{keys::f7, keys::f8, keys::f9, keys::f10};

// The new truck's number, or nothing when the user leaves with F10.
std::optional<std::string> askTruckNumber(ScreenContext& context) {
  for (;;) {
    showPrompt(context, {kPromptRow, kPromptColumn, kPromptBlanks, kTruckNumberPrompt});
    // Blanks only are no number, and a number with a trailing blank is the
    // one without it, as the file stores it.
    const std::string number = editTruckNumber(context, kTruckNumberKeys);
    context.useNormalColours();
    context.blanksAt(kPromptRow, kPromptColumn, kAfterAnswerBlanks);
    if (isF10Answer(number)) return std::nullopt;
    if (number.empty()) {
      context.useOptionBarColours();
      context.writeAt(kPromptRow, kPromptColumn, kNoTruckNumber);
      continue;
    }
    TruckRecord stored;
    if (context.fleet.find(number, stored)) {
      context.useOptionBarColours();
      context.writeAt(kMessageRow, kMessageColumn, kTruckFound);
      continue;
    }
    return number;
  }
}

// A line in place of the prompt and the answer field, with the cursor
// hidden: the screen waits for a key, not for an answer.
void showInPlaceOfPrompt(ScreenContext& context, int column, std::string_view text) {
  context.useNormalColours();
  context.blanksAt(kPromptRow, kPromptColumn, kChoiceLineBlanks);
  context.console.moveCursor(kPromptRow, column, 0);
  context.useOptionBarColours();
  context.console.writeUtf8(text);
}

// F9 at a figure prompt: "Leave without saving this truck (y/n)" until a
// key. True for y.
bool confirmLeaving(ScreenContext& context) {
  showInPlaceOfPrompt(context, kPromptColumn, kLeaveWithoutSaving);
  const std::string key = context.console.nextKey();
  context.useNormalColours();
  context.blanksAt(kPromptRow, kPromptColumn, static_cast<int>(kLeaveWithoutSaving.size()));
  return key == "y" || key == "Y";
}

// One figure prompt. False when the user leaves with F9 and y; any other
// answer to the question goes back to the same prompt with what had been
// typed in its field.
bool ask(ScreenContext& context, TruckRecord& record, const FormFigure& figure) {
  // Loaded miles are shown before the range test, so a refused value stays
  // on the form while the prompt is asked again.
  const bool showBeforeTest = figure.field == &TruckRecord::loadedMilesPerWeek;
  const AskOptions options{.blanks = figure.blanks,
                           .showBeforeTest = showBeforeTest,
                           .f9GivesUp = true,
                           .confirmGivingUp = [&context] { return confirmLeaving(context); }};
  return askFigure(context, record, figure, options);
}

std::size_t promptIndex(TruckFigure field) {
  return static_cast<std::size_t>(&formFigureFor(field) - kFormFigures.data());
}

// The 26 figures in table order, with the miles check after empty miles:
// when it fails, loaded and empty miles are asked again, and miles per week
// first when no pair of them could match it. False when the user leaves.
bool askFigures(ScreenContext& context, TruckRecord& record) {
  const std::size_t loadedMiles = promptIndex(&TruckRecord::loadedMilesPerWeek);
  std::size_t next = 0;
  while (next < kFormFigures.size()) {
    const FormFigure& figure = kFormFigures[next++];
    if (!ask(context, record, figure)) return false;
    if (figure.field != &TruckRecord::emptyMilesPerWeek || milesAgree(record)) continue;
    context.console.beep();
    showFormMessage(context, milesMessage(record));
    if (!milesCanAgree(record, true) && !ask(context, record, formFigureFor(&TruckRecord::milesPerWeek))) return false;
    next = loadedMiles;
  }
  return true;
}

void showChoiceLine(ScreenContext& context) { showInPlaceOfPrompt(context, kChoiceColumn, kSelectChoice); }

// Appends the record as the next one and enters it in the index. The
// count and the index change only once the record is on the disk; a write
// that fails changes nothing, names the error and gives false.
bool saveNewTruck(ScreenContext& context, const TruckRecord& record) {
  try {
    context.fleet.add(record);
  } catch (const ProgramError& error) {
    showSaveFailure(context, error);
    return false;
  }
  return true;
}

enum class AfterAnalysis { nextTruck, leave };

// The finished analysis waits for F7, F8, F9 or F10.
AfterAnalysis chooseAfterAnalysis(ScreenContext& context, TruckRecord& record) {
  showChoiceLine(context);
  for (;;) {
    const std::string key = context.console.nextKey(kAnalysisKeys);
    if (key == keys::f7) {
      printAnalysisReport(context, record);
      showChoiceLine(context);
    } else if (key == keys::f8 || key == keys::f10) {
      if (saveNewTruck(context, record)) return key == keys::f8 ? AfterAnalysis::nextTruck : AfterAnalysis::leave;
      showChoiceLine(context);
    } else if (key == keys::f9) {
      return AfterAnalysis::leave;
    }
  }
}

}  // namespace

void enterNewTruck(ScreenContext& context) {
  for (;;) {
    // The index has no room past its capacity: no truck is begun that could
    // not be saved.
    if (context.fleet.full()) {
      showDataFileFull(context);
      return;
    }
    drawAnalysisForm(context);
    const std::optional<std::string> number = askTruckNumber(context);
    if (!number) return;
    // Every field is set before anything is saved: the number here, the
    // figures as they are asked, the fuel cost by the analysis.
    TruckRecord record;
    record.setTruckNumber(*number);
    showTruckNumber(context, *number);
    if (!askFigures(context, record)) return;
    const AnalysisTotals totals = computeAnalysis(record);
    showAnalysisTotals(context, totals);
    if (chooseAfterAnalysis(context, record) == AfterAnalysis::leave) return;
  }
}

}  // namespace lodewise
