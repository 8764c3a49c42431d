#include "tui/truck_list/truck_list_keys.h"

#include <utility>

#include "tui/form/analysis_form.h"
#include "tui/truck_list/truck_list_screen.h"
#include "tui/console/keys.h"

namespace lodewise {

PromptKeys truckListKeys(Session& session, std::function<DeletionMarks()> readMarks) {
  PromptKeys promptKeys;
  promptKeys.keys.push_back({keys::f2, [&session, readMarks = std::move(readMarks)] {
                               return chooseTruckFromList(session, readMarks());
                             }});
  promptKeys.otherExtendedKey = [&session] {
    session.useOptionBarColours();
    session.writeAt(kMessageRow, kMessageColumn, kTruckListHint);
  };
  return promptKeys;
}

}  // namespace lodewise
