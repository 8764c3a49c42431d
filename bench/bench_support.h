#pragma once
// Shared pieces of the in-process benchmarks: a folder of trucks on the real
// disk, a terminal that ends a run at the first
// wait for a key, and a printer that takes nothing.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "report/printer_device.h"
#include "tui/console/terminal.h"
#include "store/file_system.h"
#include "store/memory_file_system.h"
#include "core/truck_record.h"

namespace lodewise::bench {

// A plausible long-haul truck: 2000 miles a week at 5 miles a gallon.
// Truck n (from 1) gets a number that sorts far from its record number, so
// that loading the index has real sorting to do.
TruckRecord sampleTruck(int n);
// The bytes of trucknum.dat holding trucks 1 to count.
std::string fleetFile(int count);

// A fresh folder under the system's temporary folder, removed with its files.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }
  void writeFile(std::string_view name, std::string_view bytes) const;
  std::string readFile(std::string_view name) const;

 private:
  std::string path_;
};

// Thrown by EndAtFirstWait: the program has drawn what it draws before it
// needs a key.
struct RunStopped {};

// Presents are counted; the first read that would block ends the run.
class EndAtFirstWait : public Terminal {
 public:
  void present(const Screen&) override { ++presents; }
  std::string readKey(bool wait) override {
    if (wait) throw RunStopped{};
    return "";
  }
  void beep() override {}
  void playTone(int, int) override {}

  int presents = 0;
};

class NoPrinter : public PrinterDevice {
 public:
  void beginReport() override {}
  void send(std::string_view) override {}
  void endReport() override {}
  void abandonReport() override {}
};

}  // namespace lodewise::bench
