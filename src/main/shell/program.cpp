#include "main/shell/program.h"

#include "CONFIG/colour_options.h"
#include "DELTRUCK/deletion_list.h"
#include "DELTRUCK/purge.h"
#include "INTRO/main_menu.h"
#include "console/error.h"
#include "data/session.h"
#include "main/shell/dispatch.h"

namespace lodewise {

namespace {
constexpr std::string_view kMainModule = "LODEWISE";

void startUp(Session& session) {
  // A file far larger than any truck file of the program's cannot be
  // indexed in memory: it is refused before anything is touched.
  session.truckFile.refuseOversized();
  // What a crash cut short is finished or undone before anything is read.
  const bool truckSaveUndone = session.truckFile.dataFile().recover();
  session.colourFile.dataFile().recover();
  finishInterruptedPurge(session, truckSaveUndone);
  removeColourWorkFiles(session);
  // Whole-file writes of earlier versions, cut short, left these beside
  // the files; nothing makes them any more.
  for (const std::string& name : {session.truckFile.dataFile().realName(), session.colourFile.dataFile().realName(),
                                  std::string{kTruckFileName}, std::string{kColourFileName},
                                  std::string{kDeletionListName},
                                  purgeWorkFileFor(session.truckFile.dataFile().realName())})
    removeWorkFilesOf(session.files, name);

  session.readColourScheme();
  session.recordCount = session.truckFile.countTruckRecords();
  if (session.recordCount != 0)
    session.index.loadTruckIndex(session.truckFile, session.recordCount, session.work);
}

RunOutcome fatal(Console& console, ProgramError& error) {
  error.claimFor(kMainModule);
  console.reportFatalError(error, error.module());
  return RunOutcome{1, fatalErrorReport(error, error.module())};
}
}  // namespace

std::string refusalOf(const RunFiles& run) {
  if (run.claim != RunFiles::Claim::inUse) return {};
  // Two copies on one folder or one data file would append to the same
  // files and each purge the other's records: the second one goes without
  // touching them.
  return std::string{kFilesInUseMessage};
}

RunOutcome runProgram(Console& console, RunFiles& run, PrinterDevice& printer) {
  if (run.claim == RunFiles::Claim::inUse) return RunOutcome{kFolderInUseStatus, refusalOf(run)};
  try {
    if (run.claim == RunFiles::Claim::failed) {
      console.setTextMode();
      ProgramError failure = run.failure.value_or(ProgramError(err::deviceIoError));
      return fatal(console, failure);
    }
    return inModule(kMainModule, [&]() -> RunOutcome {
      console.setTextMode();
      Session session(console, run, printer);
      startUp(session);
      drawMainMenu(session);
      runMainMenu(session, [&](const std::string& choice) { dispatchChoice(session, choice); });
    });
  } catch (const ProgramExit& exit) {
    return RunOutcome{exit.status, ""};
  } catch (ProgramError& error) {
    return fatal(console, error);
  }
}

RunOutcome runProgram(Console& console, FileSystem& files, PrinterDevice& printer) {
  RunFiles run = RunFiles::take(files);
  return runProgram(console, run, printer);
}

}  // namespace lodewise
