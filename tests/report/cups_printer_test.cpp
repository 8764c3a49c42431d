/*
 * Two tables of cases check the helpers behind the CUPS printer: spoolText, which turns CP437
 * report bytes into the text to spool, and reportJobOptions, which completes a destination's
 * options. Both are called directly, with no CupsPrinter and no server, and a failure names its
 * case.
 */
#include "report/cups_printer.h"

#include <gtest/gtest.h>

#include "core/cp437.h"

namespace lodewise {
namespace {

// Each CR LF pair becomes one LF and no line end is added, so "x\r\ny" gives "x\ny".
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

// Options are compared as ordered vectors: missing ones go after the destination's own, cpi before
// lpi. With lpi=6 given, only cpi=11 is appended.
TEST(ReportJobOptions, TheDestinationsOptionsWithThePitchOfOnePageWhereTheyLeaveItUnset) {
  struct Case {
    const char* name;
    std::vector<JobOption> destination;
    std::vector<JobOption> job;
  };
  const std::vector<Case> cases = {
      {"nothing set: the report's pitch", {}, {{"cpi", "11"}, {"lpi", "7"}}},
      {"the queue's options go along, in their order",
       {{"media", "iso_a4_210x297mm"}, {"printer-state", "3"}},
       {{"media", "iso_a4_210x297mm"}, {"printer-state", "3"}, {"cpi", "11"}, {"lpi", "7"}}},
      {"the user's lines per inch stay", {{"lpi", "6"}}, {{"lpi", "6"}, {"cpi", "11"}}},
      {"the user's characters per inch stay", {{"cpi", "12"}}, {{"cpi", "12"}, {"lpi", "7"}}},
      {"both set: nothing added", {{"lpi", "8"}, {"cpi", "13"}}, {{"lpi", "8"}, {"cpi", "13"}}},
      {"names in other case are the same option", {{"CPI", "10"}, {"Lpi", "6"}}, {{"CPI", "10"}, {"Lpi", "6"}}},
      {"a name that only starts alike is another option",
       {{"cpi-default", "12"}, {"lpix", "1"}},
       {{"cpi-default", "12"}, {"lpix", "1"}, {"cpi", "11"}, {"lpi", "7"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(reportJobOptions(c.destination), c.job) << c.name;
}

}  // namespace
}  // namespace lodewise
