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
constexpr int kFirstFigureRow = 6;
constexpr int kMessageRow = 19;
constexpr int kBottomRow = 22;
constexpr int kLabelColumn = 3;
// Each figure right-aligned so that it ends at its column.
constexpr std::array<int, 3> kValueEnds{45, 62, 79};
constexpr std::array<std::string_view, 3> kHeadings{"Plan", "Actual", "Difference"};

std::string displayText(const Measure& value) {
  if (!value) return "";
  return formatDisplayNumber(static_cast<float>(*value));
}

// The folder of the data files, for SQLite, which opens its files by name.
std::optional<std::string> dataFolder(Session& session) {
  if (const auto* posix = dynamic_cast<PosixFileSystem*>(&session.files)) return posix->folder();
  return std::nullopt;
}

void writeRight(Session& session, int row, int end, const std::string& text) {
  const int width = static_cast<int>(text.size());
  session.writeAt(row, end - width + 1, text);
}

void drawFrame(Session& session) {
  session.useNormalColours();
  session.writeAt(kTopRow, 1, kTop);
  for (int row = kTopRow + 1; row < kBottomRow; ++row) session.writeAt(row, 1, row == kHeadingRow + 1 ? kRule : kBlank);
  session.writeAt(kBottomRow, 1, kBottom);
}

void drawComparison(Session& session, const TruckRecord& record, const std::string& folder) {
  const DatePeriod period = thirteenWeeksTo(localToday());
  const std::string truck = actualsTruckName(record);
  session.useNormalColours();
  session.writeAt(kTruckRow, kLabelColumn, "Truck " + truck + "   " + period.from + " to " + period.to + "   13 weeks");
  ActualSums sums;
  try {
    const ActualsLog log(folder, ActualsLog::Use::read);
    sums = log.sumsOf(truck, period);
  } catch (const ActualsError& error) {
    session.useOptionBarColours();
    session.writeAt(kMessageRow, kLabelColumn, std::string(error.what()).substr(0, 76));
  }
  const PlanAgainstActual figures = comparePlanWithActual(record, sums, static_cast<double>(daysOf(period)) / 7);
  for (std::size_t i = 0; i < kHeadings.size(); ++i) {
    session.useNormalColours();
    writeRight(session, kHeadingRow, kValueEnds[i], std::string(kHeadings[i]) + " ");
  }
  int row = kFirstFigureRow;
  for (const ComparedFigureName& name : comparedFigureNames()) {
    session.useNormalColours();
    session.writeAt(row, kLabelColumn, std::string(name.label) + ":");
    const Measure& plan = figures.plan[name.figure];
    const Measure& actual = figures.actual[name.figure];
    const Measure difference = plan && actual ? Measure(*actual - *plan) : std::nullopt;
    session.useAnswerFieldColours();
    writeRight(session, row, kValueEnds[0], displayText(plan));
    writeRight(session, row, kValueEnds[1], displayText(actual));
    writeRight(session, row, kValueEnds[2], displayText(difference));
    ++row;
  }
  if (sums.loads == 0 && sums.fuelPurchases == 0) {
    session.useOptionBarColours();
    session.writeAt(kMessageRow + 1, kLabelColumn, kNothingLogged);
  }
}

}  // namespace

void showPlanAgainstActual(Session& session, const TruckRecord& record) {
  inModule(kModule, [&] {
    const Screen saved = session.console.screen();
    session.readColourScheme();
    drawFrame(session);
    if (const auto folder = dataFolder(session)) {
      drawComparison(session, record, *folder);
    } else {
      session.useOptionBarColours();
      session.writeAt(kMessageRow, kLabelColumn, "The log of loads and fuel is kept only in a folder on disk");
    }
    // Hidden while it waits: there is no answer to type.
    session.console.moveCursor(kBottomRow + 2, 1, 0);
    session.console.nextKey();
    session.console.screen().restore(saved);
  });
}

}  // namespace lodewise
