// Moving in a long list: which line is selected and which stands at the top
// of the page after each moving key.

#include "tui/truck_list/list_position.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tui/console/keys.h"

namespace lodewise {
namespace {

// Named key strings feed a table of moves, in which a fresh position is placed with select(),
// driven by keys through move(), and compared by its selected line and page top. Two further tests
// cover keys that move() refuses and the page turning that select() does by itself.
const std::string kUp = keys::up;
const std::string kDown = keys::down;
const std::string kPageUp = keys::extended(keys::kPageUpScan);
const std::string kPageDown = keys::extended(keys::kPageDownScan);
const std::string kHome = keys::extended(keys::kHomeScan);
const std::string kEnd = keys::extended(keys::kEndScan);

// Lines count from 0, so a list of 40 ends at 39 and its last full page of 15 starts at 40 - 15 =
// 25.
struct MoveCase {
  const char* name;
  int lines;
  // Placing it may already turn the page: 30 puts the top at 16 before the first key.
  int selectFirst;  // where the selection is before the keys
  std::vector<std::string> keys;
  int selected;
  int top;
};

// Pages of 15 lines, as the truck list has.
const MoveCase kMoves[] = {
    {"down moves one line", 40, 0, {kDown, kDown}, 2, 0},
    {"up on the first line stays", 40, 0, {kUp}, 0, 0},
    {"down on the last line stays", 40, 39, {kDown}, 39, 25},
    {"down past the page turns it by one line", 40, 14, {kDown}, 15, 1},
    {"up above the page turns it by one line", 40, 0, {kPageDown, kUp}, 14, 14},
    {"page down keeps the place on the page", 40, 3, {kPageDown}, 18, 15},
    {"page down at the end goes to the last line", 40, 30, {kPageDown}, 39, 25},
    {"page down on the last page goes to the last line", 20, 2, {kPageDown, kPageDown}, 19, 5},
    {"page up keeps the place on the page", 40, 20, {kPageUp}, 5, 0},
    {"page up on the first page goes to the first line", 40, 7, {kPageUp}, 0, 0},
    {"end shows the last full page", 1000, 0, {kEnd}, 999, 985},
    {"home from the end", 1000, 0, {kEnd, kHome}, 0, 0},
    {"a list shorter than a page never turns", 5, 0, {kEnd, kPageDown, kPageUp}, 0, 0},
    {"an empty list has nothing to move", 0, 0, {kDown, kEnd, kPageDown}, 0, 0},
};

TEST(ListPosition, MovingKeys) {
  for (const MoveCase& c : kMoves) {
    ListPosition position(c.lines, 15);
    position.select(c.selectFirst);
    // True means the key is a moving key, not that anything moved: Up on the first line and every
    // key on an empty list still return true.
    for (const std::string& key : c.keys) EXPECT_TRUE(position.move(key)) << c.name;
    EXPECT_EQ(position.selected(), c.selected) << c.name;
    EXPECT_EQ(position.top(), c.top) << c.name;
  }
}

TEST(ListPosition, OtherKeysDoNotMove) {
  ListPosition position(40, 15);
  position.select(20);
  for (const std::string& key : {keys::left, keys::right, keys::enter, keys::f10, std::string{"a"}})
    EXPECT_FALSE(position.move(key));
  EXPECT_EQ(position.selected(), 20);
  EXPECT_EQ(position.top(), 6);
}

TEST(ListPosition, SelectTurnsThePageOnlyAsFarAsItNeeds) {
  ListPosition position(100, 15);
  position.select(50);
  EXPECT_EQ(position.top(), 36) << "a line below the page comes in at the bottom";
  position.select(40);
  EXPECT_EQ(position.top(), 36) << "a line on the page leaves it where it is";
  position.select(10);
  EXPECT_EQ(position.top(), 10) << "a line above the page comes in at the top";
  // A line past the end is held to the last one, 99.
  position.select(500);
  EXPECT_EQ(position.selected(), 99);
}

}  // namespace
}  // namespace lodewise
