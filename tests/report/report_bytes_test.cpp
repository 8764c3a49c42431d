#include "report/report_bytes.h"

#include <gtest/gtest.h>

#include "report/expected_report.h"
#include "tui/form/print_report.h"
#include "tui/console/console.h"
#include "store/posix_file_system.h"
#include "tui/screen_context.h"
#include "harness/fake_printer.h"
#include "harness/scripted_terminal.h"
#include "harness/temp_folder.h"

namespace lodewise {
namespace {

// The report without a printer is byte for byte what F7 sends one, for a
// truck whose report has wrapped lines and one whose figures are long.
TEST(AnalysisReportBytes, AreWhatF7SendsThePrinter) {
  TruckRecord wide = testing::knownTruck();
  wide.setTruckNumber("LONGNUMBER");
  wide.poundsPerWeek = 2999999;
  wide.fuelSurchargePerYear = 999999;
  wide.loadedPayPerMile = 1.2345678f;
  for (TruckRecord truck : {testing::knownTruck(), wide}) {
    testing::TempFolder folder;
    testing::ScriptedTerminal terminal;
    Console console{terminal};
    PosixFileSystem files{folder.path()};
    testing::FakePrinter printer;
    ScreenContext context{console, files, printer};
    console.setTextMode();

    TruckRecord copy = truck;
    const std::string bytes = analysisReportBytes(truck, computeAnalysis(copy));
    printAnalysisReport(context, truck);
    ASSERT_EQ(printer.reports().size(), 1u);
    EXPECT_EQ(bytes, printer.lastBytes()) << truck.truckNumber;
  }
}

}  // namespace
}  // namespace lodewise
