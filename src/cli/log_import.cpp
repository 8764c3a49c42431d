// lodewise fuel import and loads import: the rows of a fuel card's export
// or a load log added to the log of loads and fuel, all of them or, when
// any row is bad, none. Rows already in the log are skipped as doubles;
// fuel-card rows that are not fuel (cash advances, fees) are skipped and
// counted.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <unordered_map>

#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/csv_number.h"
#include "cli/log_columns.h"
#include "cli/log_dates.h"
#include "cli/log_support.h"
#include "cli/number_format.h"
#include "cli/shown_text.h"
#include "store/input_file.h"
#include "store/truck_index.h"

namespace lodewise::command {

namespace {

struct Problem {
  int line = 0;
  std::string column;
  std::string reason;
};

// The most problems listed: a file with a wrong column would otherwise
// give one for every row.
constexpr std::size_t kProblemsShown = 50;

// The longest record read: a fuel card's export has a few dozen columns of
// short cells; anything longer is not such a file, and is read no further.
constexpr std::size_t kLongestRecord = 64 * 1024;

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// What a fuel card's product cell says the row is.
enum class ProductClass { diesel, reefer, def, notFuel };

ProductClass classifyProduct(std::string_view cell) {
  const std::string key = columnKey(cell);
  auto has = [&](std::string_view part) { return key.find(part) != std::string::npos; };
  if (key.empty()) return ProductClass::diesel;
  if (has("reefer") || has("rfr") || has("dyed") || has("offroad")) return ProductClass::reefer;
  if (key.starts_with("def") || has("exhaustfluid") || has("adblue")) return ProductClass::def;
  const bool blend = key.size() <= 3 && key[0] == 'b' &&
                     std::all_of(key.begin() + 1, key.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (has("diesel") || has("ulsd") || has("dsl") || key == "uls" || key == "d2" || key == "fuel" ||
      key == "tractorfuel" || (blend && key.size() > 1))
    return ProductClass::diesel;
  return ProductClass::notFuel;
}

// A file read a row at a time and its good rows stored as they come, in one
// transaction of the log: the file is never held, whatever its size. The
// first bad row ends the storing (the transaction is rolled back: nothing of
// the file is stored), and the rest of the file is still read for its
// problems, of which the first are kept and the rest counted.
//
// Into a folder without actuals.db, the log is built in a file of its own
// and put in place only when every row was good, so that a bad file leaves
// no log behind: the file is read once, standard input as any other.
//
// Without --date-format, whether the file's slashed dates are month first
// is known only at its end: rows are stored read month first, the one row
// that would show the doubt is kept aside, and when every date could have
// been read day first too, that row is checked again with the doubt as its
// problem, which rolls the whole import back.
class Importer {
 public:
  Importer(CommandContext& context, const LogFileKind& kind) : context_(context), kind_(kind) {
    path_ = context.invocation.operands.front();
  }

  // Reads the file and stores its rows: `check` gives the current row's
  // row for the log, or nothing (a problem, or a row that is skipped).
  template <class Row>
  AddedRows run(const std::function<std::optional<Row>()>& check) {
    return readThrough<Row>(check, markGiven(context_.invocation));
  }

  // A row that is not stored and is no problem (not fuel), counted.
  void skip() { ++skipped_; }
  long skipped() const { return skipped_; }

  std::string path() const { return shownText(shownName()); }
  bool has(LogField field) const { return at_.contains(field); }

  // The row being checked.
  int line() const { return row_.line; }
  std::string_view cell(LogField field) const {
    const auto found = slot_.find(field);
    if (found == slot_.end()) return {};
    return row_.cells[found->second];
  }
  std::string columnName(LogField field) const { return header_[at_.at(field)]; }

  std::optional<std::string> truck() {
    const std::string_view typed = cell(LogField::truck);
    if (typed.empty()) return problem(LogField::truck, "no truck number");
    if (const auto known = typedTrucks_.find(typed); known != typedTrucks_.end()) return known->second;
    const auto found = trucks_.find(TruckIndex::keyOf(numberAsStored(std::string(typed))));
    if (found == trucks_.end()) return problem(LogField::truck, "no stored truck numbered '" + std::string(typed) + "'");
    if (typedTrucks_.size() < kTypedTrucksKept) typedTrucks_.emplace(typed, found->second);
    return found->second;
  }

  std::optional<std::string> date() {
    dateAsked_ = true;
    if (cell(LogField::date).empty()) return problem(LogField::date, "no date");
    if (!dateProblem_.empty()) return problem(LogField::date, dateProblem_);
    if (!date_)
      return problem(LogField::date, "'" + std::string(cell(LogField::date)) + "' is not a date" +
                                         (format_ ? " as " + format_->text() : " (YYYY-MM-DD, MM/DD/YYYY or M/D/YY)"));
    return date_;
  }

  // A needed number, or (optional) 0 for an empty or missing cell.
  std::optional<double> number(LogField field, bool needed) {
    const std::string_view text = cell(field);
    if (text.empty()) {
      if (!needed) return 0.0;
      return problem(field, "no number");
    }
    const CsvNumber read = readCsvNumber(text, mark_);
    if (!read.value) return problem(field, "'" + std::string(text) + "' is not a number: " + read.reason);
    return *read.value;
  }

  // A file of a million bad rows keeps no more than a few hundred of its
  // problems: the first by line, the ones shown, and the count of the rest.
  void add(int line, std::string column, std::string reason) {
    problems_.push_back({line, std::move(column), std::move(reason)});
    ++problemsFound_;
    if (problems_.size() >= 8 * kProblemsShown) keepFirstProblems();
  }
  bool clean() const { return problems_.empty() && dropped_ == 0; }

  // Every problem as FILE:LINE: column: reason, then the failure.
  [[noreturn]] void reject() {
    keepFirstProblems();
    for (std::size_t i = 0; i < problems_.size() && i < kProblemsShown; ++i) {
      const Problem& p = problems_[i];
      // Cells, columns and the file's name come from outside: shown escaped.
      context_.err << shownText(shownName());
      if (p.line > 0) context_.err << ':' << p.line;
      context_.err << ": ";
      if (!p.column.empty()) context_.err << shownText(p.column) << ": ";
      context_.err << shownText(p.reason) << '\n';
    }
    if (problems_.size() + dropped_ > kProblemsShown)
      context_.err << shownText(shownName()) << ": and " << problems_.size() + dropped_ - kProblemsShown
                   << " more problems\n";
    throw CommandError(shownText(shownName()) + ": nothing was added");
  }

 private:
  struct CurrentRow {
    int line = 0;
    std::vector<std::string> cells;  // of the columns read, trimmed, in the order of columns_
  };

  void keepFirstProblems() {
    std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    if (problems_.size() <= kProblemsShown) return;
    dropped_ += problems_.size() - kProblemsShown;
    problems_.resize(kProblemsShown);
  }

  std::string shownName() const { return path_ == "-" ? std::string("standard input") : path_; }

  template <class Row>
  AddedRows readThrough(const std::function<std::optional<Row>()>& check, const std::optional<DecimalMark>& given) {
    std::optional<InputFile> input;
    try {
      input.emplace(path_);
    } catch (const InputFileError& error) {
      throw CommandError("cannot read " + shownName() + ": " + error.what());
    }
    CsvReader reader([&] { return input->nextPiece(); }, kLongestRecord,
                     CsvDialect{.sniffSeparator = true, .skipEmptyRecords = true});
    try {
      readHeader(reader, given);
      prepareForRows();
      return storeRows(reader, check);
    } catch (const CsvRecordTooLong& error) {
      problems_.clear();
      dropped_ = 0;
      add(error.line(), "", "more than " + std::to_string(error.limit()) +
                                " bytes without the end of a row; the file was read no further");
      reject();
    } catch (const CsvSyntaxError& error) {
      problems_.clear();
      dropped_ = 0;
      add(error.line(), "", error.what());
      reject();
    } catch (const InputFileError& error) {
      throw CommandError("cannot read " + shownName() + ": " + error.what());
    } catch (const ActualsError& error) {
      throw CommandError(error.what());
    }
  }

  void readHeader(CsvReader& reader, const std::optional<DecimalMark>& given) {
    header_.clear();
    at_.clear();
    slot_.clear();
    columns_.clear();
    std::optional<CsvRecord> first = reader.next();
    if (!first) {
      add(0, "", "empty file: the first line must be the header");
      reject();
    }
    mark_ = given.value_or(decimalMarkFor(reader.separator()));
    header_ = std::move(first->fields);
    ColumnFinding finding = findLogColumns(header_, kind_, context_.invocation.values("--map"));
    for (std::string& problem : finding.problems) add(first->line, "", std::move(problem));
    if (!clean()) reject();
    at_ = std::move(finding.at);
    for (const auto& [field, column] : at_) {
      slot_.emplace(field, columns_.size());
      columns_.push_back(column);
    }
    row_.cells.resize(columns_.size());
  }

  // What the rows are checked against: the date format and the stored trucks.
  void prepareForRows() {
    if (context_.invocation.has("--date-format")) {
      const std::string formatText = context_.invocation.value("--date-format");
      format_ = DateFormat::named(formatText);
      if (!format_)
        throw CommandError("--date-format " + formatText + ": not a form of date such as MM/DD/YYYY", status::misuse);
    }
    for (const StoredTruck& truck : StoredFleet(context_.folder).readTrucks())
      trucks_.emplace(TruckIndex::keyOf(truck.record.truckNumber), logKeyOf(truck.record));
  }

  // Every row checked and the good ones stored.
  template <class Row>
  AddedRows storeRows(CsvReader& reader, const std::function<std::optional<Row>()>& check) {
    dates_ = ColumnDateReader();
    skipped_ = 0;
    const std::unique_ptr<ActualsLog> log = logFor();
    ActualsLog::Adding adding(*log);
    std::optional<CurrentRow> doubtful;  // the row that shows a doubt about the dates
    long doubtfulProblems = 0;
    CsvRecord record;
    while (reader.next(record)) {
      if (record.fields.size() != header_.size()) {
        add(record.line, "",
            std::to_string(record.fields.size()) + " fields where the header has " + std::to_string(header_.size()));
      } else {
        row_.line = record.line;
        for (std::size_t slot = 0; slot < columns_.size(); ++slot)
          row_.cells[slot].assign(trimmed(record.fields[columns_[slot]]));
        const bool firstTwoWays = readDate();
        const long before = problemsFound_;
        const std::optional<Row> row = checked(check);
        if (firstTwoWays) {
          doubtful = row_;
          doubtfulProblems = problemsFound_ - before;
        }
        if (row && clean()) adding.add(*row);
      }
      if (!clean()) adding.abandon();
    }
    if (doubtful && !format_) {
      if (auto column = dates_.columnProblem()) {
        // The row's problems are found again, with the doubt among them.
        const auto of = std::remove_if(problems_.begin(), problems_.end(),
                                       [&](const Problem& p) { return p.line == doubtful->line; });
        const auto kept = static_cast<long>(problems_.end() - of);
        problems_.erase(of, problems_.end());
        dropped_ -= static_cast<std::size_t>(doubtfulProblems - kept);
        row_ = std::move(*doubtful);
        dateAsked_ = false;
        date_.reset();
        dateProblem_ = std::move(column->problem);
        checked(check);
      }
    }
    if (!clean()) reject();
    if (context_.invocation.has("--dry-run")) return adding.counts();
    adding.commit();
    return log->putInPlace(adding.counts());
  }

  // The current row's date as the file's dates are read; true when this is
  // the row that would show a doubt about them.
  bool readDate() {
    dateAsked_ = false;
    dateProblem_.clear();
    if (format_) {
      date_ = format_->read(cell(LogField::date));
      return false;
    }
    ColumnDateReader::Reading reading = dates_.next(cell(LogField::date));
    date_ = std::move(reading.date);
    dateProblem_ = std::move(reading.problem);
    return reading.firstTwoWays;
  }

  // The row checked; a problem of its date that decides how the file's
  // dates are read is told even when the row does not need its date.
  template <class Row>
  std::optional<Row> checked(const std::function<std::optional<Row>()>& check) {
    std::optional<Row> row = check();
    if (!dateAsked_ && !dateProblem_.empty()) problem(LogField::date, dateProblem_);
    return row;
  }

  bool logExists() const { return static_cast<bool>(std::ifstream(context_.folder + "/" + std::string(kActualsFileName))); }

  // A dry run creates no actuals.db: without one, it is tried on an empty
  // log of SQLite's own, in a temporary file. An import without one builds
  // it apart, to be put in place at the end.
  std::unique_ptr<ActualsLog> logFor() const {
    if (logExists()) return openActualsLog(context_, ActualsLog::Use::write);
    if (context_.invocation.has("--dry-run")) return ActualsLog::scratch();
    try {
      return ActualsLog::building(context_.folder);
    } catch (const ActualsError& error) {
      throw CommandError(error.what());
    }
  }

  // Nothing, for the caller to give back as its reading.
  std::nullopt_t problem(LogField field, std::string reason) {
    add(line(), columnName(field), std::move(reason));
    return std::nullopt;
  }

  CommandContext& context_;
  const LogFileKind& kind_;
  std::string path_;
  DecimalMark mark_ = DecimalMark::point;
  std::vector<std::string> header_;
  std::map<LogField, std::size_t> at_;
  std::map<LogField, std::size_t> slot_;  // where a field's cell is in a row
  std::vector<std::size_t> columns_;      // the header's column of each slot
  CurrentRow row_;
  std::vector<Problem> problems_;
  std::size_t dropped_ = 0;  // problems past the first ones, counted only
  long problemsFound_ = 0;
  long skipped_ = 0;
  std::unordered_map<std::string, std::string> trucks_;  // index key to the name in the log
  // A stored truck's number as the file writes it, to its name in the log:
  // the same few numbers come back on every row. Kept for so many only.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  static constexpr std::size_t kTypedTrucksKept = 65536;
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> typedTrucks_;
  std::optional<DateFormat> format_;
  ColumnDateReader dates_;
  std::optional<std::string> date_;  // the current row's
  std::string dateProblem_;          // the current row's date's, when the file's reading is in doubt
  bool dateAsked_ = false;
};

std::string counted(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

int runFuelImport(CommandContext& context) {
  Importer file(context, fuelFileKind());
  const AddedRows added = file.run<FuelPurchase>([&]() -> std::optional<FuelPurchase> {
    const ProductClass product = classifyProduct(file.cell(LogField::product));
    if (product == ProductClass::notFuel) {
      file.skip();
      return std::nullopt;
    }
    FuelPurchase purchase;
    purchase.product = product == ProductClass::reefer ? FuelProduct::reefer
                       : product == ProductClass::def  ? FuelProduct::def
                                                       : FuelProduct::diesel;
    const auto truck = file.truck();
    const auto date = file.date();
    const auto gallons = file.number(LogField::gallons, true);
    const auto amount = file.number(LogField::amount, true);
    if (!truck || !date || !gallons || !amount) return std::nullopt;
    purchase.truck = *truck;
    purchase.date = *date;
    purchase.gallons = *gallons;
    purchase.amount = *amount;
    purchase.state = std::string(file.cell(LogField::state));
    purchase.reference = std::string(file.cell(LogField::reference));
    return purchase;
  });
  const std::string skipped = counted(added.doubles, "skipped as a double", "skipped as doubles") + ", " +
                              counted(file.skipped(), "skipped as not fuel", "skipped as not fuel");
  if (context.invocation.has("--dry-run")) {
    context.out << file.path() << ": " << counted(added.added, "purchase", "purchases") << " can be added, " << skipped
                << "; nothing was added (--dry-run)\n";
  } else {
    context.out << file.path() << ": " << counted(added.added, "purchase", "purchases") << " added, " << skipped << "\n";
  }
  return status::success;
}

int runLoadsImport(CommandContext& context) {
  Importer file(context, loadFileKind());
  const AddedRows added = file.run<LoadRun>([&]() -> std::optional<LoadRun> {
    const auto truck = file.truck();
    const auto date = file.date();
    const auto loaded = file.number(LogField::loadedMiles, true);
    const auto empty = file.number(LogField::emptyMiles, true);
    const auto pay = file.number(LogField::pay, true);
    const auto surcharge = file.number(LogField::fuelSurcharge, false);
    const auto accessorials = file.number(LogField::accessorials, false);
    if (!truck || !date || !loaded || !empty || !pay || !surcharge || !accessorials) return std::nullopt;
    if (*loaded < 0 || *empty < 0) {
      file.add(file.line(), file.columnName(*loaded < 0 ? LogField::loadedMiles : LogField::emptyMiles),
               "miles cannot be below 0");
      return std::nullopt;
    }
    return LoadRun{*truck, *date, *loaded, *empty, *pay + *surcharge + *accessorials,
                   std::string(file.cell(LogField::reference))};
  });
  const std::string skipped = counted(added.doubles, "skipped as a double", "skipped as doubles");
  if (context.invocation.has("--dry-run")) {
    context.out << file.path() << ": " << counted(added.added, "load", "loads") << " can be added, " << skipped
                << "; nothing was added (--dry-run)\n";
  } else {
    context.out << file.path() << ": " << counted(added.added, "load", "loads") << " added, " << skipped << "\n";
  }
  return status::success;
}

}  // namespace lodewise::command
