// import of what spreadsheets and the export's JSON write, from a file and
// from standard input, and --update, through the real binary.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/figure_columns.h"
#include "cli/number_format.h"
#include "cli/run_lodewise.h"
#include "cli/small_fleet.h"
#include "harness/temp_folder.h"

namespace lodewise::testing {
namespace {

using command::exactNumber;
using command::figureColumns;

// A sheet of the worked-example truck as a spreadsheet saves it: the
// header of the 26 figures, then one row; `cell` writes each figure.
std::string sheet(const std::string& number, char separator, const std::string& lineEnd,
                  const std::function<std::string(std::string_view column, float value)>& cell) {
  // Header and row grow in the same loop, so each cell stands under its own column name. Nothing
  // is quoted here: a `cell` whose text holds the separator must add the quotes itself.
  const TruckRecord truck = workedExampleTruck(number);
  std::string head = "truck_number";
  std::string row = number;
  for (const auto& column : figureColumns()) {
    head += separator + std::string(column.name);
    row += separator + cell(column.name, truck.*column.entry->field);
  }
  return head + lineEnd + row + lineEnd;
}

// Turns each point into a comma, "1.25" into "1,25"; text without a point comes back unchanged.
std::string withComma(std::string text) {
  for (char& c : text)
    if (c == '.') c = ',';
  return text;
}

// Each sheet spells the same worked-example figures in its own way, so one expected record serves
// them all, apart from the truck number.
TEST(SpreadsheetImport, EverySpreadsheetsCsvIsRead) {
  const std::string blanks = ";;;;;;;;;;;;;;;;;;;;;;;;;;\r\n";  // a cleared row: 27 empty cells
  struct Case {
    std::string name;
    std::string file;
    std::vector<std::string> options;
  };
  // An empty options list means that the import has to find the separator and the decimal mark
  // from the content. The two "said outright" cases pass the mark as an option.
  const std::vector<Case> cases = {
      {"decimal commas, semicolons, a byte-order mark and CR LF",
       "\xEF\xBB\xBF" + sheet("EU1", ';', "\r\n", [](auto, float v) { return withComma(exactNumber(v)); }), {}},
      {"tabs, with a decimal point said outright",
       sheet("TAB1", '\t', "\n", [](auto, float v) { return exactNumber(v); }), {"--decimal-point"}},
      {"tabs with decimal commas", sheet("TAB2", '\t', "\n", [](auto, float v) { return withComma(exactNumber(v)); }),
       {}},
      {"currency and thousands, decimal point",
       sheet("US1", ',', "\r\n",
             [](std::string_view column, float v) {
               // The quotes keep the thousands comma from splitting the cell, as the comma is also
               // this file's separator. The amounts must read as 1000 and 3000.
               if (column == "tractor_payment_per_month") return std::string("\"$1,000.00\"");
               if (column == "fuel_surcharge_per_year") return std::string("\"3,000\"");
               if (column == "fuel_price") return std::string("$1.25");
               return exactNumber(v);
             }),
       {}},
      {"currency and thousands, decimal comma",
       sheet("DE1", ';', "\r\n",
             [](std::string_view column, float v) {
               if (column == "tractor_payment_per_month") return std::string("1.000,00 \xE2\x82\xAC");
               // With a decimal comma the point groups thousands, so this is 40000 pounds and not
               // 40.
               if (column == "pounds_per_week") return std::string("40.000");
               if (column == "fuel_price") return std::string("\xE2\x82\xAC" "1,25");
               return withComma(exactNumber(v));
             }),
       {}},
      {"exponent form", sheet("EXP1", ',', "\r\n",
                              [](std::string_view column, float v) {
                                // 4E+04 must read as 40000 and 5.5e2 as 550, the figures the
                                // worked example holds.
                                if (column == "pounds_per_week") return std::string("4E+04");
                                if (column == "highway_tax_per_year") return std::string("5.5e2");
                                return exactNumber(v);
                              }),
       {}},
      {"a decimal comma said outright in a comma file",
       sheet("Q1", ',', "\r\n", [](auto, float v) { return "\"" + withComma(exactNumber(v)) + "\""; }),
       {"--decimal-comma"}},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.writeFile("sheet.csv", c.file);
    std::vector<std::string> arguments{"-C", folder.path(), "import"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(folder.pathOf("sheet.csv"));
    const ProcessResult result = runLodewise(arguments);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    // An empty error stream also rules out warnings, which would leave the status at 0.
    EXPECT_EQ(result.err, "") << c.name;
    // Takes the truck number out of the second line: past the first line end, 2 characters for CR
    // LF or 1 for LF, up to the next separator. With "\r\nEU1;" the start is 2 past the CR and the
    // length 3, giving "EU1". The separator is searched for from the line end on, so those in the
    // header do not count.
    const std::string number = c.file.substr(c.file.find_first_of("\r\n") + (c.file[c.file.find_first_of("\r\n")] == '\r' ? 2 : 1),
                                             c.file.find_first_of(",;\t", c.file.find_first_of("\r\n")) -
                                                 c.file.find_first_of("\r\n") -
                                                 (c.file[c.file.find_first_of("\r\n")] == '\r' ? 2 : 1));
    // The sheet has no computed fuel cost to copy, so equal bytes also show that the import works
    // it out as a save does.
    EXPECT_EQ(folder.readFile("trucknum.dat"), savedTruck(workedExampleTruck(number)).encode()) << c.name;
  }

  // A row of cleared cells between two trucks, and a last empty line.
  TempFolder folder;
  std::string two = sheet("EU1", ';', "\r\n", [](auto, float v) { return withComma(exactNumber(v)); });
  // The second sheet loses its header. Both headers are the same text, so the end of the first
  // line in `two` marks the cut in the other sheet as well. The last CR LF adds the empty line.
  two += blanks + sheet("EU2", ';', "\r\n", [](auto, float v) { return withComma(exactNumber(v)); }).substr(two.find("\r\n") + 2) + "\r\n";
  folder.writeFile("sheet.csv", two);
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("sheet.csv")});
  EXPECT_EQ(result.status, 0) << result.err;
  // Two records and nothing more: neither the cleared row nor the empty line may become a truck.
  EXPECT_EQ(folder.readFile("trucknum.dat"),
            savedTruck(workedExampleTruck("EU1")).encode() + savedTruck(workedExampleTruck("EU2")).encode());
}

TEST(SpreadsheetImport, WhatCannotBeReadAsOneNumberIsNamedAndNothingIsStored) {
  // Three cells of one row are spoiled in different ways: a decimal point where commas are used, a
  // misplaced group, and a word after the number. Unlike 40.000 in the test above, 4.25 does not
  // pass as thousands.
  const std::string file = sheet("EU1", ';', "\r\n", [](std::string_view column, float v) {
    if (column == "fuel_price") return std::string("4.25");
    if (column == "meal_per_week") return std::string("1.00.0");
    if (column == "helper_per_week") return std::string("12 Euro");
    return withComma(exactNumber(v));
  });
  TempFolder folder;
  writeSmallFleet(folder);
  folder.writeFile("sheet.csv", file);
  const ProcessResult result = runLodewise({"-C", folder.path(), "import", folder.pathOf("sheet.csv")});
  const std::string path = folder.pathOf("sheet.csv");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            path + ":2: fuel_price: '4.25' is not a number with a decimal comma (--decimal-point reads it with a point)\n" +
                path + ":2: meal_per_week: '1.00.0' is not a number (digits and at most one decimal comma)\n" + path +
                ":2: helper_per_week: '12 Euro' is not a number (digits and at most one decimal comma)\n"
                "lodewise: " + path + ": nothing was added\n");
  // The folder held trucks before the import, so this shows that a refused file leaves them byte
  // for byte as they were.
  EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
}

