// lodewise import FILE: adds the trucks of a file in the export's form (CSV
// as any spreadsheet writes it, or the export's JSON), all of them or, when
// any row is bad, none; with --update it also changes the stored trucks the
// file names, in the same one save. Every value is taken as its prompt in
// the program takes it, and every number by the rules of the new-truck
// prompt. The file is read a record at a time and only as far as it can be
// such a file: a record longer than any row of the export, or more new
// trucks than the truck file can take, ends the reading at once, so a file
// of any size costs bounded time and memory.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/csv_number.h"
#include "cli/figure_columns.h"
#include "cli/json_trucks.h"
#include "store/input_file.h"
#include "cli/number_format.h"
#include "cli/shown_text.h"
#include "core/compute_analysis.h"
#include "core/cp437.h"
#include "core/error.h"
#include "core/figure_table.h"
#include "fleet/stored_fleet.h"

namespace lodewise::command {

namespace {

constexpr int kCapacity = 1000;

// The longest text of a cell the export writes is under 70 bytes (a number
// in plain decimals; a truck number is at most 30 bytes of UTF-8): 128 is
// room for it with blanks and a currency sign around. A row has no more
// cells than there are columns the export knows, each at most quoted with
// every character a doubled quote, and a separator after it.
constexpr std::size_t kLongestCell = 128;
std::size_t columnCount() { return 4 + figureColumns().size() + computedColumns().size(); }  // and number, mark, row, change
std::size_t longestRow() { return columnCount() * (2 * kLongestCell + 3) + 2; }
// A truck of the JSON document: a member a line, its name quoted and
// indented, and blanks between.
std::size_t longestJsonTruck() { return columnCount() * (3 * kLongestCell + 16) + 64; }

struct Problem {
  int line = 0;  // 0: the file as a whole
  std::string column;
  std::string reason;
};

struct Candidate {
  int line = 0;
  std::string key;  // the number as stored, without trailing blanks
  TruckRecord record;
  bool milesDiffer = false;
};

// One value of a row: a CSV cell, or a JSON member.
struct Value {
  enum class Kind { text, number, none, other } kind = Kind::none;
  std::string text;  // the cell, or the member as JSON writes it
  double number = 0;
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

// What the reading of the file found, and what it is checked against.
class Reading {
 public:
  Reading(bool update, DecimalMark mark, const std::vector<StoredTruck>& stored) : update_(update), mark_(mark) {
    for (const StoredTruck& truck : stored) storedKeys_.insert(truckNumberKey(truck.record.truckNumber));
    room_ = static_cast<std::size_t>(std::max<int>(0, kCapacity - static_cast<int>(stored.size())));
    storedCount_ = stored.size();
  }

  std::vector<Problem> problems;
  std::vector<Candidate> candidates;
  // Every well-formed number of the file with its line, bad rows' too, for
  // the check against the stored trucks.
  std::vector<std::pair<int, std::string>> numbers;
  std::size_t rows = 0;
  bool stopped = false;  // more new trucks than there is room for: read no further
  bool empty = false;    // not even a header

  void add(int line, std::string column, std::string reason) {
    problems.push_back({line, std::move(column), std::move(reason)});
  }
  void setMark(DecimalMark mark) { mark_ = mark; }

