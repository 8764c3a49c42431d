#include "tui/screens/mark_for_deletion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "store/deletion_list.h"
#include "tui/truck_list/marked_records.h"
#include "tui/screens/main_menu.h"
#include "tui/answer/answer_editor.h"
#include "tui/truck_list/truck_list_keys.h"
#include "core/error.h"
#include "tui/console/keys.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "DELTRUCK";

constexpr int kPromptRow = 2;
constexpr int kPromptColumn = 7;
constexpr int kPromptBlanks = 36;
constexpr std::string_view kPrompt = "Enter a truck number or F10 to quit:";
// F10 leaves the prompt; F2 opens the truck list.
const ActionKeys kPromptKeys{keys::f10, keys::f2};

// The message position sits inside the rule of row 4.
constexpr int kMessageRow = 4;
constexpr int kMessageColumn = 7;
constexpr std::string_view kNotFound = "┤Truck not found enter another number├";
constexpr std::string_view kRuleUnderMessage = "────────────────────────────────────────────";

// The confirmation line of the last marking.
constexpr int kConfirmRow = 6;
constexpr int kConfirmColumn = 7;
// A mark that failed says why in its place, up to the frame.
constexpr int kNotMarkedRoom = 73;
constexpr int kConfirmNumberColumn = 13;
constexpr int kConfirmTextColumn = 24;
constexpr std::string_view kMarked = "Marked for deletion upon exit of program.";

constexpr std::array<std::string_view, 22> kWarningScreen{
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║                                                                              ║",
    "╟──────────────────────────────────────────────────────────────────────────────╢",
    "║                        THIS IS A PERMANENT DELETION                          ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "║                                                                              ║",
    "╟──────────────────────────────────────────────────────────────────────────────╢",
    "║                                                                              ║",
    "║                                                                              ║",
    "╚════════════════════╡ Marked trucks are deleted at exit ╞═════════════════════╝",
};

void showNotFound(Session& session) {
  session.console.moveCursor(kMessageRow, kMessageColumn);
  session.useOptionBarColours();
  session.console.writeUtf8(kNotFound, true);
}

void showMarked(Session& session, const std::string& truckNumber) {
  session.useNormalColours();
  session.writeAt(kConfirmRow, kConfirmColumn, "Truck", true);
  session.console.moveCursor(kConfirmRow, kConfirmNumberColumn);
  session.console.writeText(truckNumber, true);
  session.writeAt(kConfirmRow, kConfirmTextColumn, kMarked, true);
}

// In place of the confirmation, so it is cleared with it by the next answer.
void showNotMarked(Session& session, const std::string& truckNumber, const ProgramError& error) {
  std::string message = "Truck " + truckNumber + " NOT marked: " + error.message();
  message.resize(std::min<std::size_t>(message.size(), kNotMarkedRoom));
  session.console.beep();
  session.useOptionBarColours();
  session.console.moveCursor(kConfirmRow, kConfirmColumn);
  session.console.writeText(message, true);
}

void markTruck(Session& session, const std::string& truckNumber, int recordNumber) {
  try {
    // A mark is only worth making when the purge at the exit can act on it.
    session.truckFile.dataFile().requireSaveable();
    appendDeletionMark(session.files, recordNumber);
  } catch (const ProgramError& error) {
    showNotMarked(session, truckNumber, error);
    return;
  }
  showMarked(session, truckNumber);
  session.useNormalColours();
  session.writeAt(kMessageRow, kMessageColumn, kRuleUnderMessage, true);
}

}  // namespace

void drawDeletionWarning(Session& session) {
  inModule(kModule, [&] {
    session.readColourScheme();
    session.console.setColours(0, 0);
    session.console.clearTextWindow();
    session.console.moveCursor(1, 1);
    session.useNormalColours();
    for (const std::string_view line : kWarningScreen) session.console.writeUtf8(line, true);
  });
}

void markTrucksForDeletion(Session& session) {
  inModule(kModule, [&] {
    drawDeletionWarning(session);
    session.readColourScheme();
    for (;;) {
      session.useNormalColours();
      session.blanksAt(kPromptRow, kPromptColumn, kPromptBlanks, true);
      session.useOptionBarColours();
      session.writeAt(kPromptRow, kPromptColumn, kPrompt, true);
      // Ended with F1 counts as ended with Enter; trailing blanks do not
      // count, and blanks only are no number.
      const std::string answer =
          editTruckNumber(session, kPromptKeys, truckListKeys(session, [&] { return readMarkedRecords(session); }));
      session.useNormalColours();
      // Wide enough for a message about a mark that failed as well.
      session.blanksAt(kConfirmRow, kConfirmColumn, kNotMarkedRoom, true);
      if (isF10Answer(answer)) break;
      const auto found =
          answer.empty() ? std::nullopt : session.index.findTruck(answer, session.truckFile, session.work);
      if (found) {
        markTruck(session, answer, *found);
      } else {
        showNotFound(session);
      }
    }
    drawMainMenu(session);
  });
}

}  // namespace lodewise
