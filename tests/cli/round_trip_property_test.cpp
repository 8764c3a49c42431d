// Random trucks made by the rules of the screens, exported in both formats
// and imported into an empty folder: the truck file comes back byte for byte.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "core/figure_table.h"
#include "core/number_text.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// A figure as a user types it: up to 7 digits with a point somewhere, read
// by the prompt's clean-up and parse, and kept only when the prompt's range
// test takes it.
float typedFigure(const FigureEntry& entry, std::mt19937& random) {
  for (;;) {
    std::string text;
    const int digits = std::uniform_int_distribution<int>(1, 7)(random);
    for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
    const int point = std::uniform_int_distribution<int>(0, digits)(random);
    if (point < digits) text.insert(static_cast<std::size_t>(point), ".");
    const auto value = static_cast<float>(parseNumber(cleanNumberText(text)));
    if (acceptsValue(entry, value)) return value;
  }
}

TruckRecord randomTruck(int index, std::mt19937& random) {
  TruckRecord truck;
  truck.setTruckNumber("R" + std::to_string(index));
  for (const FigureEntry& entry : kFigureTable) truck.*entry.field = typedFigure(entry, random);
  // New-truck entry makes the miles agree; a change of the empty miles alone
  // on the change screen leaves them apart, and that is stored too.
  const float miles = static_cast<float>(roundToWhole(truck.milesPerWeek));
  if (miles >= 1) {
    truck.milesPerWeek = miles;
    truck.loadedMilesPerWeek = static_cast<float>(std::uniform_int_distribution<int>(0, static_cast<int>(miles))(random));
    truck.emptyMilesPerWeek = miles - truck.loadedMilesPerWeek;
  }
  if (index % 5 == 0) truck.emptyMilesPerWeek = typedFigure(figureFor(&TruckRecord::emptyMilesPerWeek), random);
  return savedTruck(truck);
}

TEST(RoundTripProperty, RandomTrucksExportedAndImportedGiveTheSameTruckFile) {
  for (unsigned seed = 1; seed <= 4; ++seed) {
    std::mt19937 random(seed);
    std::string bytes;
    const int count = 250;
    for (int i = 0; i < count; ++i) bytes += randomTruck(i, random).encode();
    TempFolder source;
    source.writeFile("trucknum.dat", bytes);
    for (const std::string format : {"csv", "json"}) {
      const ProcessResult exported = runLodewise({"-C", source.path(), "export", "--format", format});
      ASSERT_EQ(exported.status, 0) << exported.err;
      TempFolder target;
      RunOptions options;
      options.input = exported.out;
      const ProcessResult imported = runLodewise({"-C", target.path(), "import", "-"}, options);
      EXPECT_EQ(imported.status, 0) << "seed " << seed << ", " << format << ": " << imported.err.substr(0, 400);
      EXPECT_EQ(imported.out, "standard input: 250 trucks added\n") << seed << format;
      EXPECT_TRUE(target.readFile("trucknum.dat") == bytes) << "seed " << seed << ", " << format;
    }
  }
}

}  // namespace
}  // namespace lodewise::testing
