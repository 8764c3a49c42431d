/*
 * Runs the dialogue that marks stored trucks, one answer at a time. markTrucksForDeletion draws
 * the warning, then loops: an answer is looked up in the fleet, a found truck's record number goes
 * to markTruck, and the outcome is written on the screen. Row 2 holds the prompt, row 4 the
 * not-found message and row 6 the result of the last marking, each overwritten in place, since the
 * frame is drawn only once. F10 ends the loop and brings back the main menu.
 */
#include "tui/screens/mark_for_deletion.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tui/screens/main_menu.h"
#include "tui/answer/answer_editor.h"
#include "tui/truck_list/truck_list_keys.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "tui/screens/framed_screen.h"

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
// Written over the not-found message at the same position, it mends the frame's rule that the
// message broke.
constexpr std::string_view kRuleUnderMessage = "────────────────────────────────────────────";

// The confirmation line of the last marking.
constexpr int kConfirmRow = 6;
constexpr int kConfirmColumn = 7;
// A mark that failed says why in its place, up to the frame.
constexpr int kNotMarkedRoom = 73;
// "Truck" fills columns 7 to 11, so the number starts at 13 after one blank. The text at 24 leaves
// it 11 columns; a longer number would be overwritten from its twelfth character on.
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

void showNotFound(ScreenContext& context) {
  context.console.moveCursor(kMessageRow, kMessageColumn);
  context.useOptionBarColours();
  context.console.writeUtf8(kNotFound, true);
}

void showMarked(ScreenContext& context, const std::string& truckNumber) {
  context.useNormalColours();
  context.writeAt(kConfirmRow, kConfirmColumn, "Truck", true);
  context.console.moveCursor(kConfirmRow, kConfirmNumberColumn);
  context.console.writeText(truckNumber, true);
  context.writeAt(kConfirmRow, kConfirmTextColumn, kMarked, true);
}

// In place of the confirmation, so it is cleared with it by the next answer.
void showNotMarked(ScreenContext& context, const std::string& truckNumber, const ProgramError& error) {
  std::string message = "Truck " + truckNumber + " NOT marked: " + error.message();
  // Cut to 73 so that a long reason ends at column 7 + 73 - 1 = 79 and spares the frame's right
  // border in column 80. The min keeps resize from padding a shorter message.
  message.resize(std::min<std::size_t>(message.size(), kNotMarkedRoom));
  context.console.beep();
  context.useOptionBarColours();
  context.console.moveCursor(kConfirmRow, kConfirmColumn);
  context.console.writeText(message, true);
}

// The mark is made before anything is shown, so the confirmation appears only once fleet.mark has
// returned. A ProgramError becomes a message on row 6 and goes no further, which lets the dialogue
// continue.
void markTruck(ScreenContext& context, const std::string& truckNumber, int recordNumber) {
  try {
    // A mark is only worth making when the purge at the exit can act on it.
    context.fleet.mark(recordNumber);
  } catch (const ProgramError& error) {
    showNotMarked(context, truckNumber, error);
    return;
  }
  // Reached only with the mark made; the rule then replaces a not-found message left by an earlier
  // answer.
  showMarked(context, truckNumber);
  context.useNormalColours();
  context.writeAt(kMessageRow, kMessageColumn, kRuleUnderMessage, true);
}

}  // namespace

void drawDeletionWarning(ScreenContext& context) {
  inModule(kModule, [&] {
    context.readColourScheme();
    clearToBlack(context);
    // Row and column keep their defaults of 1, so the 22 lines fill rows 1 to 22 from the left
    // edge.
    drawFrame(context, {kWarningScreen});
  });
}

void markTrucksForDeletion(ScreenContext& context) {
  inModule(kModule, [&] {
    drawDeletionWarning(context);
    context.readColourScheme();
    for (;;) {
      showPrompt(context, {kPromptRow, kPromptColumn, kPromptBlanks, kPrompt, true});
      // Ended with F1 counts as ended with Enter; trailing blanks do not
      // count, and blanks only are no number.
      const std::string answer =
          editTruckNumber(context, kPromptKeys, truckListKeys(context, [&] { return context.fleet.marks(); }));
      // The colours are set before the blanks, as the prompt left the option-bar colours in use.
      context.useNormalColours();
      // Wide enough for a message about a mark that failed as well.
      context.blanksAt(kConfirmRow, kConfirmColumn, kNotMarkedRoom, true);
      // Tested after row 6 is cleared but before the look-up, so F10 is not taken for a truck
      // number.
      if (isF10Answer(answer)) break;
      TruckRecord record;
      // An empty answer skips the look-up and counts as not found.
      const auto found = answer.empty() ? std::nullopt : context.fleet.find(answer, record);
      if (found) {
        markTruck(context, answer, *found);
      } else {
        showNotFound(context);
      }
    }
    // The menu has to be whole again before returning, because runMainMenu repaints only its first
    // caption.
    drawMainMenu(context);
  });
}

}  // namespace lodewise