  // One row, its values found by column name (nothing: the column is not
  // there). False when it is one new truck more than the file can take, and
  // the reading is to end.
  bool takeRow(int line, const std::function<const Value*(std::string_view)>& valueOf) {
    const std::size_t problemsBefore = problems.size();
    Candidate candidate;
    candidate.line = line;
    const std::optional<std::string> key = readTruckNumber(line, valueOf(kTruckNumberColumn));
    // A row whose number is not stored is a new truck, and so is one whose
    // number cannot be read: it could be no other.
    const bool isNew = !key || !update_ || !storedKeys_.contains(*key);
    if (isNew && newRows_ == room_) {
      stopped = true;
      std::string reason;
      if (room_ == 0) {
        reason = "the truck file holds " + std::to_string(storedCount_) + " trucks already, no room for a new one";
      } else {
        reason = "more than " + std::to_string(room_) + " new trucks, ";
        reason += storedCount_ == 0 ? std::string("more than the ")
                                    : "which with the " + std::to_string(storedCount_) + " stored make more than the ";
        reason += std::to_string(kCapacity) + " the truck file holds";
      }
      add(0, "", reason + "; the file was read no further than line " + std::to_string(line));
      problems.erase(problems.begin() + static_cast<std::ptrdiff_t>(problemsBefore), problems.end() - 1);
      return false;
    }
    ++rows;
    if (isNew) ++newRows_;
    if (key) {
      candidate.key = *key;
      numbers.emplace_back(line, *key);
      if (const auto [earlier, fresh] = firstLine_.emplace(*key, line); !fresh)
        add(line, std::string(kTruckNumberColumn),
            "'" + numberForDisplay(*key) + "' is already on line " + std::to_string(earlier->second));
      candidate.record.setTruckNumber(*key);
    }
    for (const FigureColumn& column : figureColumns()) {
      const FigureReading figure = readFigure(*column.entry, valueOf(column.name));
      if (!figure.value) {
        add(line, std::string(column.name), figure.reason);
      } else {
        candidate.record.*column.entry->field = *figure.value;
      }
    }
    if (problems.size() != problemsBefore) return true;
    // What a change of the empty miles alone leaves is a truck the program
    // stores, and so reads back; it is only pointed out.
    candidate.milesDiffer = !milesAgree(candidate.record);
    try {
      // As the form does before it saves: the fuel cost is stored with the figures.
      computeAnalysis(candidate.record);
    } catch (const ProgramError&) {
      add(line, "", "the truck's analysis cannot be worked out");
      return true;
    }
    candidates.push_back(std::move(candidate));
    return true;
  }

 private:
  // The number of a row as the new-truck prompt takes it: the stored form
  // (code page 437), without trailing blanks, 1 to 10 characters.
  std::optional<std::string> readTruckNumber(int line, const Value* value) {
    const std::string column(kTruckNumberColumn);
    if (value == nullptr) return std::nullopt;  // told with the header
    if (value->kind != Value::Kind::text) {
      add(line, column, value->text + " is not a text");
      return std::nullopt;
    }
    const std::string& text = value->text;
    const std::string stored = numberAsStored(text);
    if (cp437::toUtf8(stored) != text) {
      add(line, column, "'" + text + "' has a character a truck number cannot hold");
      return std::nullopt;
    }
    const auto last = stored.find_last_not_of(' ');
    if (last == std::string::npos) {
      add(line, column, "no truck number");
      return std::nullopt;
    }
    if (last + 1 > TruckRecord::kNumberLength) {
      add(line, column, "'" + text + "' is longer than 10 characters");
      return std::nullopt;
    }
    return truckNumberKey(stored);
  }

  FigureReading readFigure(const FigureEntry& entry, const Value* value) const {
    if (value == nullptr) return {std::nullopt, "no value"};
    switch (value->kind) {
      case Value::Kind::text:
        return readFigureCell(entry, value->text, mark_);
      case Value::Kind::number:
        return readFigureValue(entry, value->number, value->text);
      case Value::Kind::none:
        return {std::nullopt, "no value"};
      case Value::Kind::other:
        break;
    }
    return {std::nullopt, value->text + " is not a number"};
  }

