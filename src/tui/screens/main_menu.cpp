#include "tui/screens/main_menu.h"

#include <array>
#include <string_view>

#include "tui/console/keys.h"

namespace lodewise {

namespace {

constexpr int kBoxColumn = 19;
constexpr int kCaptionColumn = 31;
constexpr int kFirstCaptionRow = 12;

constexpr std::array<std::string_view, 15> kBox{
    "╔═══════════════════════════════════════════╗",
    "║       ZOL LODEWISE ANALYSIS VER 1.1       ║",
    "╟───────────────────────────────────────────╢",
    "║                MAIN MENU                  ║",
    "╠═══════════════════════════════════════════╣",
    "║                                           ║",
    "║           1.Add new truck                 ║",
    "║           2.Look up truck                 ║",
    "║           3.Change screen colors          ║",
    "║           4.Delete a truck                ║",
    "║           5.Exit program                  ║",
    "║                                           ║",
    "║           SELECT DESIRED NUMBER           ║",
    "║              AND PRESS ENTER              ║",
    "╚═══════════════════════════════════════════╝",
};

constexpr std::array<std::string_view, 5> kCaptions{
    "1.Add new truck", "2.Look up truck", "3.Change screen colors", "4.Delete a truck",
    "5.Exit program",
};

void showCaption(Session& session, int option) {
  session.writeAt(kFirstCaptionRow + option - 1, kCaptionColumn,
                  kCaptions[static_cast<std::size_t>(option - 1)]);
}

void selectOption(Session& session, int option) {
  session.useNormalColours();
  for (int other = 1; other <= 5; ++other)
    if (other != option) showCaption(session, other);
  session.useSelectionBarColours();
  showCaption(session, option);
}

}  // namespace

void drawMainMenu(Session& session) {
  Console& console = session.console;
  console.setColours(0, 0);
  console.clearTextWindow();
  session.readColourScheme();
  session.useNormalColours();
  for (std::size_t i = 0; i < kBox.size(); ++i)
    session.writeAt(6 + static_cast<int>(i), kBoxColumn, kBox[i], true);
  console.moveCursor(7, 27);
}

void runMainMenu(Session& session, const MenuDispatch& dispatch) {
  for (;;) {
    session.readColourScheme();
    session.useSelectionBarColours();
    showCaption(session, 1);
    int menuPosition = 1;

    for (;;) {
      const std::string key = session.console.pollKey();
      int chosen = 0;
      if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') {
        chosen = key[0] - '0';
      } else if (key == keys::down) {
        chosen = menuPosition == 5 ? 1 : menuPosition + 1;
      } else if (key == keys::up) {
        chosen = menuPosition == 1 ? 5 : menuPosition - 1;
      } else if (key == keys::enter) {
        session.useNormalColours();
        dispatch(std::string(1, static_cast<char>('0' + menuPosition)));
        break;
      }
      if (chosen != 0) {
        menuPosition = chosen;
        selectOption(session, chosen);
      }
    }
  }
}

}  // namespace lodewise
