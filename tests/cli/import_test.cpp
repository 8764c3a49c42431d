// import through the real binary: the round trip from export, and bad files
// that must leave every file as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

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
  // The first three records are T-100, T-7 and Ç-2; BAD is the fourth and is cut off, because its
  // fuel mileage of 0 would be refused on import.
  source.writeFile("trucknum.dat", smallFleetBytes().substr(0, 3 * TruckRecord::kSize));
  const ProcessResult exported = runLodewise({"-C", source.path(), "export"});
  // EXPECT and not ASSERT, since GoogleTest's ASSERT macros can be used only in functions that
  // return void.
  EXPECT_EQ(exported.status, 0) << exported.err;
  return exported.out;
}

// A whole file as lines of CSV: the export's header, then rows made from
// the first truck's row with its number changed.
std::string header(const std::string& csv) { return csv.substr(0, csv.find("\r\n") + 2); }
// The row keeps its CR LF, so rows can be strung together as they are. With "a,b\r\n1,2\r\n" start
// is 5, the next CR LF is at 8, and 8 + 2 - 5 = 5 characters are taken: "1,2\r\n".
std::string firstRow(const std::string& csv) {
  const auto start = csv.find("\r\n") + 2;
  return csv.substr(start, csv.find("\r\n", start) + 2 - start);
}
// The new number goes in as it stands, unquoted and unchecked, so a caller can pass blanks,
// control characters or a field already in quotes. The old number is what comes before the first
// comma, which holds as long as the number is the first column and has no comma in it.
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
  // Whole files are compared, so a figure that lost a digit on its way through the CSV, or a
  // change in the trucks' order, would show here.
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
    // The CR LF is taken off first and put back at the end; otherwise it would travel with the
    // last field to the front of the line.
    line = line.substr(0, line.size() - 2);
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The line is cut at each comma with no regard for quotes, which is enough for the exported
    // header and first row, whose fields hold no commas of their own.
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
      fields.push_back(line.substr(start, comma - start));
    fields.push_back(line.substr(start));
    std::string out;
    // A comma is put before a field only once out has something in it, so the field that comes
    // first after the turn must not be empty, or its comma would be lost.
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
  // Four trucks were stored and one is added. The size is asserted first, because the substr calls
  // below count on five whole records.
  ASSERT_EQ(file.size(), 5 * TruckRecord::kSize);
  // Import may add after the stored records but not touch them, not even BAD, whose figures it
  // would refuse in a row of its own.
  EXPECT_EQ(file.substr(0, 4 * TruckRecord::kSize), smallFleetBytes());
  // The figures are those of the export's first row, which came from the same worked example; only
  // the number is new.
  TruckRecord expected = savedTruck(workedExampleTruck("NEW-1"));
  EXPECT_EQ(file.substr(4 * TruckRecord::kSize), expected.encode());
}

TEST(Import, DryRunChecksAndAddsNothing) {
  TempFolder folder;
  // The folder starts without a truck file, so even an empty one created by the dry run would be
  // noticed.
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
  // The index counts from 0. In "N1,2000,1.1,5" index 2 skips two commas, so start is 8 and end is
  // 11, and "1.1" is replaced. The CR is a stop as well, for the last field. The value goes in
  // raw, so an unquoted "1,25" makes one field more. Commas inside quotes are counted too, so no
  // field before the index may hold one.
  auto withField = [&](const std::string& row, int index, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = row.find(',', start) + 1;
    const std::size_t end = row.find_first_of(",\r", start);
    return row.substr(0, start) + value + row.substr(end);
  };
  // Field 1 is miles_per_week, 2 fuel_price, 3 fuel_mileage.
  std::string many = head;
  // The numbers M0 to M1000 all differ, so no row is refused as a duplicate and the count is left
  // as the one thing wrong.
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
    // Each case has a new folder, so files left by one case cannot make the next pass or fail.
    TempFolder folder;
    writeSmallFleet(folder);
    folder.writeFile("new.csv", c.file);
    const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("new.csv")});
    // The full text is put together and compared as one string, so a message too many fails the
    // case just as a missing one does.
    std::string expected;
    for (const std::string& message : c.messages) expected += folder.pathOf("new.csv") + message + "\n";
    expected += "lodewise: " + folder.pathOf("new.csv") + ": nothing was added\n";
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, expected) << c.name;
    EXPECT_EQ(result.out, "") << c.name;
    // In several cases the file also has good rows, such as N1 before the bad N2; an unchanged
    // truck file shows that those were not added either.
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
  // Only the CR is erased and the LF stays. Each pass removes one CR LF, so the loop ends when
  // none is left.
  auto lf = [](std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  };
  // Every name of the header in quotes: "truck_number","miles_per_week",...
  std::string quotedHead;
  const std::string names = head.substr(0, head.size() - 2);
  std::size_t start = 0;
  // The loop stops at the last comma, so the last name is still to be added after it, with the
  // line end in place of a comma.
  for (std::size_t comma; (comma = names.find(',', start)) != std::string::npos; start = comma + 1)
    quotedHead += "\"" + names.substr(start, comma - start) + "\",";
  quotedHead += "\"" + names.substr(start) + "\"\r\n";

  struct Case {
    std::string name;
    std::string file;
    std::string number;  // as stored
  };
  // The quoted number is passed to rowNumbered already in CSV form: "A,""1" with its outer quotes
  // stands for A,"1, which is what must be stored. The case without a last line end cuts the row's
  // two bytes of CR LF.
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
    // The folder had no truck file, so the whole file must be this one record.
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
  // If the folder were not really held, the import below would be an ordinary one and its result
  // would say nothing about the locks, so the test stops here.
  ASSERT_EQ(held.claim, RunFiles::Claim::taken);
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("new.csv")});
  // Status 3 sets a folder in use apart from a refused file, which ends with 1.
  EXPECT_EQ(result.status, 3);
  EXPECT_EQ(result.err, "lodewise: " + std::string{kFilesInUseMessage} + "\n");
  EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
  // Readers are not held up.
  EXPECT_EQ(runLodewise({"-C", folder.path(), "export"}).status, 0);
}

