#pragma once
// One truck as a JSON object, with the export's column names as keys: its
// number, its 26 figures, its computed figures (null where they cannot be
// computed) and its deletion mark.

#include "cli/command_support.h"
#include "cli/json.h"

namespace lodewise::command {

Json truckJson(const TruckRow& row);

}  // namespace lodewise::command
