// The client side of the spooler test (cups_integration_test.sh): prints
// through CupsPrinter against whatever CUPS_SERVER names and reports what
// happened on standard output, one line, for the script to check.
//
//   cups_report_check expected        the paper the known truck must give
//   cups_report_check free-port       a TCP port nobody listens on
//   cups_report_check begin           "ready" or "error N"
//   cups_report_check print [DEST]    "printed" or "error N"; to the named
//                                     destination (NAME or NAME/INSTANCE)
//                                     instead of the default one
//   cups_report_check print-paused    like print, but waits for a line on
//                                     standard input between the beginning
//                                     and the hand-over
//   cups_report_check silent-server   begins against a server that accepts
//                                     connections and never answers

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/compute_analysis.h"
#include "report/cups_printer.h"
#include "report/expected_report.h"
#include "report/printer_channel.h"
#include "report/report_layout.h"
#include "core/error.h"

namespace {

using namespace lodewise;

constexpr std::chrono::milliseconds kTimeout{1500};

// A socket listening on a free port of 127.0.0.1; -1 when none.
int listenOnFreePort(int& port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

void printReport(CupsPrinter& printer, bool pause) {
  TruckRecord truck = testing::knownTruck();
  const AnalysisTotals totals = computeAnalysis(truck);
  printer.beginReport();
  if (pause) {
    std::cout << "begun" << std::endl;
    std::string line;
    std::getline(std::cin, line);
  }
  PrinterChannel channel(printer);
  for (const ReportLine& line : analysisReportLines(truck, totals)) writeReportLine(channel, line);
  printer.endReport();
}

int run(const std::string& mode, const std::string& destination) {
  if (mode == "expected") {
    std::cout << testing::knownTruckPaperText();
    return 0;
  }
  if (mode == "free-port") {
    int port = 0;
    const int fd = listenOnFreePort(port);
    if (fd < 0) return 2;
    close(fd);
    std::cout << port << "\n";
    return 0;
  }

  int silent = -1;
  if (mode == "silent-server") {
    int port = 0;
    silent = listenOnFreePort(port);
    if (silent < 0) return 2;
    setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
  }

  CupsPrinter printer(destination, kTimeout);
  const auto start = std::chrono::steady_clock::now();
  try {
    if (mode == "begin" || mode == "silent-server") {
      printer.beginReport();
      printer.abandonReport();
      std::cout << "ready\n";
    } else if (mode == "print" || mode == "print-paused") {
      printReport(printer, mode == "print-paused");
      std::cout << "printed\n";
    } else {
      std::cerr << "unknown mode " << mode << "\n";
      return 2;
    }
  } catch (const ProgramError& e) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "error " << e.number() << "\n";
    std::cerr << errorText(e.number()) << ": " << e.detail() << " (after " << waited.count() << " ms)\n";
  }
  if (silent >= 0) close(silent);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: cups_report_check MODE [DESTINATION]\n";
    return 2;
  }
  return run(argv[1], argc == 3 ? argv[2] : "");
}
