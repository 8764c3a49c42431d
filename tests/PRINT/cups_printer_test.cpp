/*
 * Checks that spoolText turns CP437 bytes into UTF-8 and CR LF into a single LF, keeping empty
 * lines, a last line without an end, and empty input as they are.
 */
#include "PRINT/cups_printer.h"

#include <gtest/gtest.h>

#include "console/cp437.h"

namespace lodewise {
namespace {

TEST(SpoolText, IsUtf8TextWithUnixLineEnds) {
  struct Case {
    const char* name;
    std::string cp437;
    std::string utf8;
  };
  const std::vector<Case> cases = {
      {"frames become their Unicode characters", cp437::fromUtf8("╔═╗│┼─\r\n"), "╔═╗│┼─\n"},
      {"an empty line stays an empty line", "a\r\n\r\nb\r\n", "a\n\nb\n"},
      {"text after the last line end is kept", "x\r\ny", "x\ny"},
      {"nothing is nothing", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(spoolText(c.cp437), c.utf8) << c.name;
}

}  // namespace
}  // namespace lodewise
