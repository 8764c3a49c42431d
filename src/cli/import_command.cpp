// lodewise import FILE: adds the trucks of a CSV file in the export's form,
// all of them or, when any row is bad, none. Every value is taken as its
// prompt in the program takes it, and every number by the rules of the
// new-truck prompt. The file is read a record at a time and only as far as
// it can be such a file: a record longer than any row of the export, or
// more rows than the truck file can take, ends the reading at once, so a
// file of any size costs bounded time and memory.
#include <algorithm>
#include <map>
#include <set>

#include "core/figure_table.h"
#include "core/compute_analysis.h"
#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/figure_columns.h"
#include "store/input_file.h"
#include "cli/number_format.h"
#include "cli/shown_text.h"
#include "core/cp437.h"
#include "core/error.h"
#include "store/truck_index.h"

namespace lodewise::command {

namespace {

constexpr int kCapacity = 1000;

// The longest text of a cell the export writes is under 70 bytes (a number
// in plain decimals; a truck number is at most 30 bytes of UTF-8): 128 is
// room for it with blanks around. A row has no more cells than there are
// columns the export knows, each at most quoted with every character a
// doubled quote, and a comma after it.
constexpr std::size_t kLongestCell = 128;
std::size_t longestRow() {
  const std::size_t columns = 4 + figureColumns().size() + computedColumns().size();  // and number, mark, row, change
  return columns * (2 * kLongestCell + 3) + 2;
}

struct Problem {
  int line = 0;  // 0: the file as a whole
  std::string column;
  std::string reason;
};

struct Candidate {
  int line = 0;
  std::string key;  // the number as stored, without trailing blanks
  TruckRecord record;
};

// Every problem of the file; none means every row can be added.
class Check {
 public:
  std::vector<Problem> problems;
  // Every well-formed number of the file with its line, bad rows' too, for
  // the check against the stored trucks.
  std::vector<std::pair<int, std::string>> numbers;
  void add(int line, std::string column, std::string reason) {
    problems.push_back({line, std::move(column), std::move(reason)});
  }
};

bool validUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    for (int k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

bool knownColumn(std::string_view name) {
  if (name == kTruckNumberColumn || name == kMarkedColumn || name == "row" || name == "net_change") return true;
  if (findFigureColumn(name) != nullptr) return true;
  const auto computed = computedColumns();
  return std::any_of(computed.begin(), computed.end(), [&](const ComputedColumn& c) { return c.name == name; });
}

// Where each needed column stands in the header; problems for the rest.
std::map<std::string_view, std::size_t> readHeader(const CsvRecord& header, Check& check) {
  std::map<std::string_view, std::size_t> at;
  if (header.fields.size() == 1) {
    for (const char other : {';', '\t', '|'}) {
      if (header.fields[0].find(other) != std::string::npos) {
        check.add(header.line, "", std::string("the columns are apart by '") + (other == '\t' ? "\\t" : std::string(1, other)) +
                                       "', not by commas as CSV has them");
        return at;
      }
    }
  }
  std::map<std::string, std::size_t> seen;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& name = header.fields[i];
    if (!knownColumn(name)) {
      check.add(header.line, "", "unknown column '" + name + "'");
      continue;
    }
    if (!seen.emplace(name, i).second) check.add(header.line, "", "column " + name + " is there twice");
  }
  auto need = [&](std::string_view name) {
    const auto found = seen.find(std::string(name));
    if (found == seen.end()) {
      check.add(header.line, "", "missing column " + std::string(name));
    } else {
      at[name] = found->second;
    }
  };
  need(kTruckNumberColumn);
  for (const FigureColumn& column : figureColumns()) need(column.name);
  return at;
}

// The number of a row as the new-truck prompt takes it: the stored form
// (code page 437), without trailing blanks, 1 to 10 characters.
std::optional<std::string> readTruckNumber(const CsvRecord& row, const std::string& text, Check& check) {
  const std::string column(kTruckNumberColumn);
  const std::string stored = numberAsStored(text);
  if (cp437::toUtf8(stored) != text) {
    check.add(row.line, column, "'" + text + "' has a character a truck number cannot hold");
    return std::nullopt;
  }
  const auto last = stored.find_last_not_of(' ');
  if (last == std::string::npos) {
    check.add(row.line, column, "no truck number");
    return std::nullopt;
  }
  if (last + 1 > TruckRecord::kNumberLength) {
    check.add(row.line, column, "'" + text + "' is longer than 10 characters");
    return std::nullopt;
  }
  return truckNumberKey(stored);
}

// What the reading of the file found: the trucks its good rows hold, and how
// many rows it has (as far as it was read).
struct Reading {
  std::vector<Candidate> candidates;
  std::size_t rows = 0;
  bool tooManyRows = false;  // the reading stopped there
  bool empty = false;        // not even a header
};

// One data row, checked against the header: a candidate, or its problems.
void readRow(const CsvRecord& row, const std::map<std::string_view, std::size_t>& at, std::size_t width,
             std::map<std::string, int>& firstLine, Check& check, Reading& reading) {
  if (row.fields.size() != width) {
    check.add(row.line, "", std::to_string(row.fields.size()) + " fields where the header has " + std::to_string(width));
    return;
  }
  if (!std::all_of(row.fields.begin(), row.fields.end(), validUtf8)) {
    check.add(row.line, "", "not UTF-8 text");
    return;
  }
  const std::size_t problemsBefore = check.problems.size();
  Candidate candidate;
  candidate.line = row.line;
  const std::optional<std::string> key = readTruckNumber(row, row.fields[at.at(kTruckNumberColumn)], check);
  if (key) {
    candidate.key = *key;
    check.numbers.emplace_back(row.line, *key);
    if (const auto [earlier, fresh] = firstLine.emplace(*key, row.line); !fresh)
      check.add(row.line, std::string(kTruckNumberColumn),
                "'" + numberForDisplay(*key) + "' is already on line " + std::to_string(earlier->second));
    candidate.record.setTruckNumber(*key);
  }
  for (const FigureColumn& column : figureColumns()) {
    const FigureReading figure = readFigureText(*column.entry, row.fields[at.at(column.name)]);
    if (!figure.value) {
      check.add(row.line, std::string(column.name), figure.reason);
    } else {
      candidate.record.*column.entry->field = *figure.value;
    }
  }
  if (check.problems.size() != problemsBefore) return;
  const TruckRecord& r2 = candidate.record;
  if (!milesAgree(r2)) {
    check.add(row.line, "loaded_miles_per_week",
              "loaded and empty miles do not equal miles per week (" + exactNumber(r2.loadedMilesPerWeek) + " + " +
                  exactNumber(r2.emptyMilesPerWeek) + " is not " + exactNumber(r2.milesPerWeek) + ")");
    return;
  }
  try {
    // As the form does before it saves: the fuel cost is stored with the figures.
    computeAnalysis(candidate.record);
  } catch (const ProgramError&) {
    check.add(row.line, "", "the truck's analysis cannot be worked out");
    return;
  }
  reading.candidates.push_back(std::move(candidate));
}

// Reads the file record by record. A file that is not CSV, or goes on past
// what the format can hold, is named alone: nothing else it holds counts.
Reading readFile(CsvReader& reader, Check& check) {
  Reading reading;
  const std::optional<CsvRecord> header = reader.next();
  if (!header) {
    check.add(0, "", "empty file: the first line must be the header of lodewise export");
    reading.empty = true;
    return reading;
  }
  const std::map<std::string_view, std::size_t> at = readHeader(*header, check);
  // Rows under a bad header mean nothing; they are still read, for a
  // syntax error, which is told instead of everything else.
  const bool headerGood = check.problems.empty();
  const std::size_t width = header->fields.size();
  std::map<std::string, int> firstLine;
  while (const std::optional<CsvRecord> row = reader.next()) {
    // One row more than the file holds is counted, for the message that
    // says by how much it is too many; at the next the reading ends.
    if (reading.rows == static_cast<std::size_t>(kCapacity) + 1) {
      reading.tooManyRows = true;
      check.add(0, "",
                "more than " + std::to_string(reading.rows) + " trucks, more than the " + std::to_string(kCapacity) +
                    " the truck file holds; the file was read no further than line " + std::to_string(row->line));
      break;
    }
    ++reading.rows;
    if (headerGood) readRow(*row, at, width, firstLine, check, reading);
  }
  return reading;
}

// The checks against the trucks already stored: duplicates and capacity.
void checkAgainstStored(const std::vector<StoredTruck>& stored, const Reading& reading, Check& check) {
  const std::size_t rows = reading.rows;
  std::set<std::string> storedKeys;
  for (const StoredTruck& truck : stored) storedKeys.insert(TruckIndex::keyOf(truck.record.truckNumber));
  for (const auto& [line, key] : check.numbers)
    if (storedKeys.contains(key))
      check.add(line, std::string(kTruckNumberColumn), "'" + numberForDisplay(key) + "' is already a stored truck");
  if (!reading.tooManyRows && stored.size() + rows > static_cast<std::size_t>(kCapacity))
    check.add(0, "",
              std::to_string(rows) + " trucks and the " + std::to_string(stored.size()) +
                  " stored make more than the " + std::to_string(kCapacity) + " the truck file holds");
}

// Every problem as FILE:LINE: column: reason, then the failure.
[[noreturn]] void reject(CommandContext& context, const std::string& path, std::vector<Problem> problems) {
  std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
  for (const Problem& p : problems) {
    std::string line = path;
    if (p.line > 0) line += ':' + std::to_string(p.line);
    line += ": ";
    if (!p.column.empty()) line += p.column + ": ";
    // The file's own text is shown, never obeyed.
    context.err << shownText(line + p.reason) << '\n';
  }
  throw CommandError(path + ": nothing was added");
}

}  // namespace

int runImport(CommandContext& context) {
  const std::string path = context.invocation.operands.front();
  std::optional<InputFile> input;
  try {
    input.emplace(path);
  } catch (const InputFileError& error) {
    throw CommandError("cannot read " + path + ": " + error.what());
  }

  Check check;
  Reading reading;
  try {
    CsvReader reader([&] { return input->nextPiece(); }, longestRow());
    reading = readFile(reader, check);
  } catch (const CsvRecordTooLong& error) {
    check.problems.clear();
    check.add(error.line(), "",
              "longer than any row of lodewise export (more than " + std::to_string(error.limit()) +
                  " bytes); the file was read no further");
    reject(context, path, check.problems);
  } catch (const CsvSyntaxError& error) {
    check.problems.clear();
    check.add(error.line(), "", error.what());
    reject(context, path, check.problems);
  } catch (const InputFileError& error) {
    throw CommandError("cannot read " + path + ": " + error.what());
  }
  if (reading.empty) reject(context, path, check.problems);
  const std::vector<Candidate>& candidates = reading.candidates;

  const StoredFleet fleet(context.folder);
  auto finalChecks = [&](const std::vector<StoredTruck>& stored) {
    checkAgainstStored(stored, reading, check);
    if (!check.problems.empty()) reject(context, path, check.problems);
    std::vector<TruckRecord> added;
    for (const Candidate& candidate : candidates) added.push_back(candidate.record);
    return added;
  };

  const std::string shownPath = shownText(path);
  if (context.invocation.has("--dry-run")) {
    finalChecks(fleet.readTrucks());
    context.out << shownPath << ": " << candidates.size() << (candidates.size() == 1 ? " truck" : " trucks")
                << " can be added; nothing was added (--dry-run)\n";
    return status::success;
  }
  try {
    fleet.addTrucks(finalChecks);
  } catch (const FolderInUse& inUse) {
    // The same words and status as a second copy of the program started here.
    context.err << "lodewise: " << inUse.what() << '\n';
    return status::folderInUse;
  }
  context.out << shownPath << ": " << candidates.size() << (candidates.size() == 1 ? " truck" : " trucks") << " added\n";
  return status::success;
}

}  // namespace lodewise::command
