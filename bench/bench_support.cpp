#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "console/error.h"

namespace lodewise::bench {

TruckRecord sampleTruck(int n) {
  TruckRecord t;
  // n * 7919 mod the prime 999983 gives distinct numbers of up to six digits
  // (so the seven characters of the key tell every truck apart) in an order
  // unrelated to n: the file is far from sorted by truck number.
  const long scrambled = (static_cast<long>(n) * 7919L) % 999983L;
  std::string number = "T";
  number += std::to_string(scrambled);
  t.setTruckNumber(number);
  t.loadedPayPerMile = 1.65f;
  t.emptyPayPerMile = 0.85f;
  t.poundsPerWeek = 40000;
  t.milesPerWeek = 2000;
  t.fuelMileage = 5;
  t.fuelPrice = 3.89f;
  t.addlFuelTaxPerMile = 0.02f;
  t.maintenancePerMile = 0.12f;
  t.tirePerMile = 0.03f;
  t.workersCompPerMile = 0.02f;
  t.mealPerWeek = 150;
  t.coDriverPayPerWeek = 0;
  t.helperPerWeek = 0;
  t.lodgingPerWeek = 60;
  t.miscPerWeek = 25;
  t.tractorPaymentPerMonth = 1800;
  t.tractorInsurancePerMonth = 450;
  t.basePlatesPerYear = 1900;
  t.highwayTaxPerYear = 550;
  t.miscOtherPerMonth = 100;
  t.stopChargesPerWeek = 40;
  t.loadedMilesPerWeek = 1700;
  t.emptyMilesPerWeek = 300;
  t.fuelSurchargePerYear = 12000;
  t.handlingPer100Lb = 0.1f;
  t.accessorialsPerWeek = 75;
  return t;
}

std::string fleetFile(int count) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count) * TruckRecord::kSize);
  for (int n = 1; n <= count; ++n) bytes += sampleTruck(n).encode();
  return bytes;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lodewise-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + std::string{name}, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + std::string{name});
}

std::string ScratchFolder::readFile(std::string_view name) const {
  std::ifstream in(path_ + "/" + std::string{name}, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + std::string{name});
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

class MemoryFile : public File {
 public:
  MemoryFile(std::shared_ptr<std::string> bytes, bool writable)
      : bytes_(std::move(bytes)), writable_(writable) {}

  std::uint64_t size() override { return bytes_->size(); }
  std::string readAt(std::uint64_t offset, std::size_t length) override {
    if (offset >= bytes_->size()) return {};
    return bytes_->substr(static_cast<std::size_t>(offset), length);
  }
  void writeAt(std::uint64_t offset, std::string_view bytes) override {
    if (!writable_) raiseError(err::permissionDenied);
    const auto at = static_cast<std::size_t>(offset);
    if (bytes_->size() < at + bytes.size()) bytes_->resize(at + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), bytes_->begin() + static_cast<std::ptrdiff_t>(at));
  }
  void truncate(std::uint64_t length) override {
    if (!writable_) raiseError(err::permissionDenied);
    bytes_->resize(static_cast<std::size_t>(length), '\0');
  }
  void sync() override {}

 private:
  std::shared_ptr<std::string> bytes_;
  bool writable_;
};

}  // namespace

std::unique_ptr<File> MemoryFileSystem::open(std::string_view name, OpenMode mode) {
  auto found = files_.find(name);
  switch (mode) {
    case OpenMode::readOnly:
      if (found == files_.end()) raiseError(err::fileNotFound);
      return std::make_unique<MemoryFile>(found->second, false);
    case OpenMode::readWriteCreate:
      if (found == files_.end())
        found = files_.emplace(std::string{name}, std::make_shared<std::string>()).first;
      return std::make_unique<MemoryFile>(found->second, true);
    case OpenMode::createNew: {
      auto fresh = std::make_shared<std::string>();
      files_[std::string{name}] = fresh;
      return std::make_unique<MemoryFile>(fresh, true);
    }
  }
  raiseError(err::badFileMode);
}

bool MemoryFileSystem::exists(std::string_view name) { return files_.find(name) != files_.end(); }

void MemoryFileSystem::remove(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) raiseError(err::fileNotFound);
  files_.erase(found);
}

void MemoryFileSystem::rename(std::string_view from, std::string_view to) {
  const auto found = files_.find(from);
  if (found == files_.end()) raiseError(err::fileNotFound);
  auto bytes = found->second;
  files_.erase(found);
  files_[std::string{to}] = std::move(bytes);
}

std::string& MemoryFileSystem::contents(std::string_view name) {
  auto found = files_.find(name);
  if (found == files_.end())
    found = files_.emplace(std::string{name}, std::make_shared<std::string>()).first;
  return *found->second;
}

}  // namespace lodewise::bench
