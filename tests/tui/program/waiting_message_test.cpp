// A message that waits for a key asks for no answer: the cursor is hidden
// while it waits, wherever it was left by the answer before.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "harness/fake_printer.h"
#include "harness/program_harness.h"
#include "harness/temp_folder.h"
#include "harness/worked_example.h"

namespace lodewise::testing {
namespace {

std::string trucks(int count) {
  std::string file;
  for (int n = 1; n <= count; ++n) file += workedExampleTruck("T" + std::to_string(n)).encode();
  return file;
}

// Ten colour prompts of option 1, refused: the eleventh Enter is the limit.
std::string tenColourPrompts() {
  std::string keys;
  for (int i = 0; i < 10; ++i) keys += "<Enter>q<Enter> ";
  return keys;
}

TEST(WaitingMessage, HidesTheCursorUntilItsKey) {
  const struct {
    const char* name;
    int truckCount;
    std::string keys;
    int row;
    int column;
    std::string_view message;
  } cases[] = {
      {"a colour refused", 0, "3<Enter><Enter>q<Enter>", 2, 26, "You entered a non valid code"},
      {"the colour limit", 0, "3<Enter>" + tenColourPrompts() + "<Enter>", 2, 2, "You have made 11 color changes"},
      {"the purge question", 1, "4<Enter>T1<Enter><F10>5<Enter>", 3, 27, "Delete marked records (y/n)"},
      {"the full truck file", 1000, "1<Enter>", 12, 19, "DATA FILE FULL (press any key to continue)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    folder.writeFile("trucknum.dat", trucks(c.truckCount));
    FakePrinter printer;
    ProgramHarness program{folder.path(), printer};
    program.press(c.keys);
    ASSERT_EQ(program.textAt(c.row, c.column, static_cast<int>(c.message.size())), c.message);
    EXPECT_FALSE(program.screen().cursorShape().visible);
  }
}

}  // namespace
}  // namespace lodewise::testing
