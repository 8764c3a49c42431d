#include "main/shell/program.h"

#include "INTRO/main_menu.h"
#include "console/error.h"
#include "data/session.h"
#include "main/shell/dispatch.h"

namespace lodewise {

namespace {
constexpr std::string_view kMainModule = "LODEWISE";

void startUp(Session& session) {
  session.readColourScheme();
  session.recordCount = session.truckFile.countTruckRecords();
  if (session.recordCount != 0)
    session.index.loadTruckIndex(session.truckFile, session.recordCount, session.work);
}
}  // namespace

RunOutcome runProgram(Console& console, FileSystem& files, PrinterDevice& printer) {
  try {
    // Two copies in one folder would append to the same files and each
    // purge the other's records: the second one goes without touching them.
    if (!files.lockFolder())
      return RunOutcome{kFolderInUseStatus,
                        "lodewise is already running in this folder; only one copy can use its files at a time"};
    return inModule(kMainModule, [&]() -> RunOutcome {
      console.setTextMode();
      Session session(console, files, printer);
      startUp(session);
      drawMainMenu(session);
      runMainMenu(session, [&](const std::string& choice) { dispatchChoice(session, choice); });
    });
  } catch (const ProgramExit& exit) {
    return RunOutcome{exit.status, ""};
  } catch (const ProgramError& error) {
    console.reportFatalError(error, error.module());
    return RunOutcome{1, fatalErrorLine(error, error.module())};
  }
}

}  // namespace lodewise
