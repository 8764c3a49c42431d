/*
 * Builds the two callbacks that tie a truck-number prompt to the truck list.
 */
#include "tui/truck_list/truck_list_keys.h"

#include <utility>

#include "tui/form/analysis_form.h"
#include "tui/truck_list/truck_list_screen.h"
#include "tui/console/keys.h"

namespace lodewise {

PromptKeys truckListKeys(ScreenContext& context, std::function<DeletionMarks()> readMarks) {
  PromptKeys promptKeys;
  // Both callbacks keep a reference to the context, so it must outlive the returned keys;
  // readMarks is moved into the first.
  promptKeys.keys.push_back({keys::f2, [&context, readMarks = std::move(readMarks)] {
                               return chooseTruckFromList(context, readMarks());
                             }});
  promptKeys.otherExtendedKey = [&context] {
    context.useOptionBarColours();
    context.writeAt(kMessageRow, kMessageColumn, kTruckListHint);
  };
  return promptKeys;
}

}  // namespace lodewise