// No text byte of a message is a control character but its line end.
bool holdsNoControls(const std::string& text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, the bytes of a UTF-8 letter such as Ç are negative and would count as
    // below 0x20; the cast keeps them out of the range of control characters.
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && c != '\n') || b == 0x7f;
  });
}

// A file that never ends, from a pipe: the reading stops at the first
// record that cannot be one of the export, and takes little more input than
// that record (the rest stays unread in the pipe).
TEST(Import, AnEndlessFileIsRefusedAtTheFirstRecordItCannotHold) {
  const std::string csv = goodExport();
  const std::string head = header(csv);
  std::string rows;
  // Each row is good and has a number of its own, so the only thing that can stop the reading is
  // how many there are.
  for (int i = 0; i < 20000; ++i) rows += rowNumbered(csv, "E" + std::to_string(i));
  struct Case {
    std::string name;
    std::string input;
    std::string message;  // after "/dev/stdin"
  };
  const std::vector<Case> cases = {
      {"NUL bytes after a row", head + firstRow(csv) + std::string(32 << 20, '\0'),
       ":3: longer than any row of lodewise export (more than 12693 bytes); the file was read no further"},
      {"empty lines", head + std::string(32 << 20, '\n'),
       ":2: longer than any row of lodewise export (more than 12693 bytes); the file was read no further"},
      {"rows past what the truck file holds", head + rows,
       ": more than 1001 trucks, more than the 1000 the truck file holds; the file was read no further than line "
       "1003"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeSmallFleet(folder);
    RunOptions options;
    options.input = c.input;
    const ProcessResult result = runLodewise({"-C", folder.path(), "import", "/dev/stdin"}, options);
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_EQ(result.err, "/dev/stdin" + c.message + "\nlodewise: /dev/stdin: nothing was added\n") << c.name;
    // The first two inputs are over 32 MiB, of which less than 1 MiB may be taken. The message
    // alone would not show this: a program could read to the end and still print the same words.
    EXPECT_LT(result.inputTaken, 1u << 20) << c.name << ": read on past the record it refused";
    EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes()) << c.name;
  }
}

// A header, a row, and then 2 GiB of NUL bytes (a sparse file: no disk is
// used): refused at once, in little memory.
TEST(Import, AHugeSparseFileIsRefusedInBoundedTimeAndMemory) {
  TempFolder folder;
  writeSmallFleet(folder);
  const std::string csv = goodExport();
  folder.writeFile("sparse.csv", header(csv) + rowNumbered(csv, "S1"));
  // truncate makes a file longer as well as shorter, and the part added reads as NUL bytes. The LL
  // is needed: 2 << 30 does not fit in a 32-bit int. Were the call to fail, the file would be a
  // good one and the refusal below could not come, hence the ASSERT.
  ASSERT_EQ(::truncate(folder.pathOf("sparse.csv").c_str(), (2LL << 30) + 4096), 0);
  const auto started = std::chrono::steady_clock::now();
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", "--dry-run", folder.pathOf("sparse.csv")});
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, folder.pathOf("sparse.csv") +
                            ":3: longer than any row of lodewise export (more than 12693 bytes); the file was read no "
                            "further\nlodewise: " +
                            folder.pathOf("sparse.csv") + ": nothing was added\n");
  // The peak is in kilobytes, so the bound is 64 MiB, far under the 2 GiB that holding the file in
  // memory would take.
  EXPECT_LT(result.peakKilobytes, 64 * 1024);
  // Reading the whole file took half a minute; the refusal takes a moment.
  EXPECT_LT(took, std::chrono::seconds(10));
}

