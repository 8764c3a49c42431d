/*
 * Runs one screen per menu answer, after a fresh read of the colour scheme; an answer outside 1 to
 * 5 runs none and leaves the menu undrawn.
 */
#include "tui/program/dispatch.h"

#include "tui/screens/colour_options.h"
#include "tui/screens/mark_for_deletion.h"
#include "tui/screens/main_menu.h"
#include "tui/screens/look_up_truck.h"
#include "tui/entry/new_truck_entry.h"
#include "tui/program/exit_program.h"

namespace lodewise {

void dispatchChoice(ScreenContext& context, const std::string& menuChoice) {
  // An empty answer counts as "1" and starts new-truck entry.
  const std::string choice = menuChoice.empty() ? "1" : menuChoice;
  context.readColourScheme();
  if (choice == "1") {
    enterNewTruck(context);
    drawMainMenu(context);
  } else if (choice == "2") {
    lookUpTruck(context);
    drawMainMenu(context);
  } else if (choice == "3") {
    resetColourChangeCount(context);
    showColourOptions(context);
    drawMainMenu(context);
  } else if (choice == "4") {
    // It draws the main menu itself as its last step.
    markTrucksForDeletion(context);
  } else if (choice == "5") {
    // Does not return: it throws ProgramExit, which runProgram turns into the run's status.
    exitProgram(context);
  }
}

}  // namespace lodewise
