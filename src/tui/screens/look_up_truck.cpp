#include "tui/screens/look_up_truck.h"

#include <optional>

#include "tui/form/analysis_form.h"
#include "core/compute_analysis.h"
#include "tui/screens/change_field.h"
#include "tui/screens/plan_actual_screen.h"
#include "tui/form/print_report.h"
#include "tui/answer/answer_editor.h"
#include "tui/truck_list/truck_list_keys.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "tui/screens/framed_screen.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "MODIFY";

// Blanks over the look-up prompt, and over the message position (the
// not-found message is as long).
constexpr int kLookUpPromptBlanks = 36;
constexpr int kMessageBlanks = 38;
// The whole prompt line inside the frame, answer field included.
constexpr int kKeyLineColumn = 3;
constexpr int kKeyLineBlanks = 76;
constexpr int kPressF6Column = 27;

// F10 leaves the look-up prompt; F2 opens the truck list.
const ActionKeys kLookUpKeys{keys::f10, keys::f2};
// The keys of a found truck's screen.
const ActionKeys kTruckScreenKeys{keys::f4, keys::f6, keys::f7, keys::f8, keys::f9, keys::f10};

// The figures and every total that can be worked out. A record made
// outside the program may hold a fuel mileage of 0, or figures whose totals
// do not fit in single precision: such a truck is still shown, with the
// totals that do not need the failing figure, the others blank and the
// reason at the message position, so that the figure can be mended.
void showFigures(ScreenContext& context, TruckRecord& record) {
  showTruckValues(context, record);
  const PartialAnalysis analysis = computePartialAnalysis(record);
  if (analysis.computed(&AnalysisTotals::annualFuelCost)) record.annualFuelCost = analysis.totals.annualFuelCost;
  showAnalysisTotals(context, analysis);
  if (analysis.complete()) {
    showMessageBorder(context);
  } else {
    showFormNotice(context, "┤" + notComputedCause(analysis, record) + ": the totals that need it are blank├");
  }
  context.useNormalColours();
  context.blanksAt(kPromptRow, kKeyLineColumn, kKeyLineBlanks);
  context.useOptionBarColours();
  context.writeAt(kPromptRow, kPressF6Column, kPressF6);
  // The answer field is not in use while the screen waits for a key.
  context.console.moveCursor(kPromptRow, kPressF6Column + static_cast<int>(kPressF6.size()), 0);
}

void showMessage(ScreenContext& context, std::string_view message) {
  context.useOptionBarColours();
  context.writeAt(kMessageRow, kMessageColumn, message);
}

}  // namespace

bool saveTruckInPlace(ScreenContext& context, const TruckRecord& record, int recordNumber) {
  try {
    context.fleet.change(record, recordNumber);
  } catch (const ProgramError& error) {
    showSaveFailure(context, error);
    return false;
  }
  return true;
}

void showTruck(ScreenContext& context, std::string& lookUpAnswer, TruckRecord& record, int recordNumber) {
  drawAnalysisForm(context);
  record = context.fleet.read(recordNumber);
  context.readColourScheme();
  showTruckNumber(context, lookUpAnswer);
  for (;;) {
    showFigures(context, record);
    const std::string key = context.console.nextKey(kTruckScreenKeys);
    if (key == keys::f6) {
      // The change prompts use the message position themselves.
      showMessageBorder(context);
      highlightChangeCodes(context);
      changeField(context, record);
    } else if (key == keys::f4) {
      showPlanAgainstActual(context, record);
    } else if (key == keys::f7) {
      printAnalysisReport(context, record);
    } else if (key == keys::f8) {
      if (saveTruckInPlace(context, record, recordNumber)) {
        drawAnalysisForm(context);
        return;
      }
    } else if (key == keys::f9) {
      lookUpAnswer = keys::f10;
      return;
    } else if (key == keys::f10) {
      if (saveTruckInPlace(context, record, recordNumber)) {
        lookUpAnswer = keys::f10;
        return;
      }
    }
  }
}

void lookUpTruck(ScreenContext& context) {
  inModule(kModule, [&] {
    drawAnalysisForm(context);
    std::string lookUpAnswer;
    do {
      showPrompt(context, {kPromptRow, kPromptColumn, kLookUpPromptBlanks, kLookUpPrompt});
      // Ended with F1 counts as ended with Enter; trailing blanks do not
      // count, and blanks only are no number.
      lookUpAnswer = editTruckNumber(context, kLookUpKeys, truckListKeys(context, [&] { return context.fleet.marks(); }));
      context.useNormalColours();
      context.blanksAt(kMessageRow, kMessageColumn, kMessageBlanks);
      if (isF10Answer(lookUpAnswer)) break;
      if (!lookUpAnswer.empty()) {
        TruckRecord record;
        const auto found = context.fleet.find(lookUpAnswer, record);
        if (found && record.milesPerWeek > 0) {
          showTruck(context, lookUpAnswer, record, *found);
          continue;
        }
        // Stored, and offered by the truck list, but not to be shown: the
        // user is told why rather than that there is no such truck.
        if (found) {
          showMessage(context, record.milesPerWeek == 0 ? kNoMilesPerWeek : kBadMilesPerWeek);
          continue;
        }
      }
      showMessage(context, kTruckNotFound);
    } while (!isF10Answer(lookUpAnswer));
  });
}

}  // namespace lodewise
