/*
 * Makes the trucks that the benchmarks run on and the temporary folder that holds them on disk.
 * fleetFile joins the encoded records of sampleTruck into the bytes of one truck file, which a
 * benchmark either keeps in memory or hands to ScratchFolder::writeFile. A truck depends on
 * nothing but its n, so repeated runs work on the same bytes.
 */
#include "bench_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "core/error.h"

namespace lodewise::bench {

TruckRecord sampleTruck(int n) {
  TruckRecord t;
  // n * 7919 mod the prime 999983 gives distinct numbers of up to six digits
  // (so the seven characters of the key tell every truck apart) in an order
  // unrelated to n: the file is far from sorted by truck number.
  const long scrambled = (static_cast<long>(n) * 7919L) % 999983L;
  // Truck 1 becomes T7919; truck 127 gives 1005713, which wraps round to T5730 and so sorts before
  // truck 1.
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
  // mkdtemp writes the folder's real name over the X's in the string itself, so path_ is taken
  // from pattern after the call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The overload with an error code does not throw for a failed removal, which would end the
  // program from within a destructor.
  std::filesystem::remove_all(path_, ignored);
}

void ScratchFolder::writeFile(std::string_view name, std::string_view bytes) const {
  std::ofstream out(path_ + "/" + std::string{name}, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open leaves the stream in a failed state too, so this one test covers both steps.
  if (!out) throw std::runtime_error("cannot write " + std::string{name});
}

std::string ScratchFolder::readFile(std::string_view name) const {
  std::ifstream in(path_ + "/" + std::string{name}, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + std::string{name});
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace lodewise::bench
