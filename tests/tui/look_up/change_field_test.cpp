// F6 on a truck's screen: picking a figure by its change code, the value
// prompt with its range, and the miles dialogue that keeps loaded plus
// empty miles equal to the miles per week.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tui/look_up/modify_fixture.h"
#include "core/number_text.h"

namespace lodewise::testing {
namespace {

using Changes = std::vector<std::pair<TruckFigure, float>>;

// One run of the change dialogue on truck T100. The changes are laid over a copy of the worked
// example, so a figure that is answered with its stored value can be left out: the first miles per
// week case answers 1600 for the loaded miles, which they already are, and lists only the other
// two.
struct CodeCase {
  const char* name;
  const char* keys;  // after F6
  Changes changes;   // none: the record stays as it was
  // Counts one beep for each refused value and one for each miles message. Answers that are no
  // code at all are expected to end the dialogue silently.
  int beeps = 0;
};

// Where only the loaded miles change, they must still fit the stored 400 empty and 2000 total
// miles after rounding: 1599.6 + 400 = 1999.6 and 1600.4 + 400 = 2000.4 both round to 2000, so
// neither beeps. Empty miles changed alone are not checked, which is why 9999 is taken.
const CodeCase kCodeCases[] = {
    // Single letters, as highlighted and in the other case.
    {"P", "P<Enter>2.5<Enter>", {{&TruckRecord::fuelPrice, 2.5f}}},
    {"f", "f<Enter>6<Enter>", {{&TruckRecord::fuelMileage, 6}}},
    {"a", "a<Enter>.02<Enter>", {{&TruckRecord::addlFuelTaxPerMile, 0.02f}}},
    {"i", "i<Enter>.3<Enter>", {{&TruckRecord::maintenancePerMile, 0.3f}}},
    {"t", "t<Enter>.07<Enter>", {{&TruckRecord::tirePerMile, 0.07f}}},
    {"W", "W<Enter>.04<Enter>", {{&TruckRecord::workersCompPerMile, 0.04f}}},
    {"L (meals)", "L<Enter>120<Enter>", {{&TruckRecord::mealPerWeek, 120}}},
    {"O", "O<Enter>300<Enter>", {{&TruckRecord::coDriverPayPerWeek, 300}}},
    {"h", "h<Enter>40<Enter>", {{&TruckRecord::helperPerWeek, 40}}},
    {"G", "G<Enter>60<Enter>", {{&TruckRecord::lodgingPerWeek, 60}}},
    {"C", "C<Enter>15<Enter>", {{&TruckRecord::miscPerWeek, 15}}},
    {"R", "R<Enter>1100<Enter>", {{&TruckRecord::tractorPaymentPerMonth, 1100}}},
    {"N", "N<Enter>550<Enter>", {{&TruckRecord::tractorInsurancePerMonth, 550}}},
    {"b", "b<Enter>1300<Enter>", {{&TruckRecord::basePlatesPerYear, 1300}}},
    {"U", "U<Enter>600<Enter>", {{&TruckRecord::highwayTaxPerYear, 600}}},
    {"E", "E<Enter>110<Enter>", {{&TruckRecord::miscOtherPerMonth, 110}}},
    {"s", "s<Enter>25<Enter>", {{&TruckRecord::stopChargesPerWeek, 25}}},
    {"D", "D<Enter>1.2<Enter>", {{&TruckRecord::loadedPayPerMile, 1.2f}}},
    // Letter pairs in every mix of case.
    {"em", "em<Enter>.6<Enter>", {{&TruckRecord::emptyPayPerMile, 0.6f}}},
    {"HA", "HA<Enter>.2<Enter>", {{&TruckRecord::handlingPer100Lb, 0.2f}}},
    {"fU", "fU<Enter>3100<Enter>", {{&TruckRecord::fuelSurchargePerYear, 3100}}},
    {"Fr", "Fr<Enter>2999999<Enter>", {{&TruckRecord::poundsPerWeek, 2999999}}},
    {"aC", "aC<Enter>70<Enter>", {{&TruckRecord::accessorialsPerWeek, 70}}},
    {"mP", "mP<Enter>300<Enter>", {{&TruckRecord::emptyMilesPerWeek, 300}}},
    {"MP", "MP<Enter>9999<Enter>", {{&TruckRecord::emptyMilesPerWeek, 9999}}},
    {"LO", "LO<Enter>1599.6<Enter>", {{&TruckRecord::loadedMilesPerWeek, 1599.6f}}},
    {"lo", "lo<Enter>1600.4<Enter>", {{&TruckRecord::loadedMilesPerWeek, 1600.4f}}},
    {"M",
     "M<Enter>2100<Enter>500<Enter>1600<Enter>",
     {{&TruckRecord::milesPerWeek, 2100}, {&TruckRecord::emptyMilesPerWeek, 500}}},
    {"m",
     "m<Enter>1000<Enter>200<Enter>800<Enter>",
     {{&TruckRecord::milesPerWeek, 1000},
      {&TruckRecord::emptyMilesPerWeek, 200},
      {&TruckRecord::loadedMilesPerWeek, 800}}},
    // Ranges: a value out of range beeps and asks again.
    {"miles per week 10000 and 0 refused, 9999 taken",
     "M<Enter>10000<Enter>0<Enter>9999<Enter>0<Enter>9999<Enter>",
     {{&TruckRecord::milesPerWeek, 9999},
      {&TruckRecord::emptyMilesPerWeek, 0},
      {&TruckRecord::loadedMilesPerWeek, 9999}},
     2},
    {"fuel price 99.01 refused, 99 taken",
     "P<Enter>99.01<Enter>99<Enter>",
     {{&TruckRecord::fuelPrice, 99}},
     1},
    {"fuel mileage: an empty answer is 0, refused",
     "F<Enter><Enter>5.5<Enter>",
     {{&TruckRecord::fuelMileage, 5.5f}},
     1},
    {"pounds one over the bound refused",
     "Fr<Enter>3000000<Enter>1<Enter>",
     {{&TruckRecord::poundsPerWeek, 1}},
     1},
    {"F10 in the value prompt is 0, taken for misc", "c<Enter><F10>", {{&TruckRecord::miscPerWeek, 0}}},
    {"the answer is cleaned", "S<Enter>$1,250<Enter>", {{&TruckRecord::stopChargesPerWeek, 1250}}},
    // F9 gives the change up at any of its prompts; a miles change half
    // made is undone whole.
    {"F9 at the code prompt", "<F9>", {}},
    {"F9 at a value prompt", "l<Enter>12<F9>", {}},
    {"F9 after a refused value", "P<Enter>99.01<Enter><F9>", {}, 1},
    {"F9 at empty miles after miles per week", "M<Enter>1000<Enter><F9>", {}},
    {"F9 at loaded miles after miles per week", "M<Enter>1000<Enter>200<Enter><F9>", {}},
    {"F9 after the miles message", "M<Enter>1000<Enter>200<Enter>700<Enter>x<F9>", {}, 1},
    // Not a code: nothing is asked and nothing changes.
    {"blank before", " M<Enter>", {}},
    {"blank after", "M <Enter>", {}},
    {"code and more", "Mi<Enter>", {}},
    {"code ended with F1", "M<F1>", {}},
    {"pair ended with F1", "Lo<F1>", {}},
    {"empty answer", "<Enter>", {}},
    {"F10", "<F10>", {}},
    {"no such letter", "Q<Enter>", {}},
    {"a figure as a code", "5<Enter>", {}},
};

// Each case gets its own folder, truck file and program, so no change carries over into the next
// one. The case is judged twice: on the screen once its keys are used up, and in the file after
// F10 has saved the truck.
TEST(ChangeField, EachCodePicksItsFigure) {
  for (const CodeCase& c : kCodeCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string before = standardTruckFile();
    folder.writeFile("trucknum.dat", before);
    FakePrinter printer;
    ProgramHarness program{folder.path(), printer};
    // Stops right after F6, so that the code prompt can be checked before the case answers it.
    program.press("2<Enter>T100<Enter><F6>");
    EXPECT_EQ(program.textAt(2, 7, 48), "Type the hilighted leter of the field to change:");
    EXPECT_EQ(program.coloursAt(2, 7), optionBarColours());
    // Taken after the truck is open, so that only beeps from the case's own keys are counted.
    const int beeps = program.terminal().beeps;
    program.press(c.keys);
    // The truck's key line is back only if the keys were enough to finish the dialogue. This must
    // hold before F10 is pressed below, because inside a prompt F10 would answer the prompt
    // instead of saving.
    EXPECT_EQ(program.textAt(2, 27, 26), "Press F6 to change a field") << "the dialogue is over";
    EXPECT_EQ(program.terminal().beeps - beeps, c.beeps);
    program.press("<F10>");
    const std::string after = folder.readFile("trucknum.dat");
    // With T100's record cut out of both, the bytes left must be equal, so a save that touches a
    // neighbouring truck fails here.
    EXPECT_EQ(withoutRecord(after, kTruck), withoutRecord(before, kTruck));
    TruckRecord expected = workedExample("T100");
    // Each figure is a pointer to a member of the record, so one loop can set whichever fields the
    // case names. An empty list leaves the worked example as it is.
    for (const auto& [figure, value] : c.changes) expected.*figure = value;
    TruckRecord got = recordOf(after, kTruck);
    got.annualFuelCost = expected.annualFuelCost;  // recomputed on save; checked elsewhere
    EXPECT_EQ(got, expected);
    // Compares the whole file, which also covers the annual fuel cost that the record comparison
    // above leaves out. F10 still saves in these cases, so writing an unchanged truck has to
    // reproduce its stored bytes.
    if (c.changes.empty()) {
      EXPECT_EQ(after, before) << "not a byte changes";
    }
  }
}

// Follows one change from the highlighted codes through the value prompt to the redrawn figure and
// its total, with T100's monthly tractor payment going from 1000 to 5.
TEST_F(LookUpTest, TheChangedFigureIsShownAtItsPlaceAndTheTotalsFollow) {
  program.press("2<Enter>T100<Enter><F6>");
  // The change codes are highlighted on the labels.
  const ColourScheme scheme = defaultColourScheme();
  const std::pair<int, int> highlight{scheme.letterHighlightForeground, scheme.letterHighlightBackground};
  EXPECT_EQ(program.coloursAt(5, 3), highlight);
  // A two-letter code is highlighted in two neighbouring cells, so both are checked.
  EXPECT_EQ(program.coloursAt(14, 55), highlight);
  EXPECT_EQ(program.coloursAt(14, 56), highlight);
  program.press("r<Enter>");
  EXPECT_TRUE(showsPrompt("Enter monthly tractor payment:"));
  // The code prompt is 48 characters long and fills columns 7 to 54, while this one has 30 and
  // ends at column 36. The 20 columns from 37 on therefore cover all that the longer prompt could
  // leave behind.
  EXPECT_EQ(program.textAt(2, 7 + 30, 20), std::string(20, ' ')) << "nothing of the code prompt is left";
  // The payment is monthly and the total yearly: 995 less a month takes 995 * 12 = 11940 off the
  // fixed expenses, from 20950 down to 9010.
  program.press("5<Enter>");
  EXPECT_EQ(program.textAt(5, 70, 10), " 5        ") << "no trace of 1000";
  // Fixed expenses: 60 + 6000 + 1200 + 1200 + 550 = 9010.
  EXPECT_EQ(program.textAt(10, 69, 6), " 9010 ");
  EXPECT_EQ(file(), before) << "nothing is saved by the change itself";
}

// One step of a miles dialogue: keys, then what the screen asks.
struct Step {
  // May hold several answers in a row; the prompts passed on the way are then not checked, only
  // what is shown after the last key.
  const char* keys;
  // The text also decides where the test looks: messages on row 4 from column 7, the truck's key
  // line on row 2 from column 27, and anything else as a prompt on row 2 from column 7.
  const char* shows;  // a prompt on row 2, the truck's key line, or the message
};

constexpr const char* kTruckLine = "Press F6 to change a field";
constexpr const char* kMessage = "Loaded and empty miles do not equal miles per week (press any key)";
constexpr const char* kFraction = "Miles per week has a fraction: enter whole miles (press any key)";
bool isMessage(std::string_view shows) { return shows == kMessage || shows == kFraction; }
constexpr const char* kMilesPrompt = "Enter miles per week:";
constexpr const char* kEmptyPrompt = "Enter empty miles per week:";
constexpr const char* kLoadedPrompt = "Enter loaded miles per week:";

// The steps run in order on one program. Loaded plus empty miles are rounded to a whole number, a
// half going to the even neighbour, and must then equal the miles per week: 1000.5 counts as 1000,
// but 1001.5 as 1002.
struct MilesCase {
  const char* name;
  std::vector<Step> steps;
  // All three are compared with the saved record, so figures that a case leaves alone must be
  // given here with their stored values.
  float miles, empty, loaded;  // as saved at the end
  // Equals the number of steps that end on a message, as each message beeps once.
  int beeps;
};

// The stored truck has 2000 miles a week, 1600 loaded and 400 empty.
const MilesCase kMilesCases[] = {
    {"after M: empty, loaded, and they agree",
     {{"<F6>M<Enter>", kMilesPrompt},
      {"1000<Enter>", kEmptyPrompt},
      {"200<Enter>", kLoadedPrompt},
      {"800<Enter>", kTruckLine}},
     1000,
     200,
     800,
     0},
    {"after M: a failed check asks empty and loaded again",
     {{"<F6>M<Enter>1000<Enter>200<Enter>700<Enter>", kMessage},
      {"x", kEmptyPrompt},
      {"300<Enter>", kLoadedPrompt},
      {"800<Enter>", kMessage},
      {"<F6>", kEmptyPrompt},
      {"300<Enter>700<Enter>", kTruckLine}},
     1000,
     300,
     700,
     2},
    {"loaded alone: a failed check asks loaded again until it fits",
     {{"<F6>Lo<Enter>1700<Enter>", kMessage},
      {"<Enter>", kLoadedPrompt},
      {"1500<Enter>", kMessage},
      {" ", kLoadedPrompt},
      {"1600.5<Enter>", kTruckLine}},
     2000,
     400,
     1600.5f,
     2},
    {"empty alone: no check, whatever the value",
     {{"<F6>mp<Enter>9999<Enter>", kTruckLine}, {"<F6>mp<Enter>0<Enter>", kTruckLine}},
     2000,
     0,
     1600,
     0},
    {"a sum of 1000.5 rounds to 1000",
     {{"<F6>M<Enter>1000<Enter>200.5<Enter>800<Enter>", kTruckLine}},
     1000,
     200.5f,
     800,
     0},
    {"a sum of 1001.5 rounds to 1002",
     {{"<F6>M<Enter>1002<Enter>201.5<Enter>800<Enter>", kTruckLine}},
     1002,
     201.5f,
     800,
     0},
    {"a sum of 1000.5 does not make 1001",
     {{"<F6>M<Enter>1001<Enter>200.5<Enter>800<Enter>", kMessage},
      {"x", kEmptyPrompt},
      {"201<Enter>800<Enter>", kTruckLine}},
     1001,
     201,
     800,
     1},
    // The ways out, when the repeated prompts could never make the miles agree.
    {"miles per week with a fraction: asked again from miles per week",
     {{"<F6>M<Enter>1000.5<Enter>0<Enter>1000<Enter>", kFraction},
      {"x", kMilesPrompt},
      {"1000<Enter>", kEmptyPrompt},
      {"0<Enter>", kLoadedPrompt},
      {"1000<Enter>", kTruckLine}},
     1000,
     0,
     1000,
     1},
    {"empty miles above miles per week, then loaded alone: from miles per week",
     {{"<F6>mp<Enter>2500<Enter>", kTruckLine},
      {"<F6>Lo<Enter>0<Enter>", kMessage},
      {"x", kMilesPrompt},
      {"3000<Enter>", kEmptyPrompt},
      {"2500<Enter>", kLoadedPrompt},
      {"500<Enter>", kTruckLine}},
     3000,
     2500,
     500,
     1},
    {"empty miles within miles per week: loaded alone is asked again",
     {{"<F6>mp<Enter>2000<Enter>", kTruckLine},
      {"<F6>Lo<Enter>5<Enter>", kMessage},
      {"x", kLoadedPrompt},
      {"0<Enter>", kTruckLine}},
     2000,
     2000,
     0,
     1},
};

// After a failed check the dialogue goes back only as far as it must: to the loaded miles if they
// alone were changed, to the empty miles after a change of miles per week. It returns to miles per
// week itself when that has a fraction, which no rounded sum can equal, or when the empty miles
// already exceed it, as with 2500 against 2000.
TEST(MilesDialogue, AsksWhatTheChangeNeedsUntilTheMilesAgree) {
  for (const MilesCase& c : kMilesCases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string before = standardTruckFile();
    folder.writeFile("trucknum.dat", before);
    FakePrinter printer;
    ProgramHarness program{folder.path(), printer};
    program.press("2<Enter>T100<Enter>");
    const int beeps = program.terminal().beeps;
    // Carries over from one step to the next, because the key that dismisses a message is the
    // first key of the following step.
    bool messageShown = false;
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.keys);
      program.press(step.keys);
      // Made a string so that the comparisons below go by content and not by pointer.
      const std::string shows = step.shows;
      if (isMessage(shows)) {
        EXPECT_EQ(program.textAt(4, 7, static_cast<int>(shows.size())), shows);
        EXPECT_EQ(program.coloursAt(4, 7), optionBarColours());
        EXPECT_FALSE(program.screen().cursorShape().visible) << "the message asks for a key, not an answer";
      } else if (shows == kTruckLine) {
        EXPECT_EQ(program.textAt(2, 27, 26), shows);
      } else {
        EXPECT_EQ(program.textAt(2, 7, static_cast<int>(shows.size())), shows);
        // Clears the prompt of leftovers up to column 68. The empty miles prompt has 27
        // characters, so the 35 columns from 34 on must be blank, with nothing of an earlier
        // prompt or its answer in them.
        EXPECT_EQ(program.textAt(2, 7 + static_cast<int>(shows.size()), 62 - static_cast<int>(shows.size())),
                  std::string(62 - shows.size(), ' '));
      }
      // The 66 columns are the full length of the longer message. Two message steps must not
      // follow each other in a case, since the border is expected here while the second message
      // would be covering it.
      if (messageShown) {
        // One key took the message away and the border line is whole again.
        EXPECT_EQ(program.textAt(4, 7, 66), kBorderUnderMessage);
        EXPECT_EQ(program.coloursAt(4, 7), normalColours());
      }
      messageShown = isMessage(shows);
    }
    EXPECT_EQ(program.terminal().beeps - beeps, c.beeps);
    // Looks one column past the number, where a digit left from a longer figure would show. This
    // has to come before F10, which leaves the truck's screen.
    EXPECT_EQ(program.textAt(5, 18, 1 + static_cast<int>(formatDisplayNumber(c.miles).size())),
              formatDisplayNumber(c.miles) + " ");
    program.press("<F10>");
    const TruckRecord got = recordOf(folder.readFile("trucknum.dat"), kTruck);
    // These are exact comparisons of floats. The fractions used in the cases all end in .5, which
    // a float holds exactly, so no tolerance is needed.
    EXPECT_EQ(got.milesPerWeek, c.miles);
    EXPECT_EQ(got.emptyMilesPerWeek, c.empty);
    EXPECT_EQ(got.loadedMilesPerWeek, c.loaded);
  }
}

}  // namespace
}  // namespace lodewise::testing