  bool update_;
  DecimalMark mark_;
  std::set<std::string> storedKeys_;
  std::size_t room_ = 0;
  std::size_t storedCount_ = 0;
  std::size_t newRows_ = 0;
  std::map<std::string, int> firstLine_;
};

// Where each known column stands in the header; problems for the rest.
std::map<std::string, std::size_t> readHeader(const CsvRecord& header, Reading& reading) {
  std::map<std::string, std::size_t> at;
  if (header.fields.size() == 1 && header.fields[0].find('|') != std::string::npos) {
    reading.add(header.line, "", "the columns are apart by '|', not by commas as CSV has them");
    return at;
  }
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const std::string& name = header.fields[i];
    if (!knownColumn(name)) {
      reading.add(header.line, "", "unknown column '" + name + "'");
      continue;
    }
    if (!at.emplace(name, i).second) reading.add(header.line, "", "column " + name + " is there twice");
  }
  auto need = [&](std::string_view name) {
    if (!at.contains(std::string(name))) reading.add(header.line, "", "missing column " + std::string(name));
  };
  need(kTruckNumberColumn);
  for (const FigureColumn& column : figureColumns()) need(column.name);
  return at;
}

void readCsvFile(CsvReader& reader, const std::optional<DecimalMark>& markGiven, Reading& reading) {
  const std::optional<CsvRecord> header = reader.next();
  if (!header) {
    reading.add(0, "", "empty file: the first line must be the header of lodewise export");
    reading.empty = true;
    return;
  }
  reading.setMark(markGiven.value_or(decimalMarkFor(reader.separator())));
  const std::map<std::string, std::size_t> at = readHeader(*header, reading);
  // Rows under a bad header mean nothing; they are still read, for a
  // syntax error, which is told instead of everything else.
  const bool headerGood = reading.problems.empty();
  const std::size_t width = header->fields.size();
  std::size_t rowsSeen = 0;
  while (const std::optional<CsvRecord> row = reader.next()) {
    if (!headerGood) {
      // Past what any truck file holds, the rest is not read.
      if (++rowsSeen > static_cast<std::size_t>(kCapacity)) break;
      continue;
    }
    if (row->fields.size() != width) {
      reading.add(row->line, "", std::to_string(row->fields.size()) + " fields where the header has " + std::to_string(width));
      if (++rowsSeen > static_cast<std::size_t>(kCapacity)) break;
      continue;
    }
    if (!std::all_of(row->fields.begin(), row->fields.end(), validUtf8)) {
      reading.add(row->line, "", "not UTF-8 text");
      if (++rowsSeen > static_cast<std::size_t>(kCapacity)) break;
      continue;
    }
    std::map<std::string_view, Value> values;
    const bool more = reading.takeRow(row->line, [&](std::string_view name) -> const Value* {
      const auto found = at.find(std::string(name));
      if (found == at.end()) return nullptr;
      auto [value, fresh] = values.try_emplace(name);
      if (fresh) value->second = Value{Value::Kind::text, row->fields[found->second], 0};
      return &value->second;
    });
    if (!more) return;
  }
}

Value jsonToValue(const Json& member) {
  if (member.is_string()) return {Value::Kind::text, member.get<std::string>(), 0};
  const std::string shown = member.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
  if (member.is_number()) return {Value::Kind::number, shown, member.get<double>()};
  if (member.is_null()) return {Value::Kind::none, shown, 0};
  return {Value::Kind::other, shown, 0};
}

void readJsonFile(InputFile& input, std::string& first, Reading& reading) {
  reading.setMark(DecimalMark::point);
  readJsonTrucks(
      [&] {
        if (!first.empty()) return std::exchange(first, std::string());
        return input.nextPiece();
      },
      longestJsonTruck(), [&](JsonTruck&& truck) {
        std::map<std::string, Value> values;
        for (auto& [name, member] : truck.members) {
          if (!knownColumn(name)) {
            reading.add(truck.line, "", "unknown member '" + name + "'");
            continue;
          }
          if (!values.emplace(name, jsonToValue(member)).second)
            reading.add(truck.line, "", "member " + name + " is there twice");
        }
        if (!values.contains(std::string(kTruckNumberColumn)))
          reading.add(truck.line, "", "missing member " + std::string(kTruckNumberColumn));
        return reading.takeRow(truck.line, [&](std::string_view name) -> const Value* {
          const auto found = values.find(std::string(name));
          return found == values.end() ? nullptr : &found->second;
        });
      });
}

// Every problem as FILE:LINE: column: reason, then the failure.
[[noreturn]] void reject(CommandContext& context, const std::string& path, std::vector<Problem> problems,
                         const std::string& outcome) {
  std::stable_sort(problems.begin(), problems.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
  for (const Problem& p : problems) {
    std::string line = path;
    if (p.line > 0) line += ':' + std::to_string(p.line);
    line += ": ";
    if (!p.column.empty()) line += p.column + ": ";
    // The file's own text is shown, never obeyed.
    context.err << shownText(line + p.reason) << '\n';
  }
  throw CommandError(path + ": " + outcome);
}

// The trucks of the file against those stored, as the save will find them:
// without --update a stored number is refused; with it, the stored truck is
// changed where a figure differs.
struct Plan {
  TruckChanges changes;
  std::vector<std::string> lines;  // what changes, truck by truck, in file order
  std::size_t unchanged = 0;
};

Plan plan(const std::vector<StoredTruck>& stored, Reading& reading, bool update) {
  std::map<std::string, std::vector<const StoredTruck*>> byKey;
  for (const StoredTruck& truck : stored) byKey[truckNumberKey(truck.record.truckNumber)].push_back(&truck);
  std::size_t added = 0;
  for (const auto& [line, key] : reading.numbers) {
    const auto found = byKey.find(key);
    if (found == byKey.end()) {
      ++added;
    } else if (!update) {
      reading.add(line, std::string(kTruckNumberColumn),
                  "'" + numberForDisplay(key) + "' is already a stored truck (--update changes stored trucks)");
    } else if (found->second.size() > 1) {
      reading.add(line, std::string(kTruckNumberColumn),
                  "'" + numberForDisplay(key) + "' is stored " + std::to_string(found->second.size()) +
                      " times; which one to change cannot be told");
    }
  }
  if (!reading.stopped && stored.size() + added > static_cast<std::size_t>(kCapacity))
    reading.add(0, "",
                std::to_string(added) + " new trucks and the " + std::to_string(stored.size()) +
                    " stored make more than the " + std::to_string(kCapacity) + " the truck file holds");
  Plan result;
  if (!reading.problems.empty()) return result;
  for (const Candidate& candidate : reading.candidates) {
    const std::string shownNumber = numberForDisplay(candidate.key);
    const auto found = byKey.find(candidate.key);
    if (found == byKey.end()) {
      result.changes.added.push_back(candidate.record);
      result.lines.push_back(shownNumber + " added");
      continue;
    }
    StoredTruck truck = *found->second.front();
    bool changed = false;
    for (const FigureColumn& column : figureColumns()) {
      const float before = truck.record.*column.entry->field;
      const float after = candidate.record.*column.entry->field;
      if (std::bit_cast<std::uint32_t>(before) == std::bit_cast<std::uint32_t>(after)) continue;
      result.lines.push_back(shownNumber + " " + std::string(column.name) + " " + exactNumber(before) + " -> " +
                             exactNumber(after));
      truck.record.*column.entry->field = after;
      changed = true;
    }
    if (!changed) {
      ++result.unchanged;
      continue;
    }
    // Worked out again as a save from the change screen does.
    computeAnalysis(truck.record);
    result.changes.rewritten.push_back(truck);
  }
  return result;
}

std::string trucks(std::size_t count) { return std::to_string(count) + (count == 1 ? " truck" : " trucks"); }

}  // namespace

int runImport(CommandContext& context) {
  const Invocation& invocation = context.invocation;
  const std::string path = invocation.operands.front();
  const std::string shownName = path == "-" ? std::string("standard input") : path;
  const bool update = invocation.has("--update");
  const bool dryRun = invocation.has("--dry-run");
  const std::optional<DecimalMark> mark = markGiven(invocation);
  const std::string outcome = update ? "nothing was changed" : "nothing was added";

  std::optional<InputFile> input;
  try {
    input.emplace(path);
  } catch (const InputFileError& error) {
    throw CommandError("cannot read " + shownName + ": " + error.what());
  }

  // The room in the truck file is known before the file is read: a file of
  // more new trucks than that is read no further than the first too many.
  // The save checks again against the trucks as it finds them.
  const StoredFleet fleet = storedFleetOf(context);
  Reading reading(update, mark.value_or(DecimalMark::point), fleet.readTrucks());
  try {
    // The form: as asked, or a document that opens with a brace is JSON.
    std::string first = input->nextPiece();
    std::string format = invocation.has("--format") ? invocation.value("--format") : "";
    if (format.empty()) {
      const std::size_t at = first.starts_with("\xEF\xBB\xBF") ? 3 : 0;
      const std::size_t brace = first.find_first_not_of(" \t\r\n", at);
      format = brace != std::string::npos && first[brace] == '{' ? "json" : "csv";
    }
    if (format == "json") {
      readJsonFile(*input, first, reading);
    } else {
      CsvReader reader(
          [&] {
            if (!first.empty()) return std::exchange(first, std::string());
            return input->nextPiece();
          },
          longestRow(), CsvDialect{.sniffSeparator = true, .skipEmptyRecords = true});
      readCsvFile(reader, mark, reading);
    }
  } catch (const CsvRecordTooLong& error) {
    reading.problems.clear();
    reading.add(error.line(), "",
                "longer than any row of lodewise export (more than " + std::to_string(error.limit()) +
                    " bytes); the file was read no further");
    reject(context, shownName, reading.problems, outcome);
  } catch (const CsvSyntaxError& error) {
    reading.problems.clear();
    reading.add(error.line(), "", error.what());
    reject(context, shownName, reading.problems, outcome);
  } catch (const JsonTrucksError& error) {
    reading.problems.clear();
    reading.add(error.line(), "", error.what());
    reject(context, shownName, reading.problems, outcome);
  } catch (const InputFileError& error) {
    throw CommandError("cannot read " + shownName + ": " + error.what());
  }
  if (reading.empty || !reading.problems.empty()) reject(context, shownName, reading.problems, outcome);

  const std::string shownPath = shownText(shownName);
  Plan chosen;
  auto choose = [&](const std::vector<StoredTruck>& stored) {
    chosen = plan(stored, reading, update);
    if (!reading.problems.empty()) reject(context, shownName, reading.problems, outcome);
    return chosen.changes;
  };
  try {
    if (dryRun) {
      choose(fleet.readTrucks());
    } else if (update) {
      fleet.changeTrucks(choose);
    } else {
      fleet.addTrucks([&](const std::vector<StoredTruck>& stored) { return choose(stored).added; });
    }
  } catch (const FolderInUse& inUse) {
    // The same words and status as a second copy of the program started here.
    context.err << "lodewise: " << inUse.what() << '\n';
    return status::folderInUse;
  }

  for (const Candidate& candidate : reading.candidates)
    if (candidate.milesDiffer) {
      const TruckRecord& r = candidate.record;
      context.err << shownText(shownName + ":" + std::to_string(candidate.line) + ": warning: truck " +
                               numberForDisplay(candidate.key) +
                               ": loaded and empty miles do not equal miles per week (" +
                               exactNumber(r.loadedMilesPerWeek) + " + " + exactNumber(r.emptyMilesPerWeek) +
                               " is not " + exactNumber(r.milesPerWeek) + "); taken as it is")
                  << '\n';
    }
  const std::size_t added = chosen.changes.added.size();
  if (!update) {
    context.out << shownPath << ": " << trucks(added)
                << (dryRun ? " can be added; nothing was added (--dry-run)\n" : " added\n");
    return status::success;
  }
  for (const std::string& line : chosen.lines) context.out << shownText(line) << '\n';
  context.out << shownPath << ": " << added << " added, " << chosen.changes.rewritten.size() << " changed, "
              << chosen.unchanged << " unchanged" << (dryRun ? "; nothing was changed (--dry-run)\n" : "\n");
  return status::success;
}

}  // namespace lodewise::command
