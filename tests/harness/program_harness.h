#pragma once
// The whole program driven in-process: it runs in a thread of its own
// against the in-memory screen, real files in a folder and a given printer,
// and a test types keys and checks rows, cells and colours in between.
//
//   ProgramHarness program(folder.path(), printer);
//   program.press("3<Down><Enter>");
//   EXPECT_EQ(program.textAt(7, 27, 21), "ZOL LODEWISE ANALYSIS");
//
// Over a file system of the test's own (a FaultyFileSystem, say), which
// must outlive the harness:
//
//   PosixFileSystem posix(folder.path());
//   FaultyFileSystem files(posix);
//   ProgramHarness program(files, printer);

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "tui/console/console.h"
#include "store/posix_file_system.h"
#include "harness/scripted_terminal.h"
#include "tui/program/program.h"

namespace lodewise::testing {

class ProgramHarness {
 public:
  ProgramHarness(std::string folder, PrinterDevice& printer);
  ProgramHarness(FileSystem& files, PrinterDevice& printer);
  ~ProgramHarness();
  ProgramHarness(const ProgramHarness&) = delete;
  ProgramHarness& operator=(const ProgramHarness&) = delete;

  // Starts the program (once) and returns when it waits for a key.
  void start();
  // Types keys (script form, see parseKeys) and returns when the program
  // waits for the next key or has ended. Starts the program if needed.
  void press(std::string_view script);
  // The same with bytes as the terminal sends them, through the real key
  // decoder, typed `pace` apart (ScriptedTerminal::typeBytes).
  void pressBytes(std::string_view bytes, std::chrono::milliseconds pace = std::chrono::milliseconds{300});

  bool ended() const { return outcome_.has_value(); }
  const RunOutcome& outcome() const;

  const Screen& screen() const { return console_.screen(); }
  // UTF-8 text of a row, or of a piece of a row.
  std::string row(int row) const;
  std::string textAt(int row, int column, int length) const;
  const Cell& cell(int row, int column) const { return screen().cell(row, column); }
  // Foreground and background of a cell.
  std::pair<int, int> coloursAt(int row, int column) const;

  ScriptedTerminal& terminal() { return terminal_; }
  FileSystem& files() { return files_; }

 private:
  void rethrowProgramFailure();

  ScriptedTerminal terminal_;
  Console console_{terminal_};
  // The folder's files when the harness was given a folder.
  std::unique_ptr<PosixFileSystem> ownFiles_;
  FileSystem& files_;
  PrinterDevice& printer_;
  std::thread thread_;
  std::optional<RunOutcome> outcome_;
  std::exception_ptr failure_;
};

}  // namespace lodewise::testing
