#pragma once
// The program's files as the soak and the damaged-input tests read and make
// them: truck numbers of trucknum.dat, the marks of del.dat and the purge
// they call for, and ready-made truck and colour files.

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/colour_scheme.h"
#include "core/truck_record.h"

namespace lodewise::testing {

// A whole file in one read (the soak reads the files after every key); empty
// when it is missing.
inline std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The number of every whole record, trailing blanks taken off (as the
// index keys them).
inline std::vector<std::string> truckNumbersOf(std::string_view file) {
  std::vector<std::string> numbers;
  for (std::size_t at = 0; at + TruckRecord::kSize <= file.size(); at += TruckRecord::kSize) {
    std::string number{file.substr(at, TruckRecord::kNumberLength)};
    number.erase(number.find_last_not_of(' ') + 1);
    numbers.push_back(number);
  }
  return numbers;
}

// Control bytes and line ends shown as escapes, for messages.
inline std::string printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (byte < 32 || byte >= 127) {
      static const char* const hex = "0123456789abcdef";
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
    if (out.size() > 200) return out + "...";
  }
  return out;
}

// del.dat as the program writes it: record numbers from 1 to the record
// count, one a line, each line ended by CR LF. Empty when it is so.
inline std::string deletionListFault(std::string_view marks, int recordCount) {
  std::size_t at = 0;
  while (at < marks.size()) {
    const std::size_t end = marks.find("\r\n", at);
    if (end == std::string_view::npos) return "a line without CR LF: \"" + printable(marks.substr(at)) + "\"";
    const std::string_view line = marks.substr(at, end - at);
    if (line.empty() || line.size() > 6 || line[0] == '0' ||
        line.find_first_not_of("0123456789") != std::string_view::npos)
      return "a line that is no record number: \"" + printable(line) + "\"";
    if (std::stoi(std::string(line)) > recordCount)
      return "record " + std::string(line) + " marked, the file has " + std::to_string(recordCount);
    at = end + 2;
  }
  return {};
}

// The record numbers a del.dat names exactly: whole decimal numbers, one a
// line. Anything else on a line (a fraction, an exponent, a sign, letters)
// names no record.
inline std::set<int> markedRecords(std::string_view marks) {
  std::set<int> marked;
  std::size_t at = 0;
  while (at < marks.size()) {
    std::size_t end = marks.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = marks.size();
    std::string_view line = marks.substr(at, end - at);
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (!line.empty() && line.size() <= 9 && line.find_first_not_of("0123456789") == std::string_view::npos)
      marked.insert(std::stoi(std::string(line)));
    at = end + 1;
  }
  return marked;
}

// The whole records of the file without the marked ones, in their order.
inline std::string withoutMarked(std::string_view file, const std::set<int>& marked) {
  std::string kept;
  int number = 1;
  for (std::size_t at = 0; at + TruckRecord::kSize <= file.size(); at += TruckRecord::kSize, ++number)
    if (marked.count(number) == 0) kept += file.substr(at, TruckRecord::kSize);
  return kept;
}

inline std::string recordAt(std::string_view file, int number) {
  return std::string(file.substr(static_cast<std::size_t>(number - 1) * TruckRecord::kSize, TruckRecord::kSize));
}

// A truck whose figures are all in range and whose miles agree.
inline TruckRecord goodTruck(std::string_view number, int variant = 0) {
  TruckRecord r;
  r.setTruckNumber(number);
  r.milesPerWeek = static_cast<float>(1000 + 100 * (variant % 20));
  r.fuelPrice = 1.25f;
  r.fuelMileage = 5.5f;
  r.maintenancePerMile = 0.1f;
  r.tirePerMile = 0.05f;
  r.mealPerWeek = 100;
  r.lodgingPerWeek = 50;
  r.tractorPaymentPerMonth = 1000;
  r.tractorInsurancePerMonth = 500;
  r.basePlatesPerYear = 1200;
  r.highwayTaxPerYear = 550;
  r.loadedPayPerMile = 1.1f;
  r.loadedMilesPerWeek = r.milesPerWeek - 200;
  r.emptyMilesPerWeek = 200;
  r.emptyPayPerMile = 0.5f;
  r.poundsPerWeek = 40000;
  r.handlingPer100Lb = 0.1f;
  r.fuelSurchargePerYear = 3000;
  return r;
}

// `count` good trucks numbered S1, S2, ...
inline std::string storedTrucks(int count) {
  std::string file;
  for (int i = 1; i <= count; ++i) file += goodTruck("S" + std::to_string(i), i).encode();
  return file;
}

// The 20 bytes of config.dat for a scheme: ten little-endian 16-bit entries.
inline std::string encodedScheme(const ColourScheme& scheme) {
  std::string bytes;
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    const auto value = static_cast<std::uint16_t>(scheme.entry(i));
    bytes += static_cast<char>(value & 0xff);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

// A readable scheme other than the default one.
inline ColourScheme soakColours() {
  ColourScheme s;
  s.background = 1;
  s.foreground = 14;
  s.selectionBarForeground = 0;
  s.selectionBarBackground = 3;
  s.optionBarForeground = 15;
  s.optionBarBackground = 4;
  s.letterHighlightForeground = 10;
  s.letterHighlightBackground = 1;
  s.answerFieldForeground = 11;
  s.answerFieldBackground = 0;
  return s;
}

}  // namespace lodewise::testing
