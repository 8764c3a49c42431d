#include "tui/program/program.h"

#include <algorithm>
#include <optional>

#include "store/journal.h"

#include "tui/screens/colour_options.h"
#include "store/deletion_list.h"
#include "store/purge.h"
#include "tui/screens/main_menu.h"
#include "core/error.h"
#include "tui/screen_context.h"
#include "tui/program/dispatch.h"
#include "tui/program/refused_files_notice.h"

namespace lodewise {

namespace {
constexpr std::string_view kMainModule = "LODEWISE";

// A truck file too large to be indexed was refused when the files were
// taken (RunFiles), before anything was touched.
void startUp(ScreenContext& context) {
  std::vector<ProgramError>& refused = context.refusedFiles;
  const auto tell = [&](std::vector<ProgramError> more) {
    for (ProgramError& error : more) refused.push_back(std::move(error));
  };
  DataFile& trucksFile = context.fleet.file().dataFile();
  DataFile& coloursFile = context.colourFile.dataFile();
  const std::string& trucks = trucksFile.realName();
  // The folder is listed once for every look for a file left beside the
  // data: a name of this folder that the listing lacks is not there, and is
  // not looked for again. (The folder is the run's, so no other copy makes
  // one meanwhile.) A name elsewhere, beside a linked data file, is always
  // looked for.
  std::optional<std::vector<std::string>> listed;
  const auto list = [&] {
    listed.reset();
    bestEffort([&] { listed = context.files.namesStartingWith(""); });
  };
  const auto missing = [&](const std::string& name) {
    return listed && folderPartOf(name).empty() && std::find(listed->begin(), listed->end(), name) == listed->end();
  };
  list();

  // What a crash cut short is finished or undone before anything is read:
  // a purge first, while the journal of one made in place still tells of
  // it, then the saves. What another user put beside the data is left as
  // it is and told of.
  const bool nothingCutShort = missing(purgeWorkFileFor(trucks)) && missing(std::string{kSetAsideListName}) &&
                               missing(journalNameFor(trucks)) && missing(journalNameFor(coloursFile.realName()));
  if (!nothingCutShort) {
    tell(context.fleet.finishPurge());
    context.fleet.recoverSave();
    coloursFile.recover();
    // Those may have renamed and removed files.
    list();
  }
  tell(trucksFile.takeRefusals());
  tell(coloursFile.takeRefusals());
  const std::vector<std::string>* listedHere = listed ? &*listed : nullptr;
  removeColourWorkFiles(context, listedHere);
  if (!missing(std::string{kDeletionListName}))
    if (auto marks = context.fleet.marksRefusal()) refused.push_back(std::move(*marks));
  // Whole-file writes of earlier versions, cut short, left these beside
  // the files; nothing makes them any more.
  removeWorkFilesOf(context.files, {trucks, coloursFile.realName(), std::string{kTruckFileName},
                                    std::string{kColourFileName}, std::string{kDeletionListName},
                                    purgeWorkFileFor(trucks)},
                    listedHere);

  // The colours are read once, by the main menu's first draw; the trucks
  // are indexed once that menu is out (runProgram).
  context.fleet.countRecords();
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
      ScreenContext context(console, run, printer);
      startUp(context);
      drawMainMenu(context);
      // Nothing before the first key needs the index of the trucks: the menu
      // goes out first, and the trucks are read while it is looked at.
      console.whenNextShown([&context] { context.fleet.indexRecords(); });
      // Not left behind with this context should the run end first.
      const struct Forget {
        Console& console;
        ~Forget() { console.whenNextShown(nullptr); }
      } forget{console};
      if (!context.refusedFiles.empty()) {
        tellRefusedFiles(context);
        drawMainMenu(context);
      }
      runMainMenu(context, [&](const std::string& choice) { dispatchChoice(context, choice); });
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
