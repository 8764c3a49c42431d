/*
 * Lays out the fleet's rows as text in two passes. The constructor chooses the columns, measure()
 * widens them and records the extreme nets, top() fixes which columns stay and how wide the bar
 * is, and line() and bottom() only read that layout. Each column carries a function that turns a
 * row and its figures into a Cell, so measuring and printing go through the same text. Every row
 * must be measured before top(), since widths and bar scale hold for the whole table. Colour goes
 * on after padding, because its escape codes take bytes but no columns.
 */
#include "cli/fleet_table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "cli/number_format.h"
#include "core/number_text.h"

namespace lodewise::command {

namespace {

constexpr std::string_view kRed = "\x1b[31m";
constexpr std::string_view kPlain = "\x1b[0m";
constexpr int kGap = 2;
constexpr int kBarWidthOffTerminal = 30;
// Below this width no bar is drawn at all.
constexpr int kSmallestBar = 10;
constexpr int kWidestBar = 50;

// What one column shows for one row. An empty text stands for a figure that is not computable;
// loss asks for red.
struct Cell {
  std::string text;
  bool loss = false;
};

// The loss is read from the printed text, not from the value, so the colour agrees with the sign
// shown. With signed_, a gain of 250 becomes "+250", while a change that prints as "0" gets no
// sign.
Cell money(const ComputedFigure& figure, bool signed_ = false) {
  if (!figure.computable()) return {};
  std::string text = fixedNumber(figure.value(), 0);
  if (signed_ && text.front() != '-' && text != "0") text.insert(0, "+");
  return {text, text.front() == '-'};
}

// Here the value itself decides the loss, before it is rounded to three decimals.
Cell perMile(const ComputedFigure& figure) {
  return figure.computable() ? Cell{fixedNumber(figure.value(), 3), figure.value() < 0} : Cell{};
}

Cell percent(const ComputedFigure& figure) {
  return figure.computable() ? Cell{fixedNumber(figure.value(), 1) + "%", figure.value() < 0} : Cell{};
}

// Characters on the screen: every code point of the text takes one column
// (truck numbers come from code page 437, whose characters all do).
int columnsOf(std::string_view utf8) {
  // Counts the bytes that start a code point: UTF-8 continuation bytes have 10 as their top bits
  // and are skipped, so "é" is two bytes but one column. Padding by size() would push such rows
  // out of line.
  return static_cast<int>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

struct Column {
  std::string heading;
  bool left = false;
  int priority = 0;  // the higher, the sooner it is left out for want of room
  std::function<Cell(const FleetRow&, const TruckFigures&)> cellOf;
  // Starts at the heading's width and grows with the measured rows.
  int width = 0;
};

Column column(std::string heading, int priority, std::function<Cell(const FleetRow&, const TruckFigures&)> cellOf) {
  return Column{std::move(heading), false, priority, std::move(cellOf), 0};
}

// A text wider than the column comes back whole, as the pad never falls below 0.
std::string padded(const std::string& text, int width, bool left) {
  const std::string pad(static_cast<std::size_t>(std::max(0, width - columnsOf(text))), ' ');
  return left ? text + pad : pad + text;
}

class Painter {
 public:
  explicit Painter(bool colour) : colour_(colour) {}
  std::string loss(const std::string& text, bool isLoss) const {
    return colour_ && isLoss && !text.empty() ? std::string(kRed) + text + std::string(kPlain) : text;
  }

 private:
  bool colour_;
};

// Net earnings drawn to scale: gains to the right of the axis, losses to its
// left, the axis only when some truck loses money.
class Bars {
 public:
  // The largest gain and the largest loss of the trucks (0 when none has one).
  Bars(double mostGain, double mostLoss, int width, bool utf8)
      : width_(width), utf8_(utf8), mostGain_(mostGain), mostLoss_(mostLoss) {
    // With a loss somewhere, one column goes to the axis and the rest is shared in proportion. A
    // width of 30, a top gain of 3000 and a top loss of 1000 give 29 * 1000 / 4000 = 7.25, so 7
    // columns for losses and 22 for gains.
    if (mostLoss_ > 0) {
      lossWidth_ = mostGain_ > 0 ? static_cast<int>(roundHalfAwayFromZero((width_ - 1) * mostLoss_ / (mostLoss_ + mostGain_)))
                                 : width_ - 1;
      gainWidth_ = width_ - 1 - lossWidth_;
    } else {
      gainWidth_ = width_;
    }
  }

  // The bar and whether it is a loss.
  std::pair<std::string, bool> bar(const std::optional<float>& net) const {
    // A width of 0 must return before lossWidth_ is used: the constructor works from width_ - 1
    // and can leave it at -1, which as a std::size_t would be a huge string length.
    if (!net || width_ == 0) return {std::string(static_cast<std::size_t>(width_), ' '), false};
    const double value = *net;
    std::string left(static_cast<std::size_t>(lossWidth_), ' ');
    std::string right;
    if (value < 0) {
      // Losses are drawn in whole cells that end at the axis. With 7 columns for a top loss of
      // 1000, a loss of 500 is 3.5 cells, rounded to 4, after 3 spaces.
      const int cells = static_cast<int>(roundHalfAwayFromZero(-value / mostLoss_ * lossWidth_));
      left = std::string(static_cast<std::size_t>(lossWidth_ - cells), ' ');
      for (int i = 0; i < std::max(cells, 1); ++i) left += utf8_ ? "█" : "#";
      if (cells == 0) left.erase(0, 1);
    } else if (value > 0) {
      // mostGain_ is above 0 here as long as this row was measured, so the division holds.
      right = gains(value / mostGain_ * gainWidth_);
    }
    const std::string axis = mostLoss_ > 0 ? (utf8_ ? "│" : "|") : "";
    // Nothing pads the right side, as the bar is the last thing on its line.
    return {left + axis + right, value < 0};
  }
  bool hasAxis() const { return mostLoss_ > 0; }
  int lossWidth() const { return lossWidth_; }

 private:
  // Whole blocks, then an eighth block for the rest (plain # in ASCII).
  std::string gains(double cells) const {
    std::string text;
    if (!utf8_) return std::string(static_cast<std::size_t>(std::max(1L, roundHalfAwayFromZero(cells))), '#');
    static constexpr std::array<std::string_view, 8> kEighths{"", "▏", "▎", "▍", "▌", "▋", "▊", "▉"};
    // Rounded to eighths of a cell, and at least one, so that a tiny gain still shows. A gain of
    // 500 against a top of 3000 over 22 columns is 3.67 cells, or 29 eighths: 3 whole blocks and
    // the block for 5. In ASCII the same gain is 4 signs.
    const long eighths = std::max(1L, roundHalfAwayFromZero(cells * 8));
    for (long i = 0; i < eighths / 8; ++i) text += "█";
    text += kEighths[static_cast<std::size_t>(eighths % 8)];
    return text;
  }

  int width_;
  bool utf8_;
  double mostGain_ = 0;
  double mostLoss_ = 0;
  int lossWidth_ = 0;
  int gainWidth_ = 0;
};

// The columns and the gaps between them, without the bar: widths of 8, 6 and 10 take 24 + 2 * 2 =
// 28. There must be at least one column; top() never goes below two.
int tableWidth(const std::vector<Column>& columns) {
  int width = 0;
  for (const Column& c : columns) width += c.width;
  return width + kGap * static_cast<int>(columns.size() - 1);
}

std::string totalsLines(const FleetTotals& fleet, const ComputedFigure& totalChange, bool withChange,
                        const Painter& paint) {
  std::vector<std::pair<std::string, Cell>> lines{
      {"Total revenue", money(fleet.totalRevenue)},
      {"Total expenses", money(fleet.totalExpenses)},
      {"Net pre-tax earnings", money(fleet.netPreTaxEarnings)},
      {"Fleet cost per mile", perMile(fleet.costPerMile)},
  };
  if (withChange) lines.emplace_back("Change in net", money(totalChange, true));
  // Must keep the order of lines, as the loop pairs the two by index. totalChange is listed even
  // when it has no line; the loop stops at the end of lines and then never reaches it.
  const std::vector<const ComputedFigure*> figures{&fleet.totalRevenue, &fleet.totalExpenses, &fleet.netPreTaxEarnings,
                                                   &fleet.costPerMile, &totalChange};
  // Only computable figures count towards this width. The others have an empty cell, and their
  // reason is printed unpadded.
  int width = 0;
  for (const auto& [label, cell] : lines) width = std::max(width, columnsOf(cell.text));
  std::string text = std::to_string(fleet.trucks) + (fleet.trucks == 1 ? " truck\n" : " trucks\n");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& [label, cell] = lines[i];
    const std::string value = figures[i]->computable() ? padded(cell.text, width, false)
                                                       : "not computable: " + figures[i]->reason();
    // 22 leaves two spaces after the longest label, "Net pre-tax earnings".
    text += padded(label, 22, true) + paint.loss(value, cell.loss) + "\n";
  }
  return text;
}

std::optional<float> netOf(const TruckFigures& figures) {
  return figures.netPreTaxEarnings.computable() ? std::optional<float>(figures.netPreTaxEarnings.value())
                                                : std::nullopt;
}

}  // namespace

struct FleetTable::Layout {
  std::vector<Column> columns;
  bool anyMarked = false;
  double mostGain = 0;
  // Kept as a positive amount: a worst net of -1200 is stored as 1200.
  double mostLoss = 0;
  int barWidth = 0;
  // Empty until top(), since the scale needs the extremes of all the rows.
  std::optional<Bars> bars;
};

// The body reads options_, because options has been moved from by then. Priorities rise from left
// to right, so top() drops columns from the right: Miles/year first, then Expenses, and never
// Truck or Net.
FleetTable::FleetTable(FleetTableOptions options) : options_(std::move(options)), layout_(std::make_unique<Layout>()) {
  std::vector<Column>& columns = layout_->columns;
  columns.push_back(column("Truck", 0, [](const FleetRow& row, const TruckFigures&) {
    return Cell{numberForDisplay(row.stored.record.truckNumber) + (row.stored.markedForDeletion ? " *" : "")};
  }));
  columns.back().left = true;
  columns.push_back(column("Net", 0, [](const FleetRow&, const TruckFigures& f) { return money(f.netPreTaxEarnings); }));
  if (!options_.replacements.empty())
    columns.push_back(column("Change", 1, [](const FleetRow& row, const TruckFigures&) { return money(row.netChange, true); }));
  columns.push_back(
      column("Break-even", 2, [](const FleetRow&, const TruckFigures& f) { return perMile(f.breakEvenPayPerLoadedMile); }));
  if (options_.target)
    columns.push_back(column("For " + fixedNumber(*options_.target, 0), 3,
                             [](const FleetRow&, const TruckFigures& f) { return perMile(f.rateForTargetNet); }));
  columns.push_back(column("Cost/mile", 4, [](const FleetRow&, const TruckFigures& f) { return perMile(f.averageCostPerMile); }));
  columns.push_back(column("Margin", 5, [](const FleetRow&, const TruckFigures& f) { return percent(f.marginPercent); }));
  columns.push_back(column("Revenue", 6, [](const FleetRow&, const TruckFigures& f) { return money(f.totalRevenue); }));
  columns.push_back(column("Expenses", 7, [](const FleetRow&, const TruckFigures& f) { return money(f.totalExpenses); }));
  // money() serves for miles too: it asks for no decimals and adds no currency sign.
  columns.push_back(column("Miles/year", 8, [](const FleetRow&, const TruckFigures& f) { return money(f.annualMiles); }));
  for (Column& c : columns) c.width = columnsOf(c.heading);
}

// Defined here, where Layout is complete: the header only declares it, and unique_ptr cannot
// delete an incomplete type.
FleetTable::~FleetTable() = default;

void FleetTable::measure(const FleetRow& row, const TruckFigures& figures) {
  Layout& layout = *layout_;
  layout.anyMarked = layout.anyMarked || row.stored.markedForDeletion;
  // Columns that top() will drop are measured as well, since what fits is known only after the
  // last row.
  for (Column& c : layout.columns) c.width = std::max(c.width, columnsOf(c.cellOf(row, figures).text));
  if (const std::optional<float> net = netOf(figures)) {
    layout.mostGain = std::max(layout.mostGain, static_cast<double>(*net));
    layout.mostLoss = std::max(layout.mostLoss, -static_cast<double>(*net));
  }
}

std::string FleetTable::top() {
  Layout& layout = *layout_;
  std::vector<Column>& columns = layout.columns;
  // Fitted to the terminal: the columns least needed go first, before the
  // bar, which keeps room for at least its smallest width.
  // The last column stays free: a line that fills the width makes some
  // terminals wrap before the line end.
  const int room = options_.terminal.width > 0 ? options_.terminal.width - 1 : 0;
  // A terminal 80 wide has a room of 79, of which 67 is for columns. If they take 60, the bar gets
  // 79 - 60 - 2 = 17.
  const int roomForColumns = room - kGap - kSmallestBar;
  while (room > 0 && tableWidth(columns) > roomForColumns && columns.size() > 2) {
    const auto least = std::max_element(columns.begin(), columns.end(),
                                        [](const Column& a, const Column& b) { return a.priority < b.priority; });
    // Truck and Net have priority 0 and stay, even when they alone are too wide.
    if (least->priority == 0) break;
    columns.erase(least);
  }
  int barWidth = kBarWidthOffTerminal;
  if (room > 0) barWidth = std::min(kWidestBar, room - tableWidth(columns) - kGap);
  // Reached when the columns that must stay leave too little room; the table then goes without
  // bars.
  if (barWidth < kSmallestBar) barWidth = 0;
  layout.barWidth = barWidth;
  layout.bars.emplace(layout.mostGain, layout.mostLoss, barWidth, options_.terminal.utf8);
  const Bars& bars = *layout.bars;

  std::string text;
  if (!options_.replacements.empty()) {
    text += "With";
    for (std::size_t i = 0; i < options_.replacements.size(); ++i)
      text += (i == 0 ? " " : ", ") + options_.replacements[i];
    text += " (nothing is saved)\n\n";
  }
  std::string heading;
  for (std::size_t c = 0; c < columns.size(); ++c)
    heading += (c == 0 ? "" : std::string(kGap, ' ')) + padded(columns[c].heading, columns[c].width, columns[c].left);
  if (barWidth > 0) {
    // Over the gains when there is room, else as far right as it fits.
    const std::string title = barWidth >= 12 ? "Net earnings" : "Net";
    // The title starts at the axis. In a bar of 30 with 7 columns of losses it is set in by 7;
    // with 25 columns of losses, by 30 - 12 = 18, so that it ends where the bar does.
    const int at = std::min(bars.hasAxis() ? bars.lossWidth() : 0, barWidth - static_cast<int>(title.size()));
    heading += std::string(static_cast<std::size_t>(kGap + std::max(0, at)), ' ') + title;
  }
  while (!heading.empty() && heading.back() == ' ') heading.pop_back();
  text += heading + "\n";
  return text;
}

std::string FleetTable::line(const FleetRow& row, const TruckFigures& figures) const {
  const Layout& layout = *layout_;
  const Painter paint(options_.terminal.colour);
  std::string line;
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    const Column& column = layout.columns[c];
    const Cell cell = column.cellOf(row, figures);
    line += (c == 0 ? "" : std::string(kGap, ' ')) + paint.loss(padded(cell.text, column.width, column.left), cell.loss);
  }
  if (layout.barWidth > 0) {
    // top() sets bars together with barWidth, so bars holds a value whenever the width is above 0.
    const auto [bar, loss] = layout.bars->bar(netOf(figures));
    line += std::string(kGap, ' ') + paint.loss(bar, loss);
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line + "\n";
}

std::string FleetTable::bottom(const FleetTotals& fleet, const ComputedFigure& totalChange) const {
  std::string text;
  if (layout_->anyMarked) text += "* marked for deletion\n";
  // Without replacements totalChange is not printed, whatever it holds.
  text += "\n" + totalsLines(fleet, totalChange, !options_.replacements.empty(), Painter(options_.terminal.colour));
  return text;
}

}  // namespace lodewise::command
