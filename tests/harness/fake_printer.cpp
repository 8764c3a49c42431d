/*
 * Keeps the reports sent to it in memory and raises armed faults on the way. Each call of the
 * device counts itself first, then checks that a report is open or not as it needs, then lets
 * maybeFail throw, and only then changes the report; a call that fails therefore still counts but
 * records nothing.
 */
#include "harness/fake_printer.h"

#include <stdexcept>

#include "core/error.h"

namespace lodewise::testing {

void FakePrinter::failAtBegin(int error, int times) {
  faults_.push_back({Fault::Where::begin, error, times, 0, {}});
}

void FakePrinter::failAtEnd(int error, int times) {
  faults_.push_back({Fault::Where::end, error, times, 0, {}});
}

void FakePrinter::failAtSend(int n, int error, int times) {
  faults_.push_back({Fault::Where::sendNumber, error, times, n, {}});
}

void FakePrinter::failWhenSending(std::string fragment, int error, int times) {
  faults_.push_back({Fault::Where::sendFragment, error, times, 0, std::move(fragment)});
}

void FakePrinter::maybeFail(Fault::Where where, std::string_view bytes) {
  for (Fault& fault : faults_) {
    if (fault.where != where || fault.times == 0) continue;
    bool applies = true;
    // With >= one fault covers calls in a row: failAtSend(3, error, 2) lets calls 1 and 2 pass,
    // fails 3 and 4, and is used up by call 5.
    if (where == Fault::Where::sendNumber) applies = sendCalls >= fault.sendNumber;
    if (where == Fault::Where::sendFragment) applies = bytes.find(fault.fragment) != std::string_view::npos;
    if (!applies) continue;
    // Used up and recorded before the callback runs, so whileFailing already finds this error in
    // raised.
    --fault.times;
    raised.push_back(fault.error);
    if (whileFailing) whileFailing(fault.error);
    raiseError(fault.error);
  }
}

void FakePrinter::beginReport() {
  ++beginCalls;
  if (open_) throw std::logic_error("beginReport while a report is open");
  // Before the report is added: a failed begin leaves nothing open and can simply be tried again.
  maybeFail(Fault::Where::begin);
  reports_.push_back({});
  open_ = true;
}

void FakePrinter::send(std::string_view bytes) {
  ++sendCalls;
  if (!open_) throw std::logic_error("send outside a report");
  maybeFail(Fault::Where::sendNumber, bytes);
  maybeFail(Fault::Where::sendFragment, bytes);
  reports_.back().bytes += bytes;
}

void FakePrinter::endReport() {
  ++endCalls;
  if (!open_) throw std::logic_error("endReport outside a report");
  // A failed end leaves the report open, so it must be ended again or abandoned before the next
  // beginReport.
  maybeFail(Fault::Where::end);
  reports_.back().finished = true;
  open_ = false;
}

void FakePrinter::abandonReport() {
  ++abandonCalls;
  if (open_) reports_.back().abandoned = true;
  open_ = false;
}

const std::string& FakePrinter::lastBytes() const {
  if (reports_.empty()) throw std::logic_error("no report begun");
  return reports_.back().bytes;
}

}  // namespace lodewise::testing