// A cell, a column's name, a file's name and an argument are shown with
// their control characters escaped: a mailed file cannot clear the screen.
TEST(Import, WhatComesFromOutsideIsShownEscaped) {
  const std::string csv = goodExport();
  const std::string head = header(csv);
  const std::string t100 = firstRow(csv);
  auto withField = [&](const std::string& row, int index, const std::string& value) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i) start = row.find(',', start) + 1;
    const std::size_t end = row.find_first_of(",\r", start);
    return row.substr(0, start) + value + row.substr(end);
  };
  struct Case {
    std::string name;
    std::string file;
    std::string fileName;
    std::vector<std::string> arguments;  // after -C FOLDER; FILE stands for the file's path
    int status;
    std::string out;  // with FILE for the file's path as shown
    std::string err;
  };
  const std::string nothing = "lodewise: FILE: nothing was added\n";
  // Bytes without a short form are shown as three octal digits: ESC, 0x1b, as \033, and the pair
  // 0xc2 0x9b, one control character in UTF-8, as \302\233, so the 2J after it makes \302\2332J.
  // BEL has a short form, \a. The cases take in the places outside text can come from: a cell, a
  // column's name, a file's name and an argument.
  const std::vector<Case> cases = {
      {"a truck number that clears the screen", head + rowNumbered(csv, "T\x1b[2J1"), "new.csv", {"import", "FILE"}, 1,
       "", "FILE:2: truck_number: 'T\\033[2J1' has a character a truck number cannot hold\n" + nothing},
      {"a column that retitles the window", "a\x1b]0;owned\x07," + head + t100, "new.csv", {"import", "FILE"}, 1, "",
       "FILE:1: unknown column 'a\\033]0;owned\\a'\n" + nothing},
      {"a figure with an 8-bit control", head + withField(rowNumbered(csv, "N1"), 2, "1\xc2\x9b" "2J"), "new.csv",
       {"import", "FILE"}, 1, "",
       "FILE:2: fuel_price: '1\\302\\2332J' is not a number (digits and at most one point)\n" + nothing},
      {"a file's name", head + rowNumbered(csv, "N1"), "x\x1b[31m.csv", {"import", "--dry-run", "FILE"}, 0,
       "FILE: 1 truck can be added; nothing was added (--dry-run)\n", ""},
      {"a file's name, missing", "", "", {"import", "FILE\x1b[31m"}, 1, "",
       "lodewise: cannot read FILE\\033[31m: No such file or directory\n"},
      {"an argument", "", "", {"show", "T\x1b[2J"}, 1, "", "lodewise: no truck numbered 'T\\033[2J'\n"},
  };
  // Each FILE is replaced until none is left, so the path put in must not hold FILE itself, or the
  // loop would not end.
  auto replaced = [](std::string text, const std::string& path) {
    for (std::size_t at; (at = text.find("FILE")) != std::string::npos;) text.replace(at, 4, path);
    return text;
  };
  for (const Case& c : cases) {
    TempFolder folder;
    writeSmallFleet(folder);
    if (!c.fileName.empty()) folder.writeFile(c.fileName, c.file);
    // An empty fileName means that no file is written: "missing" then names something that is not
    // there, to which one case adds an escape sequence of its own. The show case has no FILE in
    // its arguments, so the path plays no part in it.
    const std::string path = folder.pathOf(c.fileName.empty() ? "missing" : c.fileName);
    std::vector<std::string> arguments{"-C", folder.path()};
    for (const std::string& argument : c.arguments) arguments.push_back(replaced(argument, path));
    const ProcessResult result = runLodewise(arguments);
    // The path as the program shows it: the test's own names hold ESC alone.
    std::string shownPath = path;
    // The text put in is a backslash and three digits, with no ESC in it, so each pass leaves one
    // fewer and the loop ends.
    for (std::size_t at; (at = shownPath.find('\x1b')) != std::string::npos;) shownPath.replace(at, 1, "\\033");
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.out, replaced(c.out, shownPath)) << c.name;
    EXPECT_EQ(result.err, replaced(c.err, shownPath)) << c.name;
    // A check apart from the expected texts: if one of those were written with a raw control
    // character by mistake, the comparisons above could pass, but this would not.
    EXPECT_TRUE(holdsNoControls(result.out) && holdsNoControls(result.err)) << c.name;
    EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes()) << c.name;
  }
}

TEST(Import, AFolderIsCalledAFolder) {
  TempFolder folder;
  writeSmallFleet(folder);
  // Three spellings of a folder: the root, a path without a slash at its end and the same path
  // with one. The message must repeat the name as it was given, so the slash may not be dropped.
  for (const std::string& given : {std::string("/"), folder.path(), folder.path() + "/"}) {
    const ProcessResult result = runLodewise({"-C", folder.path(), "import", given});
    EXPECT_EQ(result.status, 1) << given;
    EXPECT_EQ(result.err, "lodewise: cannot read " + given + ": Is a directory\n");
    EXPECT_EQ(result.out, "");
  }
  EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
}

}  // namespace
}  // namespace lodewise::testing