// The export of the small fleet's first three trucks (BAD could not be typed).
std::string exportOf(const std::string& format) {
  TempFolder source;
  // Records have a fixed size, so three times kSize cuts off BAD, the fourth. No del.dat is
  // written, so T-7 carries no deletion mark here.
  source.writeFile("trucknum.dat", smallFleetBytes().substr(0, 3 * TruckRecord::kSize));
  const ProcessResult exported = runLodewise({"-C", source.path(), "export", "--format", format});
  EXPECT_EQ(exported.status, 0) << exported.err;
  return exported.out;
}

TEST(SpreadsheetImport, JsonAndStandardInputReadBackTheExport) {
  const std::string threeTrucks = smallFleetBytes().substr(0, 3 * TruckRecord::kSize);
  struct Case {
    std::string name;
    std::string format;  // of the export
    std::vector<std::string> options;
    bool fromStandardInput;
  };
  const std::vector<Case> cases = {
      {"JSON found from its content", "json", {}, false},
      {"JSON said outright", "json", {"--format", "json"}, false},
      {"JSON from standard input", "json", {}, true},
      {"CSV from standard input", "csv", {}, true},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    // The file name has no extension, so the format can come only from the content or from
    // --format.
    folder.writeFile("export", exportOf(c.format));
    std::vector<std::string> arguments{"-C", folder.path(), "import"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    arguments.push_back(c.fromStandardInput ? "-" : folder.pathOf("export"));
    RunOptions options;
    // The same bytes go through the pipe, and the file in the folder is not named on the command
    // line; the report must then say "standard input".
    if (c.fromStandardInput) options.input = folder.readFile("export");
    const ProcessResult result = runLodewise(arguments, options);
    EXPECT_EQ(result.status, 0) << c.name << ": " << result.err;
    EXPECT_EQ(result.out, (c.fromStandardInput ? std::string("standard input") : folder.pathOf("export")) +
                              ": 3 trucks added\n")
        << c.name;
    // The import starts from an empty folder, so the file must equal the three original records,
    // in their order and with the computed cost.
    EXPECT_EQ(folder.readFile("trucknum.dat"), threeTrucks) << c.name;
  }

  // A bad JSON truck is named by the line its brace is on.
  std::string json = exportOf("json");
  // The 18 characters are the quoted name, the colon, the space and 1.25. Only the first match is
  // replaced, so the first truck is the bad one. If the export wrote this differently, replace
  // would throw and the test would fail.
  json.replace(json.find("\"fuel_price\": 1.25"), 18, "\"fuel_price\": \"x\"");
  TempFolder folder;
  RunOptions options;
  options.input = json;
  const ProcessResult bad = runLodewise({"-C", folder.path(), "import", "-"}, options);
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err,
            "standard input:3: fuel_price: 'x' is not a number (digits and at most one point)\n"
            "lodewise: standard input: nothing was added\n");
  // Either no truck file or an empty one is accepted: what counts is that no truck was stored.
  EXPECT_FALSE(folder.exists("trucknum.dat") && !folder.readFile("trucknum.dat").empty());
  // Well-formed JSON whose element is a number: the fault lies in the shape, and it is still
  // reported with its line.
  options.input = "{\"trucks\": [1]}";
  EXPECT_EQ(runLodewise({"-C", folder.path(), "import", "-"}, options).err,
            "standard input:1: an element of trucks is not a truck\nlodewise: standard input: nothing was added\n");
  // Input that stops inside the list must fail too; only the status is checked, not the wording.
  options.input = "{\"trucks\": [";
  EXPECT_EQ(runLodewise({"-C", folder.path(), "import", "-"}, options).status, 1);
}

