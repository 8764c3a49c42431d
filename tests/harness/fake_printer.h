#pragma once
// A printer for tests: records every byte of every report, and can be told
// to fail with a numbered error at a chosen point, a number of times in a
// row, and then to work again.
//
//   FakePrinter printer;
//   printer.failWhenSending(cp437::fromUtf8("Price per gallon:"), err::deviceTimeout);

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/printer_device.h"

namespace lodewise::testing {

class FakePrinter : public PrinterDevice {
 public:
  struct Report {
    std::string bytes;  // code page 437, as the channel sent them
    bool finished = false;
    bool abandoned = false;
  };

  // beginReport raises error for the next `times` calls.
  void failAtBegin(int error, int times = 1);
  // endReport raises error for the next `times` calls.
  void failAtEnd(int error, int times = 1);
  // The nth call of send (from 1, counted over the printer's life, failed
  // calls included) and the times - 1 calls after it raise error.
  void failAtSend(int n, int error, int times = 1);
  // The next `times` calls of send whose bytes contain fragment raise error.
  // After a retry the same item comes round again, so times is the number
  // of attempts that fail there.
  void failWhenSending(std::string fragment, int error, int times = 1);

  void beginReport() override;
  void send(std::string_view bytes) override;
  void endReport() override;
  void abandonReport() override;

  const std::vector<Report>& reports() const { return reports_; }
  // The bytes of the last report begun.
  const std::string& lastBytes() const;
  int beginCalls = 0;
  int sendCalls = 0;
  int endCalls = 0;
  int abandonCalls = 0;
  // Errors raised so far, in order.
  std::vector<int> raised;
  // Called with each error just before it is raised: the moment a real
  // printer would have kept the user waiting (a test types keys here, or
  // looks at what the user sees meanwhile).
  std::function<void(int error)> whileFailing;

 private:
  struct Fault {
    enum class Where { begin, end, sendNumber, sendFragment } where;
    int error = 0;
    int times = 0;
    int sendNumber = 0;
    std::string fragment;
  };
  // Raises the first fault that applies, using one of its times.
  void maybeFail(Fault::Where where, std::string_view bytes = {});

  std::vector<Fault> faults_;
  std::vector<Report> reports_;
  bool open_ = false;
};

}  // namespace lodewise::testing
