// import through the real binary: the round trip from export, and bad files
// that must leave every file as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "store/posix_file_system.h"
#include "store/run_files.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

// The export of a fleet the prompts could have entered (BAD could not).
std::string goodExport() {
  TempFolder source;
  source.writeFile("trucknum.dat", smallFleetBytes().substr(0, 3 * TruckRecord::kSize));
  const ProcessResult exported = runLodewise({"-C", source.path(), "export"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  return exported.out;
}

// A whole file as lines of CSV: the export's header, then rows made from
// the first truck's row with its number changed.
std::string header(const std::string& csv) { return csv.substr(0, csv.find("\r\n") + 2); }
std::string firstRow(const std::string& csv) {
  const auto start = csv.find("\r\n") + 2;
  return csv.substr(start, csv.find("\r\n", start) + 2 - start);
}
std::string rowNumbered(const std::string& csv, const std::string& number) {
  const std::string row = firstRow(csv);
  return number + row.substr(row.find(','));
}

TEST(Import, ExportThenImportIntoAnEmptyFolderGivesTheSameTruckFile) {
  TempFolder source, target;
  source.writeFile("trucknum.dat", smallFleetBytes().substr(0, 3 * TruckRecord::kSize));
  source.writeFile("export.csv", runLodewise({"-C", source.path(), "export"}).out);

  const ProcessResult imported = runLodewise({"-C", target.path(), "import", source.pathOf("export.csv")});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.err, "");
  EXPECT_EQ(imported.out, source.pathOf("export.csv") + ": 3 trucks added\n");
  EXPECT_EQ(target.readFile("trucknum.dat"), source.readFile("trucknum.dat"));
  // The program's look-up finds them: the same export again, byte for byte.
  EXPECT_EQ(runLodewise({"-C", target.path(), "export"}).out, source.readFile("export.csv"));
}

TEST(Import, ColumnsInAnyOrderComputedOnesIgnoredAddedAfterTheStoredTrucks) {
  TempFolder folder;
  const std::string csv = goodExport();
  // The header and the rows turned round: the columns in reverse order, and
  // the computed columns wrong (they are not read).
  auto reversed = [](std::string line) {
    line = line.substr(0, line.size() - 2);
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    std::string out;
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) out += (out.empty() ? "" : ",") + *it;
    return out + "\r\n";
  };
  std::string turned = reversed(header(csv)) + reversed(rowNumbered(csv, "NEW-1"));
  turned.replace(turned.find("\r\n") + 2, 5, "false");  // marked_for_deletion, now first
  folder.writeFile("trucknum.dat", smallFleetBytes());
  folder.writeFile("new.csv", turned);
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("new.csv")});
  EXPECT_EQ(result.status, 0) << result.err;
  const std::string file = folder.readFile("trucknum.dat");
  ASSERT_EQ(file.size(), 5 * TruckRecord::kSize);
  EXPECT_EQ(file.substr(0, 4 * TruckRecord::kSize), smallFleetBytes());
  TruckRecord expected = savedTruck(workedExampleTruck("NEW-1"));
  EXPECT_EQ(file.substr(4 * TruckRecord::kSize), expected.encode());
}

TEST(Import, DryRunChecksAndAddsNothing) {
  TempFolder folder;
  folder.writeFile("new.csv", goodExport());
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", "--dry-run", folder.pathOf("new.csv")});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, folder.pathOf("new.csv") + ": 3 trucks can be added; nothing was added (--dry-run)\n");
  EXPECT_FALSE(folder.exists("trucknum.dat"));
}