// A truck whose empty miles were changed alone, as the change screen allows:
// exported, it imports back, with a warning that names it.
TEST(SpreadsheetImport, WhatTheProgramStoresItReadsBackUnevenMilesIncluded) {
  // 800 loaded and 300 empty make 1100, against 1000 miles per week.
  TruckRecord uneven = workedExampleTruck("U-1");
  uneven.milesPerWeek = 1000;
  uneven.loadedMilesPerWeek = 800;
  uneven.emptyMilesPerWeek = 300;
  const std::string bytes = savedTruck(uneven).encode();
  for (const std::string format : {"csv", "json"}) {
    TempFolder source, target;
    source.writeFile("trucknum.dat", bytes);
    source.writeFile("export", runLodewise({"-C", source.path(), "export", "--format", format}).out);
    const ProcessResult result = runLodewise({"-C", target.path(), "import", source.pathOf("export")});
    EXPECT_EQ(result.status, 0) << format;
    EXPECT_EQ(result.err, source.pathOf("export") + (format == "csv" ? ":2" : ":3") +
                              ": warning: truck U-1: loaded and empty miles do not equal miles per week (800 + 300 is "
                              "not 1000); taken as it is\n")
        << format;
    // The three mile figures come back as they were, with none adjusted to make the sum agree.
    EXPECT_EQ(target.readFile("trucknum.dat"), bytes) << format;
  }
}

