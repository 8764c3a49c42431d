/*
 * Lays a table of plan, actual and difference over the current screen, waits for a key and puts
 * the old screen back. showPlanAgainstActual saves the screen, then draws the frame, and
 * drawComparison fills it from the truck record and the sums read from the actuals log. The log
 * needs a folder on disk, so with any other file system a message takes the table's place.
 */
#include "tui/screens/plan_actual_screen.h"

#include <array>
#include <string>
#include <string_view>

#include "core/error.h"
#include "core/number_text.h"
#include "fleet/plan_against_actual.h"
#include "store/actuals_log.h"
#include "store/posix_file_system.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "MODIFY";

constexpr std::string_view kTop =
    "╔═════════════════════════════╡ Plan against actual ╞══════════════════════════╗";
constexpr std::string_view kBlank =
    "║                                                                              ║";
constexpr std::string_view kRule =
    "╟──────────────────────────────────────────────────────────────────────────────╢";
constexpr std::string_view kBottom =
    "╚════════════════════════════════╡ Press any key to go back ╞══════════════════╝";
constexpr std::string_view kNothingLogged = "No loads or fuel logged for this truck in these weeks";

// Rows 1-22, as the analysis form: the key line on row 23 stays as it is.
constexpr int kTopRow = 1;
constexpr int kTruckRow = 2;
constexpr int kHeadingRow = 4;
// The figures run down from row 6, below the rule in row 5; thirteen of them fit before the
// message row, 19.
constexpr int kFirstFigureRow = 6;
constexpr int kMessageRow = 19;
constexpr int kBottomRow = 22;
constexpr int kLabelColumn = 3;
// Each figure right-aligned so that it ends at its column.
constexpr std::array<int, 3> kValueEnds{45, 62, 79};
constexpr std::array<std::string_view, 3> kHeadings{"Plan", "Actual", "Difference"};

// A missing value gives empty text, so its place stays blank and cannot be mistaken for a figure
// of 0.
std::string displayText(const Measure& value) {
  if (!value) return "";
  return formatDisplayNumber(static_cast<float>(*value));
}

// The folder of the data files, for SQLite, which opens its files by name.
std::optional<std::string> dataFolder(ScreenContext& context) {
  // The cast gives null when the files are not in a PosixFileSystem, and the caller then shows a
  // message.
  if (const auto* posix = dynamic_cast<PosixFileSystem*>(&context.files)) return posix->folder();
  return std::nullopt;
}

// Four characters ending at column 45 start at 45 - 4 + 1 = 42. The width is counted in bytes, so
// the text must be plain ASCII to line up.
void writeRight(ScreenContext& context, int row, int end, const std::string& text) {
  const int width = static_cast<int>(text.size());
  context.writeAt(row, end - width + 1, text);
}

void drawFrame(ScreenContext& context) {
  context.useNormalColours();
  context.writeAt(kTopRow, 1, kTop);
  for (int row = kTopRow + 1; row < kBottomRow; ++row) context.writeAt(row, 1, row == kHeadingRow + 1 ? kRule : kBlank);
  context.writeAt(kBottomRow, 1, kBottom);
}

void drawComparison(ScreenContext& context, const TruckRecord& record, const std::string& folder) {
  const DatePeriod period = thirteenWeeksTo(localToday());
  const std::string truck = actualsTruckName(record);
  context.useNormalColours();
  context.writeAt(kTruckRow, kLabelColumn, "Truck " + truck + "   " + period.from + " to " + period.to + "   13 weeks");
  // Declared outside the try so that a log that cannot be read leaves the sums at their defaults
  // and the plan is still shown.
  ActualSums sums;
  try {
    const ActualsLog log(folder, ActualsLog::Use::read);
    sums = log.sumsOf(truck, period);
  } catch (const ActualsError& error) {
    context.useOptionBarColours();
    // From column 3, 76 characters end at column 78, inside the frame.
    context.writeAt(kMessageRow, kLabelColumn, std::string(error.what()).substr(0, 76));
  }
  // Dividing as a double keeps part weeks: 91 days give 13.0 weeks, 90 about 12.86.
  const PlanAgainstActual figures = comparePlanWithActual(record, sums, static_cast<double>(daysOf(period)) / 7);
  for (std::size_t i = 0; i < kHeadings.size(); ++i) {
    context.useNormalColours();
    // The trailing blank puts the last letter of "Plan" in column 44, one short of the end column
    // 45.
    writeRight(context, kHeadingRow, kValueEnds[i], std::string(kHeadings[i]) + " ");
  }
  int row = kFirstFigureRow;
  for (const ComparedFigureName& name : comparedFigureNames()) {
    context.useNormalColours();
    context.writeAt(row, kLabelColumn, std::string(name.label) + ":");
    const Measure& plan = figures.plan[name.figure];
    const Measure& actual = figures.actual[name.figure];
    // Actual less plan, so a plan of 100 and an actual of 120 give 20, and a negative figure means
    // less than planned. With either side missing there is no difference.
    const Measure difference = plan && actual ? Measure(*actual - *plan) : std::nullopt;
    context.useAnswerFieldColours();
    writeRight(context, row, kValueEnds[0], displayText(plan));
    writeRight(context, row, kValueEnds[1], displayText(actual));
    writeRight(context, row, kValueEnds[2], displayText(difference));
    ++row;
  }
  if (sums.loads == 0 && sums.fuelPurchases == 0) {
    context.useOptionBarColours();
    context.writeAt(kMessageRow + 1, kLabelColumn, kNothingLogged);
  }
}

}  // namespace

void showPlanAgainstActual(ScreenContext& context, const TruckRecord& record) {
  inModule(kModule, [&] {
    // A copy, taken before the first write, since the table is drawn on the same console.
    const Screen saved = context.console.screen();
    context.readColourScheme();
    drawFrame(context);
    if (const auto folder = dataFolder(context)) {
      drawComparison(context, record, *folder);
    } else {
      context.useOptionBarColours();
      context.writeAt(kMessageRow, kLabelColumn, "The log of loads and fuel is kept only in a folder on disk");
    }
    // Hidden while it waits: there is no answer to type.
    context.console.moveCursor(kBottomRow + 2, 1, 0);
    // The key is dropped, so it does not also act on the screen that comes back.
    context.console.nextKey();
    context.console.screen().restore(saved);
  });
}

}  // namespace lodewise
