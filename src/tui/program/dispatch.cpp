#include "tui/program/dispatch.h"

#include "tui/screens/colour_options.h"
#include "tui/screens/mark_for_deletion.h"
#include "tui/screens/main_menu.h"
#include "tui/screens/look_up_truck.h"
#include "tui/entry/new_truck_entry.h"
#include "tui/program/exit_program.h"

namespace lodewise {

void dispatchChoice(Session& session, const std::string& menuChoice) {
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
