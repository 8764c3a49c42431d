#include "tui/truck_list/truck_list_screen.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "tui/form/analysis_form.h"
#include "tui/truck_list/list_position.h"
#include "core/error.h"
#include "tui/console/keys.h"
#include "tui/screens/framed_screen.h"

namespace lodewise {

namespace {

constexpr std::string_view kModule = "TRUCKLIST";

// The frame, the column headings and the key line; rows 6-20 hold a page of
// trucks and row 22 the fleet's sums.
constexpr int kTitleRow = 1;
constexpr int kFirstLineRow = 6;
constexpr int kFleetRow = 22;
constexpr int kBottomRow = 23;
constexpr int kKeyLineRow = 24;

constexpr std::array<std::string_view, 5> kHead{
    "╔══════════════════════════════╡ STORED TRUCKS ╞═══════════════════════════════╗",
    "║ Truck                Total         Total   Net pre-tax       Cost Break-even ║",
    "║ number             revenue      expenses      earnings   per mile    pay per ║",
    "║                                                                  loaded mile ║",
    "╟──────────────────────────────────────────────────────────────────────────────╢",
};
constexpr std::string_view kFramedBlank =
    "║                                                                              ║";
constexpr std::string_view kRule =
    "╟──────────────────────────────────────────────────────────────────────────────╢";
constexpr std::string_view kBottom =
    "╚══╡ ■ marked for deletion ╞═══════════════════════════════════════════════════╝";
constexpr std::string_view kBottomMarksUnknown =
    "╚══╡ del.dat cannot be read: no marks shown ╞══════════════════════════════════╝";
constexpr std::string_view kKeyLine =
    " Enter take truck   F10 or Esc back   Up Down PgUp PgDn Home End   Type to find ";
constexpr std::string_view kNoTrucks = "No trucks are stored";

// The columns of a line: the number from column 3, the sign in column 14,
// and each figure right-aligned in its room, ending under its heading.
constexpr int kNumberColumn = 3;
constexpr int kSignColumn = 14;
constexpr std::string_view kMarkedSign = "■";
struct FigureColumn {
  int column;
  int room;
};
constexpr FigureColumn kRevenueColumn{16, 13};
constexpr FigureColumn kExpensesColumn{30, 13};
constexpr FigureColumn kNetColumn{44, 13};
constexpr FigureColumn kCostPerMileColumn{58, 10};
constexpr FigureColumn kBreakEvenColumn{69, 10};
constexpr int kInnerColumn = 2;
constexpr int kInnerWidth = 78;

// What has been typed to find a truck, in the bottom border.
constexpr int kFindColumn = 58;
constexpr std::string_view kFindLabel = "╡ Find: ";
constexpr std::string_view kFindEnd = " ╞";
constexpr int kFindRoom = 10;

// F10 leaves the list, as Escape does; Escape and any other digit is the
// digit, typed to find a truck.
const ActionKeys kListKeys{keys::f10};

class TruckListScreen {
 public:
  TruckListScreen(ScreenContext& context, const DeletionMarks& marks)
      : context_(context),
        list_(context.fleet.list(marks)),
        position_(static_cast<int>(list_.lines.size()), kTruckListPageSize) {}

  std::optional<std::string> run() {
    drawAll();
    for (;;) {
      const std::string key = context_.console.nextKey(kListKeys);
      if (key == keys::enter) {
        if (!list_.lines.empty()) return list_.lines[selectedIndex()].figures.truckNumber;
        context_.console.beep();
      } else if (key == std::string{keys::kEscape}) {
        // Spent here: a digit typed next is typed at the prompt, not Escape
        // and a digit (Escape 0 there would leave it).
        context_.console.escapeTaken();
        return std::nullopt;
      } else if (key == keys::f10) {
        return std::nullopt;
      } else {
        const int top = position_.top();
        const int selected = position_.selected();
        handle(key);
        redraw(top, selected);
      }
    }
  }

 private:
  std::size_t selectedIndex() const { return static_cast<std::size_t>(position_.selected()); }

  void handle(const std::string& key) {
    if (position_.move(key)) {
      typed_.clear();
    } else if (key == keys::backspace) {
      if (typed_.empty()) return;
      typed_.pop_back();
      if (!typed_.empty()) find(typed_);
    } else if (key.size() == 1 && key[0] >= 32 && key[0] <= 126) {
      if (static_cast<int>(typed_.size()) < kFindRoom && find(typed_ + key)) {
        typed_ += key;
      } else {
        context_.console.beep();
      }
    }
  }

  bool find(const std::string& typed) {
    const auto line = firstLineStartingWith(list_.lines, typed);
    if (line) position_.select(*line);
    return line.has_value();
  }

  // Only what the key changed: the whole page when it turned, otherwise the
  // line left and the line selected.
  void redraw(int top, int selected) {
    if (position_.top() != top) {
      drawPage();
    } else if (position_.selected() != selected) {
      drawLine(selected);
      drawLine(position_.selected());
    }
    drawFind();
  }

