// F4 on a looked-up truck: the plan against the actual of the last 13 weeks
// from a real actuals.db, and the truck's screen given back as it was.
#include <gtest/gtest.h>

#include <vector>

#include "fleet/plan_against_actual.h"
#include "store/actuals_log.h"
#include "tui/look_up/modify_fixture.h"

namespace lodewise::testing {
namespace {

// Every cell, the cursor and its shape.
void expectSameScreen(const Screen& now, const Screen& before) {
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column)
      ASSERT_EQ(now.cell(row, column), before.cell(row, column)) << "row " << row << ", column " << column;
  EXPECT_EQ(now.rawCursorRow(), before.rawCursorRow());
  EXPECT_EQ(now.rawCursorColumn(), before.rawCursorColumn());
  EXPECT_EQ(now.cursorShape().visible, before.cursorShape().visible);
}

class PlanActualTest : public LookUpTest {
 protected:
  // Two weeks' worth of T100 within the last 13: 4200 miles for 5200; diesel
  // 800 gal for 3300, reefer fuel 80, DEF 40. And a load of long ago.
  void logTwoLoads() {
    const std::string today = localToday();
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    log.addLoads(std::vector<LoadRun>{{"T100", daysAfter(today, -10), 1500, 400, 2400, "L-1"},
                                      {"T100", daysAfter(today, -3), 1700, 600, 2800, "L-2"},
                                      {"T100", daysAfter(today, -200), 9000, 9000, 1, "OLD"},
                                      {"A1", daysAfter(today, -3), 1, 1, 1, "OTHER"}});
    log.addFuel(std::vector<FuelPurchase>{{"T100", daysAfter(today, -9), 500, 2000, "TX", FuelProduct::diesel, "1"},
                                          {"T100", daysAfter(today, -4), 300, 1300, "OK", FuelProduct::diesel, "2"},
                                          {"T100", daysAfter(today, -4), 20, 80, "OK", FuelProduct::reefer, "3"},
                                          {"T100", daysAfter(today, -2), 10, 40, "OK", FuelProduct::def, "4"}});
  }
  // The row of a figure: its label, then its plan, actual and difference.
  std::string figureRow(int row) { return program.textAt(row, 3, 77); }
};

TEST_F(PlanActualTest, F4ShowsThePlanBesideTheLoggedWeeksAndAnyKeyGivesTheTruckBack) {
  logTwoLoads();
  // An unsaved change first: the plan is the truck as it stands on the screen.
  program.press("2<Enter>T100<Enter><F6>P<Enter>2.5<Enter>");
  ASSERT_TRUE(showsTruckScreen());
  const Screen truckScreen = program.screen();
  const std::string keyLine = program.row(23);

  program.press("<F4>");
  EXPECT_NE(program.row(1).find("Plan against actual"), std::string::npos) << program.row(1);
  const std::string today = localToday();
  EXPECT_EQ(program.textAt(2, 3, 48), "Truck T100   " + daysAfter(today, -90) + " to " + today + "   13 weeks");
  EXPECT_EQ(program.row(23), keyLine) << "the key line stays";
  // 13 weeks: 4200 miles / 13, plan revenue 108040 / 4 = 27010.
  struct Row {
    int row;
    const char* text;
  };
  const Row rows[] = {
      {6, "Miles per week:                       2000         323.0769        -1676.923 "},
      {10, "Fuel price:                            2.5            4.125            1.625 "},
      {11, "Miles per gallon:                        5             5.25              .25 "},
      {12, "Fuel cost per mile:                     .5         .8142857         .3142857 "},
      {13, "Revenue:                             27010             5200           -21810 "},
  };
  for (const Row& r : rows) EXPECT_EQ(figureRow(r.row), r.text) << r.row;
  EXPECT_EQ(program.coloursAt(6, 3), normalColours());
  EXPECT_EQ(program.coloursAt(6, 44), answerColours());
  EXPECT_EQ(program.row(20).find("No loads or fuel"), std::string::npos);

  program.press("x");
  expectSameScreen(program.screen(), truckScreen);
  // The change is still there, unsaved: F9 leaves the file as it was.
  EXPECT_EQ(program.textAt(6, 26, 5), " 2.5 ");
  program.press("<F9>");
  EXPECT_EQ(file(), before);
}

TEST_F(PlanActualTest, ATruckWithNothingLoggedSaysSoAndEscape4OpensItToo) {
  logTwoLoads();
  program.press("2<Enter>A1<Enter>");
  ASSERT_TRUE(showsTruckScreen());
  const Screen truckScreen = program.screen();
  program.press("<F4>");
  // A1 has a load, but no fuel: the fuel figures and the costs are left out.
  EXPECT_EQ(figureRow(10), "Fuel price:                              2                                   ");
  program.press("<Enter>");
  expectSameScreen(program.screen(), truckScreen);
  program.press("<F8>Z9<Enter>");
  program.pressBytes("\x1b" "4");
  EXPECT_EQ(program.textAt(20, 3, 53), "No loads or fuel logged for this truck in these weeks");
  EXPECT_EQ(figureRow(6), "Miles per week:                       2000                                   ");
  program.press("<F5>");
  EXPECT_TRUE(showsTruckScreen());
  EXPECT_EQ(program.textAt(3, 20, 3), "Z9 ");
}

TEST_F(PlanActualTest, ALogThatCannotBeUsedIsNamedOnTheScreen) {
  folder.writeFile("actuals.db", std::string(4096, 'x'));
  program.press("2<Enter>T100<Enter><F4>");
  EXPECT_NE(program.row(19).find("actuals.db: not a database of lodewise's"), std::string::npos) << program.row(19);
  program.press("x");
  EXPECT_TRUE(showsTruckScreen());
  EXPECT_EQ(folder.readFile("actuals.db"), std::string(4096, 'x'));
}

}  // namespace
}  // namespace lodewise::testing
