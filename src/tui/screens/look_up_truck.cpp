#include "tui/screens/look_up_truck.h"

#include <optional>

#include "tui/truck_list/marked_records.h"
#include "tui/form/analysis_form.h"
#include "core/compute_analysis.h"
#include "tui/screens/change_field.h"
#include "tui/screens/plan_actual_screen.h"
#include "tui/form/print_report.h"
#include "tui/answer/answer_editor.h"
#include "tui/truck_list/truck_list_keys.h"
#include "core/error.h"
#include "tui/console/keys.h"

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
void showFigures(Session& session, TruckRecord& record) {
  showTruckValues(session, record);
  const PartialAnalysis analysis = computePartialAnalysis(record);
  if (analysis.computed(&AnalysisTotals::annualFuelCost)) record.annualFuelCost = analysis.totals.annualFuelCost;
  showAnalysisTotals(session, analysis);
  if (analysis.complete()) {
    showMessageBorder(session);
  } else {
    showFormNotice(session, "┤" + notComputedCause(analysis, record) + ": the totals that need it are blank├");
  }
  session.useNormalColours();
  session.blanksAt(kPromptRow, kKeyLineColumn, kKeyLineBlanks);
  session.useOptionBarColours();
  session.writeAt(kPromptRow, kPressF6Column, kPressF6);
  // The answer field is not in use while the screen waits for a key.
  session.console.moveCursor(kPromptRow, kPressF6Column + static_cast<int>(kPressF6.size()), 0);
}

void showNotFound(Session& session) {
  session.useOptionBarColours();
  session.writeAt(kMessageRow, kMessageColumn, kTruckNotFound);
}

}  // namespace

bool saveTruckInPlace(Session& session, const TruckRecord& record, int recordNumber) {
  try {
    session.truckFile.writeTruckRecord(record, recordNumber);
  } catch (const ProgramError& error) {
    showSaveFailure(session, error);
    return false;
  }
  return true;
}

void showTruck(Session& session, std::string& lookUpAnswer, TruckRecord& record, int recordNumber) {
  drawAnalysisForm(session);
  record = session.truckFile.readTruckRecord(recordNumber);
  session.readColourScheme();
  showTruckNumber(session, lookUpAnswer);
  for (;;) {
    showFigures(session, record);
    const std::string key = session.console.nextKey(kTruckScreenKeys);
    if (key == keys::f6) {
      // The change prompts use the message position themselves.
      showMessageBorder(session);
      highlightChangeCodes(session);
      changeField(session, record);
    } else if (key == keys::f4) {
      showPlanAgainstActual(session, record);
    } else if (key == keys::f7) {
      printAnalysisReport(session, record);
    } else if (key == keys::f8) {
      if (saveTruckInPlace(session, record, recordNumber)) {
        drawAnalysisForm(session);
        return;
      }
    } else if (key == keys::f9) {
      lookUpAnswer = keys::f10;
      return;
    } else if (key == keys::f10) {
      if (saveTruckInPlace(session, record, recordNumber)) {
        lookUpAnswer = keys::f10;
        return;
      }
    }
  }
}

void lookUpTruck(Session& session) {
  inModule(kModule, [&] {
    drawAnalysisForm(session);
    std::string lookUpAnswer;
    do {
      session.useNormalColours();
      session.blanksAt(kPromptRow, kPromptColumn, kLookUpPromptBlanks);
      session.useOptionBarColours();
      session.writeAt(kPromptRow, kPromptColumn, kLookUpPrompt);
      // Ended with F1 counts as ended with Enter; trailing blanks do not
      // count, and blanks only are no number.
      lookUpAnswer = editTruckNumber(session, kLookUpKeys, truckListKeys(session, [&] { return readMarkedRecords(session); }));
      session.useNormalColours();
      session.blanksAt(kMessageRow, kMessageColumn, kMessageBlanks);
      if (isF10Answer(lookUpAnswer)) break;
      if (!lookUpAnswer.empty()) {
        const auto found = session.index.findTruck(lookUpAnswer, session.truckFile, session.work);
        if (found && session.work.milesPerWeek > 0) {
          showTruck(session, lookUpAnswer, session.work, *found);
          continue;
        }
      }
      showNotFound(session);
    } while (!isF10Answer(lookUpAnswer));
  });
}

}  // namespace lodewise
