#include "main/shell/exit_program.h"

#include "console/error.h"
#include "main/shell/program.h"

namespace lodewise {

namespace {
constexpr std::string_view kDeletionListName = "del.dat";

// The exit goes on whatever fails: a step that raises is skipped.
template <class F>
void skippingErrors(F&& step) {
  try {
    step();
  } catch (const ProgramError&) {
  }
}
}  // namespace

void exitProgram(Session& session) {
  skippingErrors([&] {
    if (session.files.exists(kDeletionListName)) session.files.remove(kDeletionListName);
  });
  skippingErrors([&] {
    session.console.setColours(15, 0);
    session.console.clearTextWindow();
  });
  session.console.flush();
  throw ProgramExit{0};
}

}  // namespace lodewise
