/*
 * Draws the main menu and moves a highlighted bar over its five options until Enter passes the
 * chosen digit on. drawMainMenu must run before runMainMenu, which paints captions over the box
 * already on the screen instead of drawing it. The bar's place lives only in the loop, so it
 * starts at option 1 again after each choice that returns.
 */
#include "tui/screens/main_menu.h"

#include <array>
#include <string_view>

#include "tui/console/keys.h"
#include "tui/screens/framed_screen.h"

namespace lodewise {

namespace {

constexpr int kBoxRow = 6;
constexpr int kBoxColumn = 19;
// The captions lie exactly over their own text in the box: option 1 is at index 6 of kBox, so row
// 6 + 6 = 12, and 12 cells in, so column 19 + 12 = 31.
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

void showCaption(ScreenContext& context, int option) {
  context.writeAt(kFirstCaptionRow + option - 1, kCaptionColumn,
                  kCaptions[static_cast<std::size_t>(option - 1)]);
}

// Repaints all five captions, so it needs no record of where the bar was before.
void selectOption(ScreenContext& context, int option) {
  context.useNormalColours();
  for (int other = 1; other <= 5; ++other)
    if (other != option) showCaption(context, other);
  context.useSelectionBarColours();
  showCaption(context, option);
}

}  // namespace

void drawMainMenu(ScreenContext& context) {
  clearToBlack(context);
  context.readColourScheme();
  drawFrame(context, {kBox, kBoxRow, kBoxColumn});
  context.console.moveCursor(7, 27);
}

void runMainMenu(ScreenContext& context, const MenuDispatch& dispatch) {
  // The menu has just been drawn, with the colours read for it; after each
  // choice they are read again, since its screens may have changed them.
  for (bool drawnJustNow = true;; drawnJustNow = false) {
    if (!drawnJustNow) context.readColourScheme();
    context.useSelectionBarColours();
    // Only caption 1 is painted, so dispatch has to leave a newly drawn menu behind, or the bar of
    // the last choice would stay lit as well.
    showCaption(context, 1);
    int menuPosition = 1;

    for (;;) {
      const std::string key = context.console.pollKey();
      // Stays 0 for a key that does not move the bar.
      int chosen = 0;
      if (key.size() == 1 && key[0] >= '1' && key[0] <= '5') {
        chosen = key[0] - '0';
      } else if (key == keys::down) {
        // The bar wraps: Down from 5 goes to 1, and Up from 1 goes to 5.
        chosen = menuPosition == 5 ? 1 : menuPosition + 1;
      } else if (key == keys::up) {
        chosen = menuPosition == 1 ? 5 : menuPosition - 1;
      } else if (key == keys::enter) {
        context.useNormalColours();
        dispatch(std::string(1, static_cast<char>('0' + menuPosition)));
        break;
      }
      if (chosen != 0) {
        menuPosition = chosen;
        selectOption(context, chosen);
      }
    }
  }
}

}  // namespace lodewise
