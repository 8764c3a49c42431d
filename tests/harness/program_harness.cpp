/*
 * Runs the program on a second thread while the test's thread types keys and then sleeps until the
 * program waits for input or has ended. The screen is thus read while the program stands still.
 * outcome_ and failure_ have no lock of their own: they are written before markFinished and read
 * after waitUntilIdle, which share the terminal's mutex.
 */
#include "harness/program_harness.h"

#include <stdexcept>
#include <utility>

#include "core/cp437.h"

namespace lodewise::testing {

ProgramHarness::ProgramHarness(std::string folder, PrinterDevice& printer)
    : ownFiles_(std::make_unique<PosixFileSystem>(std::move(folder))), files_(*ownFiles_), printer_(printer) {
  // Live, so that readKey waits for more keys when the script runs out instead of throwing at
  // once.
  terminal_.setLive(true);
}

ProgramHarness::ProgramHarness(FileSystem& files, PrinterDevice& printer) : files_(files), printer_(printer) {
  terminal_.setLive(true);
}

ProgramHarness::~ProgramHarness() {
  // Must come before the join: it wakes a program waiting in readKey, which then throws
  // ScriptExhausted and lets the thread end.
  terminal_.close();
  if (thread_.joinable()) thread_.join();
}

void ProgramHarness::start() {
  // A thread that has finished stays joinable until joined, so an ended program is not started
  // again.
  if (thread_.joinable()) return;
  thread_ = std::thread([this] {
    try {
      outcome_ = runProgram(console_, files_, printer_);
    } catch (const ScriptExhausted&) {
    } catch (...) {
      // An exception leaving the thread's function would terminate the whole test run, so it is
      // kept for the test's thread to rethrow.
      failure_ = std::current_exception();
    }
    terminal_.markFinished();
  });
  terminal_.waitUntilIdle();
  rethrowProgramFailure();
}

void ProgramHarness::press(std::string_view script) {
  start();
  terminal_.type(script);
  terminal_.waitUntilIdle();
  rethrowProgramFailure();
}

void ProgramHarness::pressBytes(std::string_view bytes, std::chrono::milliseconds pace) {
  start();
  terminal_.typeBytes(bytes, pace);
  terminal_.waitUntilIdle();
  rethrowProgramFailure();
}

const RunOutcome& ProgramHarness::outcome() const {
  if (!outcome_) throw std::logic_error("the program has not ended");
  return *outcome_;
}

std::string ProgramHarness::row(int r) const { return cp437::toUtf8(screen().rowText(r)); }

std::string ProgramHarness::textAt(int r, int column, int length) const {
  return cp437::toUtf8(screen().text(r, column, length));
}

std::pair<int, int> ProgramHarness::coloursAt(int r, int column) const {
  const auto attribute = cell(r, column).attribute;
  return {foregroundOf(attribute), backgroundOf(attribute)};
}

void ProgramHarness::rethrowProgramFailure() {
  // Cleared as it is thrown, so one failure is reported once and not again by the next call.
  if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
}

}  // namespace lodewise::testing
