#include "report/cups_library.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "report/cups_printer.h"
#include "core/error.h"

namespace lodewise {
namespace {

// The error a call raised, or a test failure when it raised none.
template <typename Call>
ProgramError errorOf(Call call) {
  try {
    call();
  } catch (const ProgramError& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return ProgramError(0);
}

TEST(CupsLibrary, LoadsTheInstalledLibraryWithEveryFunction) {
  const CupsLibrary cups = CupsLibrary::load("libcups.so.2");
  const std::vector<bool> found = {
      cups.cupsServer != nullptr,          cups.ippPort != nullptr,
      cups.cupsEncryption != nullptr,      cups.cupsLastErrorString != nullptr,
      cups.httpConnect2 != nullptr,        cups.httpSetTimeout != nullptr,
      cups.httpClose != nullptr,           cups.cupsGetNamedDest != nullptr,
      cups.cupsFreeDests != nullptr,       cups.cupsGetOption != nullptr,
      cups.cupsCopyDestInfo != nullptr,    cups.cupsFreeDestInfo != nullptr,
      cups.cupsCreateDestJob != nullptr,   cups.cupsStartDestDocument != nullptr,
      cups.cupsWriteRequestData != nullptr, cups.cupsFinishDestDocument != nullptr,
      cups.cupsCancelDestJob != nullptr,
  };
  EXPECT_EQ(found, std::vector<bool>(found.size(), true));

  // The pointers are the library's own functions: an option looked up in a
  // list built here comes back.
  cups_option_t options[] = {{const_cast<char*>("printer-state"), const_cast<char*>("3")}};
  const char* state = cups.cupsGetOption("printer-state", 1, options);
  ASSERT_NE(state, nullptr);
  EXPECT_STREQ(state, "3");
  EXPECT_EQ(cups.cupsGetOption("copies", 1, options), nullptr);
}

TEST(CupsLibrary, WhatCannotBeLoadedIsDeviceUnavailableNamingTheLibrary) {
  struct Case {
    const char* library;
    std::vector<std::string> detailNames;
  };
  const std::vector<Case> cases = {
      // Not installed at all.
      {"libcups-not-installed.so.2", {"libcups-not-installed.so.2"}},
      // A library that loads but is no libcups: the first function missing.
      {"libc.so.6", {"libc.so.6", "cupsServer"}},
  };
  for (const Case& c : cases) {
    const ProgramError e = errorOf([&] { CupsLibrary::load(c.library); });
    EXPECT_EQ(e.number(), err::deviceUnavailable) << c.library;
    for (const std::string& name : c.detailNames)
      EXPECT_NE(e.detail().find(name), std::string::npos) << c.library << ": " << e.detail();
  }
}

TEST(CupsPrinterWithoutLibcups, EveryReportIsDeviceUnavailableAndNothingIsOpen) {
  CupsPrinter printer({}, std::chrono::milliseconds(200), "libcups-not-installed.so.2");
  // Asked again after the user is told: still 68, the load is tried again.
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const ProgramError e = errorOf([&] { printer.beginReport(); });
    EXPECT_EQ(e.number(), err::deviceUnavailable) << "attempt " << attempt;
    EXPECT_NE(e.detail().find("libcups-not-installed.so.2"), std::string::npos) << e.detail();
  }
  // No report was begun, so there is nothing to send or hand over.
  EXPECT_EQ(errorOf([&] { printer.send("x"); }).number(), err::deviceIoError);
  EXPECT_EQ(errorOf([&] { printer.endReport(); }).number(), err::deviceIoError);
}

}  // namespace
}  // namespace lodewise
