// How the log's files are read: dates in their several forms, and columns
// found by the names fuel cards and load boards give them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/log_columns.h"
#include "cli/log_dates.h"

namespace lodewise::command {
namespace {

TEST(LogDates, ReadsTheFormsADateFormatNames) {
  struct Case {
    const char* format;
    const char* cell;
    std::optional<std::string> date;
  };
  // One-digit parts are accepted under MM and DD, and a two-digit year such as 26 reads as 2026.
  // The separator must match the format's own. A time after the date is dropped, while a stray
  // letter directly after it makes the whole cell unreadable.
  const Case cases[] = {
      {"MM/DD/YYYY", "03/02/2026", "2026-03-02"},
      {"MM/DD/YYYY", "3/2/2026", "2026-03-02"},
      {"M/D/YY", "3/2/26", "2026-03-02"},
      {"DD/MM/YYYY", "03/02/2026", "2026-02-03"},
      {"DD.MM.YYYY", "29.02.2024", "2024-02-29"},
      {"DD.MM.YYYY", "29.02.2025", std::nullopt},  // no such day
      {"YYYY-MM-DD", "2026-03-02 14:31:07", "2026-03-02"},
      {"MM/DD/YYYY", "13/02/2026", std::nullopt},
      {"MM/DD/YYYY", "03-02-2026", std::nullopt},
      {"MM/DD/YYYY", "03/02/2026x", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.format) + " " + c.cell);
    const auto format = DateFormat::named(c.format);
    // An assertion that stops the test, because the next line dereferences the optional.
    ASSERT_TRUE(format.has_value());
    EXPECT_EQ(format->read(c.cell), c.date);
  }
  // A format needs a day, a month and a year once each with nothing after them: the first name
  // lacks the year, the second repeats the month, the third has a letter too many.
  for (const char* notAFormat : {"MM/DD", "YYYY-MM-DD-MM", "MM/DD/YYYYX", ""})
    EXPECT_FALSE(DateFormat::named(notAFormat).has_value()) << notAFormat;
}

TEST(LogDates, AColumnIsReadMonthFirstUnlessItCouldBeReadBothWays) {
  struct Case {
    const char* what;
    std::vector<std::string_view> cells;
    std::optional<std::size_t> problemAt;
    std::optional<std::string> firstDate;
  };
  // 03/13/2026 can only be month first, so it settles 03/02/2026 in the same column as 2 March.
  // With 03/02 and 04/02 nothing settles the order, and the problem is put at cell 0. 25/02 cannot
  // be month first, so the problem is at its own index, 1. 03/03 is one date in either order, so
  // it needs no other cell to settle it, and ISO cells may stand beside it.
  const Case cases[] = {
      {"ISO", {"2026-03-02", "2026-12-31"}, std::nullopt, "2026-03-02"},
      {"month first, shown by a day above 12", {"03/02/2026", "03/13/2026"}, std::nullopt, "2026-03-02"},
      {"M/D/YY", {"3/2/26", "3/20/26"}, std::nullopt, "2026-03-02"},
      {"every date both ways", {"03/02/2026", "04/02/2026"}, 0u, std::nullopt},
      {"day first", {"03/02/2026", "25/02/2026"}, 1u, std::nullopt},
      {"the same both ways", {"03/03/2026", "2026-03-04"}, std::nullopt, "2026-03-03"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ColumnDates dates = readColumnDates(c.cells);
    EXPECT_EQ(dates.problemAt, c.problemAt) << dates.problem;
    // Cases that expect a problem give no first date, so the dates read for them are not looked
    // at.
    if (c.firstDate) {
      EXPECT_EQ(dates.dates[0], c.firstDate);
    }
  }
}

TEST(LogColumns, FindsTheUsualNamesWhateverTheirCaseAndPunctuation) {
  // "Card #" at 0 is a column that no expectation below claims, so the truck has to be found at 1
  // by its name, not by its position.
  const std::vector<std::string> fuelCard{"Card #", "UNIT NUMBER", "Trans. Date", "Location State/Province",
                                          "Product Code", "Qty", "Total Amount", "Transaction ID"};
  const ColumnFinding fuel = findLogColumns(fuelCard, fuelFileKind(), {});
  EXPECT_THAT(fuel.problems, ::testing::IsEmpty());
  EXPECT_EQ(fuel.at.at(LogField::truck), 1u);
  EXPECT_EQ(fuel.at.at(LogField::date), 2u);
  EXPECT_EQ(fuel.at.at(LogField::state), 3u);
  EXPECT_EQ(fuel.at.at(LogField::product), 4u);
  EXPECT_EQ(fuel.at.at(LogField::gallons), 5u);
  EXPECT_EQ(fuel.at.at(LogField::amount), 6u);
  EXPECT_EQ(fuel.at.at(LogField::reference), 7u);

  // A load board's: the pickup date before the delivery date, "Amount" as the pay.
  const std::vector<std::string> loadBoard{"Delivery Date", "Pickup Date", "Tractor", "Loaded", "Deadhead Miles",
                                           "Amount", "FSC", "Load Number"};
  const ColumnFinding loads = findLogColumns(loadBoard, loadFileKind(), {});
  EXPECT_THAT(loads.problems, ::testing::IsEmpty());
  EXPECT_EQ(loads.at.at(LogField::date), 1u);
  EXPECT_EQ(loads.at.at(LogField::pay), 5u);
  EXPECT_EQ(loads.at.at(LogField::fuelSurcharge), 6u);
  EXPECT_EQ(loads.at.at(LogField::reference), 7u);

  // Each map is field=column. The first moves the date from the pickup column, 1, to the delivery
  // column, 0, matching the header in spite of case. The second names a column the header lacks,
  // and the third an unknown field, although its column exists.
  const std::vector<std::string> maps{"date=delivery date", "pay=no such column", "weight=Tractor"};
  const ColumnFinding mapped = findLogColumns(loadBoard, loadFileKind(), maps);
  EXPECT_EQ(mapped.at.at(LogField::date), 0u);
  // The count is asserted first because the lines below index the problems, which come in the
  // order of the maps.
  ASSERT_EQ(mapped.problems.size(), 2u);
  EXPECT_THAT(mapped.problems[0], ::testing::HasSubstr("no column 'no such column' in the header"));
  EXPECT_THAT(mapped.problems[1], ::testing::HasSubstr("has no field 'weight'"));
}

}  // namespace
}  // namespace lodewise::command
