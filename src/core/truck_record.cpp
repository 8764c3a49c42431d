/*
 * Turns a truck into its stored bytes and back, and reduces truck numbers to the form in which
 * they are compared. encode, decode and operator== walk the figures through figureAt, so all three
 * cover the same ones in the same order. Typed, decoded and in-place numbers all pass through
 * storedTruckNumberKey, the one spot that cuts and trims.
 */
#include "core/truck_record.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace lodewise {

namespace {

// Every figure in record order, annualFuelCost last: the layout of the record.
constexpr std::size_t kFigureCount = kTruckFigures.size() + 1;
// 10 bytes of number and 27 figures of 4 bytes make 118, so a figure added without a matching
// kSize stops the build.
static_assert(kFirstFigureOffset + 4 * kFigureCount == TruckRecord::kSize);
static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);

constexpr TruckFigure figureAt(std::size_t i) {
  return i < kTruckFigures.size() ? kTruckFigures[i] : &TruckRecord::annualFuelCost;
}

// Byte by byte, so the file stays little-endian whatever the host is.
void putFloat(std::string& bytes, std::size_t offset, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
}

float getFloat(std::string_view bytes, std::size_t offset) {
  std::uint32_t bits = 0;
  // Going through unsigned char keeps bytes of 0x80 and above positive. Stored bytes 00 00 80 3F
  // give 0x3F800000, which is 1.0.
  for (std::size_t i = 0; i < 4; ++i)
    bits |= std::uint32_t{static_cast<unsigned char>(bytes[offset + i])} << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

std::string_view storedTruckNumberKey(std::string_view record) {
  std::string_view number = record.substr(0, TruckRecord::kNumberLength);
  while (!number.empty() && number.back() == ' ') number.remove_suffix(1);
  return number;
}

std::string truckNumberKey(std::string_view number) { return std::string(storedTruckNumberKey(number)); }

std::string truckNumberKeyOfRecord(std::string_view record) {
  if (record.size() >= TruckRecord::kNumberLength) return std::string(storedTruckNumberKey(record));
  std::string number(record);
  // The NULs go on before the trimming, so blanks that end a short record are kept, as decode
  // keeps them: "T1  " cut there gives a key of ten bytes.
  number.resize(TruckRecord::kNumberLength, '\0');
  return truckNumberKey(number);
}

void TruckRecord::setTruckNumber(std::string_view typed) { truckNumber = truckNumberKey(typed); }

std::string TruckRecord::encode() const {
  std::string bytes(kSize, '\0');
  // A truckNumber assigned directly may be longer than 10 bytes; the cut keeps it out of the first
  // figure.
  const std::string_view number = std::string_view(truckNumber).substr(0, kNumberLength);
  std::fill_n(bytes.begin(), kNumberLength, ' ');
  std::copy(number.begin(), number.end(), bytes.begin());
  for (std::size_t i = 0; i < kFigureCount; ++i) putFloat(bytes, kFirstFigureOffset + 4 * i, this->*figureAt(i));
  return bytes;
}

TruckRecord TruckRecord::decode(std::string_view stored) {
  std::string bytes(stored.substr(0, kSize));
  bytes.resize(kSize, '\0');
  TruckRecord record;
  record.truckNumber = truckNumberKey(bytes);
  for (std::size_t i = 0; i < kFigureCount; ++i) record.*figureAt(i) = getFloat(bytes, kFirstFigureOffset + 4 * i);
  return record;
}

bool TruckRecord::operator==(const TruckRecord& other) const {
  if (truckNumber != other.truckNumber) return false;
  for (std::size_t i = 0; i < kFigureCount; ++i) {
    if (std::bit_cast<std::uint32_t>(this->*figureAt(i)) != std::bit_cast<std::uint32_t>(other.*figureAt(i)))
      return false;
  }
  return true;
}

}  // namespace lodewise