// Each bad file: its messages exactly, status 1, and every file of the
// folder byte for byte as it was (no file added either).
TEST(Import, BadFilesAreRefusedWholeWithEveryBadRowNamed) {
  const std::string csv = goodExport();
  const std::string head = header(csv);
  const std::string t100 = firstRow(csv);
  auto withField = [&](const std::string& row, int index, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = row.find(',', start) + 1;
    const std::size_t end = row.find_first_of(",\r", start);
    return row.substr(0, start) + value + row.substr(end);
  };
  // Field 1 is miles_per_week, 2 fuel_price, 3 fuel_mileage.
  std::string many = head;
  for (int i = 0; i < 1001; ++i) many += rowNumbered(csv, "M" + std::to_string(i));
  std::string semicolons = head + t100;
  for (char& c : semicolons)
    if (c == ',') c = ';';

  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> messages;  // each after "FILE"
  };
  const std::vector<Case> cases = {
      {"a decimal comma, quoted", head + withField(rowNumbered(csv, "N1"), 2, "\"1,25\""),
       {":2: fuel_price: '1,25' is not a number (digits and at most one point)"}},
      {"a decimal comma, not quoted", head + withField(rowNumbered(csv, "N1"), 2, "1,25"),
       {":2: 48 fields where the header has 47"}},
      {"letters in a figure", head + withField(rowNumbered(csv, "N1"), 2, "1.2x"),
       {":2: fuel_price: '1.2x' is not a number (digits and at most one point)"}},
      {"two points and an empty figure",
       head + withField(withField(rowNumbered(csv, "N1"), 2, "1.2.5"), 3, ""),
       {":2: fuel_price: '1.2.5' is not a number (digits and at most one point)", ":2: fuel_mileage: no value"}},
      {"out of range", head + rowNumbered(csv, "N1") + withField(rowNumbered(csv, "N2"), 2, "100"),
       {":3: fuel_price: 100 is more than 99"}},
      {"zero where the prompt wants more", head + withField(rowNumbered(csv, "N1"), 3, "0"),
       {":2: fuel_mileage: 0 is not more than 0"}},
      {"miles that do not add up", head + withField(rowNumbered(csv, "N1"), 1, "2001"),
       {":2: loaded_miles_per_week: loaded and empty miles do not equal miles per week (1600 + 400 is not 2001)"}},
      {"a duplicate number in the file",
       head + rowNumbered(csv, "N1") + rowNumbered(csv, "N2") + rowNumbered(csv, "N1  "),
       {":4: truck_number: 'N1' is already on line 2"}},
      {"a number already stored", head + rowNumbered(csv, "N1") + rowNumbered(csv, "T-100 "),
       {":3: truck_number: 'T-100' is already a stored truck"}},
      {"a number too long", head + rowNumbered(csv, "ABCDEFGHIJK"),
       {":2: truck_number: 'ABCDEFGHIJK' is longer than 10 characters"}},
      {"blanks only", head + rowNumbered(csv, "   "), {":2: truck_number: no truck number"}},
      {"a character no truck number can hold", head + rowNumbered(csv, "T€1"),
       {":2: truck_number: 'T€1' has a character a truck number cannot hold"}},
      {"a missing column", head.substr(0, head.find(",fuel_price")) + head.substr(head.find(",fuel_mileage")),
       {":1: missing column fuel_price"}},
      {"another delimiter", semicolons, {":1: the columns are apart by ';', not by commas as CSV has them"}},
      {"an empty file", "", {": empty file: the first line must be the header of lodewise export"}},
      {"a byte-order mark and nothing else", "\xEF\xBB\xBF",
       {": empty file: the first line must be the header of lodewise export"}},
      {"a quote that is never closed", head + "\"N1" + t100.substr(5), {":2: a quoted field is never closed"}},
      {"a quote inside a field", head + "N\"1" + t100.substr(5),
       {":2: a quote inside a field that does not start with one"}},
      {"1001 rows", many,
       {": 1001 trucks and the 4 stored make more than the 1000 the truck file holds"}},
      {"bytes that are not UTF-8", head + rowNumbered(csv, "N\xff"), {":2: not UTF-8 text"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeSmallFleet(folder);
    folder.writeFile("new.csv", c.file);
    const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("new.csv")});
    std::string expected;
    for (const std::string& message : c.messages) expected += folder.pathOf("new.csv") + message + "\n";
    expected += "lodewise: " + folder.pathOf("new.csv") + ": nothing was added\n";
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, expected) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes()) << c.name;
    EXPECT_EQ(folder.readFile("del.dat"), "2\r\n") << c.name;
    EXPECT_EQ(folder.readFile("new.csv"), c.file) << c.name;
    EXPECT_FALSE(folder.exists("config.dat")) << c.name;
  }
}

// Files from spreadsheets and other systems that are fine: a byte-order
// mark, CRLF or LF lines, quoted fields with commas and quotes in them.
TEST(Import, WhatSpreadsheetsWriteIsRead) {
  const std::string csv = goodExport();
  const std::string head = header(csv);
  auto lf = [](std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  };
  // Every name of the header in quotes: "truck_number","miles_per_week",...
  std::string quotedHead;
  const std::string names = head.substr(0, head.size() - 2);
  std::size_t start = 0;
  for (std::size_t comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1)
    quotedHead += "\"" + names.substr(start, comma - start) + "\",";
  quotedHead += "\"" + names.substr(start) + "\"\r\n";

  struct Case {
    std::string name;
    std::string file;
    std::string number;  // as stored
  };
  const std::vector<Case> cases = {
      {"a byte-order mark", "\xEF\xBB\xBF" + head + rowNumbered(csv, "B1"), "B1"},
      {"LF lines", lf(head + rowNumbered(csv, "L1")), "L1"},
      {"CRLF lines without the last line end",
       head + rowNumbered(csv, "C1").substr(0, rowNumbered(csv, "C1").size() - 2), "C1"},
      {"a quoted number with a comma and a quote", head + rowNumbered(csv, "\"A,\"\"1\""), "A,\"1"},
      {"every field of the header quoted", quotedHead + rowNumbered(csv, "Q1"), "Q1"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.writeFile("new.csv", c.file);
    const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("new.csv")});
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(folder.readFile("trucknum.dat"), savedTruck(workedExampleTruck(c.number)).encode()) << c.name;
  }
}

TEST(Import, RefusedWhileTheProgramHoldsTheFolder) {
  TempFolder folder;
  writeSmallFleet(folder);
  folder.writeFile("new.csv", header(goodExport()) + rowNumbered(goodExport(), "N1"));
  // The locks a running copy of the full-screen program holds.
  PosixFileSystem running(folder.path());
  RunFiles held = RunFiles::take(running);
  ASSERT_EQ(held.claim, RunFiles::Claim::taken);
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("new.csv")});
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, std::string{kFilesInUseMessage} + "\n");
  EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
  // Readers are not held up.
  EXPECT_EQ(runLodewise({"-C", folder.path(), "export"}).status, 0);
}

}  // namespace
}  // namespace lodewise::testing
