// The purge of one folder and nothing else, as the exit runs it after Y:
// the test that kills it part way through starts it again and again.
//
// Usage: deltruck_purge_child FOLDER
// Exits 0 when the purge went through, 1 when it failed (the error on
// standard error), 3 when the disk did not confirm it, 2 on wrong usage.

#include <cstdio>
#include <string>

#include "store/purge.h"
#include "report/printer_device.h"
#include "tui/console/console.h"
#include "core/error.h"
#include "store/posix_file_system.h"
#include "tui/screen_context.h"

namespace {

using namespace lodewise;

// The purge neither shows nor prints anything.
class NoTerminal final : public Terminal {
 public:
  void present(const Screen&) override {}
  std::string readKey(bool) override { return {}; }
  void beep() override {}
  void playTone(int, int) override {}
};

class NoPrinter final : public PrinterDevice {
 public:
  void beginReport() override { raiseError(err::deviceUnavailable); }
  void send(std::string_view) override { raiseError(err::deviceUnavailable); }
  void endReport() override { raiseError(err::deviceUnavailable); }
  void abandonReport() override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  NoTerminal terminal;
  Console console(terminal);
  PosixFileSystem files(argv[1]);
  NoPrinter printer;
  try {
    ScreenContext context(console, files, printer);
    context.fleet.load();
    const PurgeResult result = context.fleet.purge();
    return result.unconfirmedError == 0 ? 0 : 3;
  } catch (const ProgramError& error) {
    std::fprintf(stderr, "%s\n", fatalErrorLine(error, error.module()).c_str());
    return 1;
  }
}