  void drawAll() {
    Console& console = context_.console;
    context_.readColourScheme();
    console.moveCursor(1, 1, 0);
    const std::array<std::string_view, kBottomRow> frame = frameLines();
    drawFrame(context_, {frame, kTitleRow, 1, false});
    context_.useOptionBarColours();
    context_.writeAt(kKeyLineRow, 1, kKeyLine);
    if (list_.lines.empty()) context_.writeAt(kFirstLineRow, kNumberColumn, kNoTrucks);
    drawPage();
    drawFleet();
  }

  // Rows 1 to 23: the heading, a framed blank row for each line of a page
  // and for the fleet's sums, the rule between them, and the bottom border,
  // which says whether the marks could be read.
  std::array<std::string_view, kBottomRow> frameLines() const {
    std::array<std::string_view, kBottomRow> lines;
    lines.fill(kFramedBlank);
    std::copy(kHead.begin(), kHead.end(), lines.begin() + (kTitleRow - 1));
    lines[kFirstLineRow + kTruckListPageSize - 1] = kRule;
    lines[kBottomRow - 1] = list_.marksKnown ? kBottom : kBottomMarksUnknown;
    return lines;
  }

  void drawPage() {
    for (int i = 0; i < kTruckListPageSize; ++i) {
      const int line = position_.top() + i;
      if (line < static_cast<int>(list_.lines.size())) {
        drawLine(line);
      } else if (!list_.lines.empty()) {
        context_.useNormalColours();
        context_.blanksAt(kFirstLineRow + i, kInnerColumn, kInnerWidth);
      }
    }
  }

  void drawLine(int line) {
    const TruckListLine& truck = list_.lines[static_cast<std::size_t>(line)];
    const int row = kFirstLineRow + line - position_.top();
    const bool selected = line == position_.selected();
    auto base = [&] { selected ? context_.useSelectionBarColours() : context_.useNormalColours(); };
    auto figure = [&] { selected ? context_.useSelectionBarColours() : context_.useAnswerFieldColours(); };
    base();
    context_.blanksAt(row, kInnerColumn, kInnerWidth);
    figure();
    // The number as stored: bytes of the screen alphabet.
    context_.console.moveCursor(row, kNumberColumn);
    context_.console.writeText(truck.figures.truckNumber);
    if (truck.marked) {
      base();
      context_.writeAt(row, kSignColumn, kMarkedSign);
    }
    showFigure(row, kRevenueColumn, truck.figures.totalRevenue, figure);
    showFigure(row, kExpensesColumn, truck.figures.totalExpenses, figure);
    showFigure(row, kNetColumn, truck.figures.netPreTaxEarnings, figure);
    showFigure(row, kCostPerMileColumn, truck.figures.averageCostPerMile, figure);
    showFigure(row, kBreakEvenColumn, truck.figures.breakEvenPayPerLoadedMile, figure);
  }

  void drawFleet() {
    const FleetTotals& fleet = list_.fleet;
    auto figure = [&] { context_.useAnswerFieldColours(); };
    figure();
    const std::string count = std::to_string(fleet.trucks);
    context_.writeAt(kFleetRow, kNumberColumn, count);
    context_.useNormalColours();
    context_.console.writeText(fleet.trucks == 1 ? " truck" : " trucks");
    showFigure(kFleetRow, kRevenueColumn, fleet.totalRevenue, figure);
    showFigure(kFleetRow, kExpensesColumn, fleet.totalExpenses, figure);
    showFigure(kFleetRow, kNetColumn, fleet.netPreTaxEarnings, figure);
    showFigure(kFleetRow, kCostPerMileColumn, fleet.costPerMile, figure);
  }

  // A figure right-aligned in its room; one that cannot be computed leaves
  // the room blank.
  template <class Colours>
  void showFigure(int row, FigureColumn place, const ComputedFigure& value, Colours colours) {
    if (!value.computable()) return;
    std::string text = fitToRoom(value.value(), place.room);
    text.erase(text.find_last_not_of(' ') + 1);
    colours();
    context_.console.moveCursor(row, place.column + place.room - static_cast<int>(text.size()));
    context_.console.writeText(text);
  }

  void drawFind() {
    if (typed_ == shownTyped_) return;
    shownTyped_ = typed_;
    context_.useNormalColours();
    if (typed_.empty()) {
      context_.writeAt(kBottomRow, 1, list_.marksKnown ? kBottom : kBottomMarksUnknown);
      return;
    }
    context_.writeAt(kBottomRow, kFindColumn, kFindLabel);
    context_.useAnswerFieldColours();
    std::string shown = typed_;
    shown.resize(kFindRoom, ' ');
    context_.console.writeText(shown);
    context_.useNormalColours();
    context_.console.writeUtf8(kFindEnd);
  }

  ScreenContext& context_;
  TruckList list_;
  ListPosition position_;
  std::string typed_;
  std::string shownTyped_;
};

}  // namespace

std::optional<std::string> chooseTruckFromList(ScreenContext& context, const DeletionMarks& marks) {
  return inModule(kModule, [&] {
    const Screen saved = context.console.screen();
    TruckListScreen list(context, marks);
    std::optional<std::string> chosen = list.run();
    context.console.screen().restore(saved);
    return chosen;
  });
}

}  // namespace lodewise