// Runs one edited file through a dry run, a plain import and an update, then imports a fresh
// export to show that unchanged data is not written again. The order matters: the update's report
// must equal the dry run's, which holds only if the two runs before it stored nothing.
TEST(SpreadsheetImport, UpdateChangesWhatDiffersAddsTheNewAndADryRunChangesNothing) {
  // The small fleet's export with T-100's fuel price and Ç-2's meals changed,
  // T-7 as it is, and a new truck.
  TempFolder folder;
  writeSmallFleet(folder);
  std::string csv = runLodewise({"-C", folder.path(), "export"}).out;
  // Gives the start and the length of a truck's row, without its CR LF. The line end in front and
  // the comma behind tie the match to a whole first cell, so "T-7" cannot match "T-70". The search
  // is repeated on each call because an edit of another length moves the rows after it.
  const auto rowOf = [&](const std::string& number) {
    const auto start = csv.find("\r\n" + number + ",") + 2;
    return std::make_pair(start, csv.find("\r\n", start) - start);
  };
  // Cells are counted from 0, the truck number, by stepping over `index` commas; this works as
  // long as no cell before it holds a quoted comma. For the last cell find returns npos, and
  // replace then runs to the end of the row.
  auto setField = [&](const std::string& number, int index, const std::string& value) {
    auto [start, length] = rowOf(number);
    std::string row = csv.substr(start, length);
    std::size_t at = 0;
    for (int i = 0; i < index; ++i) at = row.find(',', at) + 1;
    row.replace(at, row.find(',', at) - at, value);
    csv.replace(start, length, row);
  };
  setField("T-100", 2, "4.25");   // fuel_price
  setField("\xC3\x87-2", 8, "128.17");  // meal_per_week
  // BAD's fuel mileage of 0 is no figure the prompt takes: the row goes.
  csv.erase(rowOf("BAD").first, rowOf("BAD").second + 2);
  // Skips the 5 characters of "T-100" and keeps the comma and the figures after it, so N-1 also
  // gets the edited price of 4.25.
  const auto [t100, t100Length] = rowOf("T-100");
  csv += "N-1" + csv.substr(t100 + 5, t100Length - 5) + "\r\n";
  folder.writeFile("edited.csv", csv);
  const std::string path = folder.pathOf("edited.csv");
  // One line for each changed figure or new truck, in the order of the file. T-7 is in the file
  // but does not differ, so it has no line.
  const std::string changes =
      "T-100 fuel_price 1.25 -> 4.25\n"
      "\xC3\x87-2 meal_per_week 100 -> 128.17\n"
      "N-1 added\n";

  const ProcessResult dry = runLodewise({"-C", folder.path(), "import", "--update", "--dry-run", path});
  EXPECT_EQ(dry.status, 0) << dry.err;
  // 1 added is N-1, 2 changed are T-100 and Ç-2, 1 unchanged is T-7. BAD is stored but not in the
  // file, so it is not counted.
  EXPECT_EQ(dry.out, changes + path + ": 1 added, 2 changed, 1 unchanged; nothing was changed (--dry-run)\n");
  EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
  EXPECT_FALSE(folder.exists("trucknum.dat-journal"));

  const ProcessResult refused = runLodewise({"-C", folder.path(), "import", path});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(":2: truck_number: 'T-100' is already a stored truck (--update changes stored trucks)"),
            std::string::npos)
      << refused.err;

  const ProcessResult updated = runLodewise({"-C", folder.path(), "import", "--update", path});
  EXPECT_EQ(updated.status, 0) << updated.err;
  EXPECT_EQ(updated.out, changes + path + ": 1 added, 2 changed, 1 unchanged\n");
  const std::string file = folder.readFile("trucknum.dat");
  // Four stored trucks and one new. This must stop the test on failure, as the checks below cut
  // the file at record positions.
  ASSERT_EQ(file.size(), 5 * TruckRecord::kSize);
  // The changed trucks worked out again as a save does; T-7 and BAD as they were.
  const std::string before = smallFleetBytes();
  TruckRecord t100Changed = workedExampleTruck("T-100");
  t100Changed.fuelPrice = 4.25f;
  EXPECT_EQ(file.substr(0, TruckRecord::kSize), savedTruck(t100Changed).encode());
  EXPECT_EQ(file.substr(TruckRecord::kSize, TruckRecord::kSize), before.substr(TruckRecord::kSize, TruckRecord::kSize));
  // Ç-2 is the third record, at 2 * kSize; decoding its stored bytes gives a record to change as
  // the import should.
  TruckRecord half = TruckRecord::decode(before.substr(2 * TruckRecord::kSize, TruckRecord::kSize));
  half.mealPerWeek = 128.17f;
  EXPECT_EQ(file.substr(2 * TruckRecord::kSize, TruckRecord::kSize), savedTruck(half).encode());
  // BAD was missing from the edited file and is still here: an update does not delete trucks that
  // the file leaves out.
  EXPECT_EQ(file.substr(3 * TruckRecord::kSize, TruckRecord::kSize), before.substr(3 * TruckRecord::kSize));
  TruckRecord added = t100Changed;  // made from T-100's edited row
  added.setTruckNumber("N-1");
  EXPECT_EQ(file.substr(4 * TruckRecord::kSize), savedTruck(added).encode());
  // The deletion mark stays "2", and T-7 is still the second record, since changes are made in
  // place and new trucks go to the end.
  EXPECT_EQ(folder.readFile("del.dat"), "2\r\n");
  EXPECT_FALSE(folder.exists("trucknum.dat-journal"));

  // Again: nothing differs, nothing is written.
  struct stat written {};
  // The time is kept before the one-second sleep, so a later rewrite of the file would show a
  // different one even where file times are coarse.
  ASSERT_EQ(::stat(folder.pathOf("trucknum.dat").c_str(), &written), 0);
  folder.writeFile("again.csv", runLodewise({"-C", folder.path(), "export"}).out);
  ::sleep(1);
  std::string again = folder.readFile("again.csv");
  // The count runs from the line end before BAD to the line end after it. That is the row's length
  // plus 2, so the row goes together with its own CR LF.
  again.erase(again.find("\r\nBAD,") + 2, again.find("\r\n", again.find("\r\nBAD,") + 2) - again.find("\r\nBAD,"));
  folder.writeFile("again.csv", again);
  const ProcessResult same = runLodewise({"-C", folder.path(), "import", "--update", folder.pathOf("again.csv")});
  EXPECT_EQ(same.status, 0) << same.err;
  // The four are T-100, T-7, Ç-2 and N-1, all as the update left them.
  EXPECT_EQ(same.out, folder.pathOf("again.csv") + ": 0 added, 0 changed, 4 unchanged\n");
  struct stat after {};
  ASSERT_EQ(::stat(folder.pathOf("trucknum.dat").c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, written.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, written.st_mtim.tv_nsec);
}

