#include "tui/entry/new_truck_entry.h"

#include <optional>
#include <string>

#include "tui/form/analysis_form.h"
#include "core/figure_table.h"
#include "core/compute_analysis.h"
#include "tui/form/print_report.h"
#include "tui/answer/answer_editor.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "tui/entry/miles_check.h"
#include "tui/entry/numeric_entry.h"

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
std::optional<std::string> askTruckNumber(Session& session) {
  for (;;) {
    session.useNormalColours();
    session.blanksAt(kPromptRow, kPromptColumn, kPromptBlanks);
    session.useOptionBarColours();
    session.writeAt(kPromptRow, kPromptColumn, kTruckNumberPrompt);
    // Blanks only are no number, and a number with a trailing blank is the
    // one without it, as the file stores it.
    const std::string number = editTruckNumber(session, kTruckNumberKeys);
    session.useNormalColours();
    session.blanksAt(kPromptRow, kPromptColumn, kAfterAnswerBlanks);
    if (isF10Answer(number)) return std::nullopt;
    if (number.empty()) {
      session.useOptionBarColours();
      session.writeAt(kPromptRow, kPromptColumn, kNoTruckNumber);
      continue;
    }
    // A found truck's record lands in the work area; every field of it is
    // set again before anything is saved.
    if (session.index.findTruck(number, session.truckFile, session.work)) {
      session.useOptionBarColours();
      session.writeAt(kMessageRow, kMessageColumn, kTruckFound);
      continue;
    }
    return number;
  }
}

// A line in place of the prompt and the answer field, with the cursor
// hidden: the screen waits for a key, not for an answer.
void showInPlaceOfPrompt(Session& session, int column, std::string_view text) {
  session.useNormalColours();
  session.blanksAt(kPromptRow, kPromptColumn, kChoiceLineBlanks);
  session.console.moveCursor(kPromptRow, column, 0);
  session.useOptionBarColours();
  session.console.writeUtf8(text);
}

// F9 at a figure prompt: "Leave without saving this truck (y/n)" until a
// key. True for y.
bool confirmLeaving(Session& session) {
  showInPlaceOfPrompt(session, kPromptColumn, kLeaveWithoutSaving);
  const std::string key = session.console.nextKey();
  session.useNormalColours();
  session.blanksAt(kPromptRow, kPromptColumn, static_cast<int>(kLeaveWithoutSaving.size()));
  return key == "y" || key == "Y";
}

// One figure prompt. False when the user leaves with F9 and y; any other
// answer to the question asks the same prompt again, its field empty.
bool ask(Session& session, TruckRecord& record, const FigureEntry& figure) {
  // Loaded miles are shown before the range test, so a refused value stays
  // on the form while the prompt is asked again.
  const bool showBeforeTest = figure.field == &TruckRecord::loadedMilesPerWeek;
  const AskOptions options{.blanks = figure.blanks, .showBeforeTest = showBeforeTest, .f9GivesUp = true};
  while (!askFigure(session, record, figure, options)) {
    if (confirmLeaving(session)) return false;
  }
  return true;
}

std::size_t promptIndex(TruckFigure field) {
  return static_cast<std::size_t>(&figureFor(field) - kFigureTable.data());
}

// The 26 figures in table order, with the miles check after empty miles:
// when it fails, loaded and empty miles are asked again, and miles per week
// first when no pair of them could match it. False when the user leaves.
bool askFigures(Session& session, TruckRecord& record) {
  const std::size_t loadedMiles = promptIndex(&TruckRecord::loadedMilesPerWeek);
  std::size_t next = 0;
  while (next < kFigureTable.size()) {
    const FigureEntry& figure = kFigureTable[next++];
    if (!ask(session, record, figure)) return false;
    if (figure.field != &TruckRecord::emptyMilesPerWeek || milesAgree(record)) continue;
    session.console.beep();
    showFormMessage(session, milesMessage(record));
    if (!milesCanAgree(record, true) && !ask(session, record, figureFor(&TruckRecord::milesPerWeek))) return false;
    next = loadedMiles;
  }
  return true;
}

void showChoiceLine(Session& session) { showInPlaceOfPrompt(session, kChoiceColumn, kSelectChoice); }

// Appends the work area as the next record and enters it in the index. The
// count and the index change only once the record is on the disk; a write
// that fails changes nothing, names the error and gives false.
bool saveNewTruck(Session& session) {
  const int recordNumber = session.recordCount + 1;
  try {
    session.truckFile.writeTruckRecord(session.work, recordNumber);
  } catch (const ProgramError& error) {
    showSaveFailure(session, error);
    return false;
  }
  session.recordCount = recordNumber;
  session.index.addTruckIndexEntry(session.work, recordNumber);
  return true;
}

enum class AfterAnalysis { nextTruck, leave };

// The finished analysis waits for F7, F8, F9 or F10.
AfterAnalysis chooseAfterAnalysis(Session& session) {
  showChoiceLine(session);
  for (;;) {
    const std::string key = session.console.nextKey(kAnalysisKeys);
    if (key == keys::f7) {
      printAnalysisReport(session, session.work);
      showChoiceLine(session);
    } else if (key == keys::f8 || key == keys::f10) {
      if (saveNewTruck(session)) return key == keys::f8 ? AfterAnalysis::nextTruck : AfterAnalysis::leave;
      showChoiceLine(session);
    } else if (key == keys::f9) {
      return AfterAnalysis::leave;
    }
  }
}

}  // namespace

void enterNewTruck(Session& session) {
  for (;;) {
    // The index has no room past its capacity: no truck is begun that could
    // not be saved.
    if (session.recordCount >= TruckIndex::kCapacity) {
      showDataFileFull(session);
      return;
    }
    drawAnalysisForm(session);
    const std::optional<std::string> number = askTruckNumber(session);
    if (!number) return;
    TruckRecord& record = session.work;
    record.setTruckNumber(*number);
    showTruckNumber(session, *number);
    if (!askFigures(session, record)) return;
    const AnalysisTotals totals = computeAnalysis(record);
    showAnalysisTotals(session, totals);
    if (chooseAfterAnalysis(session) == AfterAnalysis::leave) return;
  }
}

}  // namespace lodewise
