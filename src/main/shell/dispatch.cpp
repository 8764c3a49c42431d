/*
 * Runs the screen behind one main menu choice and puts the menu back afterwards. The colour scheme
 * is read again before each choice, and a choice outside 1 to 5 does nothing more.
 */
#include "main/shell/dispatch.h"

#include "CONFIG/colour_options.h"
#include "DELTRUCK/mark_for_deletion.h"
#include "INTRO/main_menu.h"
#include "MODIFY/look_up_truck.h"
#include "main/entry/new_truck_entry.h"
#include "main/shell/exit_program.h"

namespace lodewise {

void dispatchChoice(Session& session, const std::string& menuChoice) {
  // An empty answer means the first choice, a new truck.
  const std::string choice = menuChoice.empty() ? "1" : menuChoice;
  session.readColourScheme();
  if (choice == "1") {
    enterNewTruck(session);
    drawMainMenu(session);
  } else if (choice == "2") {
    lookUpTruck(session);
    drawMainMenu(session);
  } else if (choice == "3") {
    resetColourChangeCount(session);
    showColourOptions(session);
    drawMainMenu(session);
  } else if (choice == "4") {
    // It draws the main menu itself as its last step.
    markTrucksForDeletion(session);
  } else if (choice == "5") {
    exitProgram(session);
  }
}

}  // namespace lodewise