// The room in the truck file counts new trucks only: a full file takes a
// change of every truck, and refuses the first new one without reading on.
TEST(SpreadsheetImport, AFullTruckFileTakesChangesAndRefusesTheFirstNewTruck) {
  std::string stored, rows;
  // Fills the file to its limit of 1000 trucks. Each is stored with the worked example's price
  // before the price is set to 2 for its row, so every row differs from its record.
  for (int i = 0; i < 1000; ++i) {
    TruckRecord truck = workedExampleTruck("F" + std::to_string(i));
    stored += savedTruck(truck).encode();
    std::string row = "F" + std::to_string(i);
    truck.fuelPrice = 2;
    for (const auto& column : figureColumns()) row += "," + exactNumber(truck.*column.entry->field);
    rows += row + "\r\n";
  }
  std::string head = "truck_number";
  for (const auto& column : figureColumns()) head += "," + std::string(column.name);
  head += "\r\n";
  // Takes the first row from its first comma through its CR LF and puts another number in front,
  // which gives a valid row for a truck that is not stored.
  const std::string newRow = "NEW" + rows.substr(rows.find(','), rows.find("\r\n") + 2 - rows.find(','));
  struct Case {
    std::string name;
    std::string file;
    int status;
    std::string out;  // after FILE
    std::string err;  // after FILE
  };
  const std::vector<Case> cases = {
      {"every truck changed", head + rows, 0, ": 0 added, 1000 changed, 0 unchanged\n", ""},
      {"a new truck, then a bad row never read", head + newRow + "\"never closed\r\n" + rows, 1, "",
       ": the truck file holds 1000 trucks already, no room for a new one; the file was read no further than "
       "line 2\nlodewise: FILE: nothing was changed\n"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    folder.writeFile("trucknum.dat", stored);
    folder.writeFile("edited.csv", c.file);
    const std::string path = folder.pathOf("edited.csv");
    const ProcessResult result = runLodewise({"-C", folder.path(), "import", "--update", path});
    std::string err = c.err.empty() ? "" : path + c.err;
    // FILE stands for the path, which differs on each run as the folder is temporary. In the first
    // case the text is empty and nothing is replaced.
    if (const auto at = err.find("FILE"); at != std::string::npos) err.replace(at, 4, path);
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_EQ(result.err, err) << c.name;
    if (c.status == 0) {
      // Compares only the last line, as a line for each changed truck comes before it. The search
      // starts at size - 2 to pass over the final line end. Were there only one line, rfind would
      // give npos, and adding 1 would start at 0.
      EXPECT_EQ(result.out.substr(result.out.rfind('\n', result.out.size() - 2) + 1), path + c.out) << c.name;
      // The same size with other content: records were changed, and none was added or lost.
      EXPECT_EQ(folder.readFile("trucknum.dat").size(), stored.size()) << c.name;
      EXPECT_NE(folder.readFile("trucknum.dat"), stored) << c.name;
    } else {
      EXPECT_EQ(folder.readFile("trucknum.dat"), stored) << c.name;
    }
  }
}

// -o never writes over a file of the program's own, whatever name reaches it.
TEST(SpreadsheetImport, ExportIsNeverWrittenOverTheProgramsOwnFiles) {
  TempFolder folder, elsewhere;
  writeSmallFleet(folder);
  folder.writeFile("config.dat", std::string(20, '\x01'));
  // Three ways to reach the program's files from another folder. The symbolic link can be resolved
  // to its target, but the hard link is a full name of its own and only the file's identity gives
  // it away. The dangling link leads to a file that is not there yet, which following it would
  // create.
  ASSERT_EQ(::symlink(folder.pathOf("trucknum.dat").c_str(), elsewhere.pathOf("link.csv").c_str()), 0);
  ASSERT_EQ(::link(folder.pathOf("config.dat").c_str(), elsewhere.pathOf("hard.csv").c_str()), 0);
  ASSERT_EQ(::symlink(folder.pathOf("actuals.db").c_str(), elsewhere.pathOf("dangling.csv").c_str()), 0);
  struct Case {
    std::string output;
    std::string name;  // the file it reaches
  };
  // The "/./" spelling names the same file with a different string, so comparing the paths as text
  // would miss it.
  const std::vector<Case> cases = {
      {folder.pathOf("trucknum.dat"), "trucknum.dat"},
      {folder.path() + "/./trucknum.dat", "trucknum.dat"},
      {elsewhere.pathOf("link.csv"), "trucknum.dat"},
      {elsewhere.pathOf("hard.csv"), "config.dat"},
      {folder.pathOf("del.dat"), "del.dat"},
      {elsewhere.pathOf("dangling.csv"), "actuals.db"},
  };
  for (const Case& c : cases) {
    const ProcessResult result = runLodewise({"-C", folder.path(), "export", "-o", c.output});
    EXPECT_EQ(result.status, 1) << c.output;
    // The message gives both the name the user typed and the file it reaches, which through a link
    // can look unrelated.
    EXPECT_EQ(result.err, "lodewise: cannot write " + c.output + ": it is " + c.name +
                              ", one of lodewise's own files in the folder; nothing was written\n")
        << c.output;
    // The files are checked after each case, so a failure points at the output name that caused
    // it.
    EXPECT_EQ(folder.readFile("trucknum.dat"), smallFleetBytes());
    EXPECT_EQ(folder.readFile("config.dat"), std::string(20, '\x01'));
    EXPECT_EQ(folder.readFile("del.dat"), "2\r\n");
    EXPECT_FALSE(folder.exists("actuals.db"));
  }
  // Another file of the folder is fine.
  EXPECT_EQ(runLodewise({"-C", folder.path(), "export", "-o", folder.pathOf("fleet.csv")}).status, 0);
}

}  // namespace
}  // namespace lodewise::testing
