// lodewise fuel import and loads import: the rows of a fuel card's export
// or a load log added to the log of loads and fuel, all of them or, when
// any row is bad, none. Rows already in the log are skipped as doubles;
// fuel-card rows that are not fuel (cash advances, fees) are skipped and
// counted.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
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

// The convention of the numbers: as asked, or the one that goes with the
// separator found.
std::optional<DecimalMark> markGiven(const Invocation& invocation) {
  const bool comma = invocation.has("--decimal-comma");
  const bool point = invocation.has("--decimal-point");
  if (comma && point) throw CommandError("--decimal-comma and --decimal-point cannot both be given", status::misuse);
  if (comma) return DecimalMark::comma;
  if (point) return DecimalMark::point;
  return std::nullopt;
}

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

class Importer {
 public:
  Importer(CommandContext& context, const LogFileKind& kind) : context_(context), kind_(kind) {
    path_ = context.invocation.operands.front();
  }

  // The file read and checked: the rows to add, or every problem. Only the
  // cells of the columns read are kept, a row at a time, never the file.
  void read() {
    const std::optional<DecimalMark> given = markGiven(context_.invocation);
    std::optional<InputFile> input;
    try {
      input.emplace(path_);
    } catch (const InputFileError& error) {
      throw CommandError("cannot read " + shownName() + ": " + error.what());
    }
    CsvReader reader([&] { return input->nextPiece(); }, kLongestRecord,
                     CsvDialect{.sniffSeparator = true, .skipEmptyRecords = true});
    try {
      std::optional<CsvRecord> first = reader.next();
      if (!first) {
        add(0, "", "empty file: the first line must be the header");
        reject();
      }
      mark_ = given.value_or(decimalMarkFor(reader.separator()));
      header_ = std::move(first->fields);
      ColumnFinding finding = findLogColumns(header_, kind_, context_.invocation.values("--map"));
      for (std::string& problem : finding.problems) add(first->line, "", std::move(problem));
      if (!problems_.empty()) reject();
      at_ = std::move(finding.at);
      for (const auto& [field, column] : at_) {
        slot_.emplace(field, columns_.size());
        columns_.push_back(column);
      }
      while (std::optional<CsvRecord> record = reader.next()) keep(*record);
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
    }
    readDates();
    for (const StoredTruck& truck : StoredFleet(context_.folder).readTrucks())
      trucks_.emplace(TruckIndex::keyOf(truck.record.truckNumber), logKeyOf(truck.record));
  }

  std::string path() const { return shownText(shownName()); }
  bool has(LogField field) const { return at_.contains(field); }

  std::size_t rowCount() const { return rows_.size(); }
  int lineOf(std::size_t r) const { return rows_[r].line; }
  std::string_view cell(std::size_t r, LogField field) const {
    const auto found = slot_.find(field);
    if (found == slot_.end()) return {};
    return rows_[r].cells[found->second];
  }
  std::string columnName(LogField field) const { return header_[at_.at(field)]; }

  std::optional<std::string> truck(std::size_t r) {
    const std::string_view typed = cell(r, LogField::truck);
    if (typed.empty()) return problem(r, LogField::truck, "no truck number");
    const auto found = trucks_.find(TruckIndex::keyOf(numberAsStored(std::string(typed))));
    if (found == trucks_.end()) return problem(r, LogField::truck, "no stored truck numbered '" + std::string(typed) + "'");
    return found->second;
  }

  std::optional<std::string> date(std::size_t r) {
    if (cell(r, LogField::date).empty()) return problem(r, LogField::date, "no date");
    if (dateProblemAt_ && *dateProblemAt_ == r) return problem(r, LogField::date, dateProblem_);
    if (!dates_[r])
      return problem(r, LogField::date, "'" + std::string(cell(r, LogField::date)) + "' is not a date" +
                                            (format_ ? " as " + format_->text() : " (YYYY-MM-DD, MM/DD/YYYY or M/D/YY)"));
    return dates_[r];
  }

  // A needed number, or (optional) 0 for an empty or missing cell.
  std::optional<double> number(std::size_t r, LogField field, bool needed) {
    const std::string_view text = cell(r, field);
    if (text.empty()) {
      if (!needed) return 0.0;
      return problem(r, field, "no number");
    }
    const CsvNumber read = readCsvNumber(text, mark_);
    if (!read.value) return problem(r, field, "'" + std::string(text) + "' is not a number: " + read.reason);
    return *read.value;
  }

  // A file of a million bad rows keeps no more than a few hundred of its
  // problems: the first by line, the ones shown, and the count of the rest.
  void add(int line, std::string column, std::string reason) {
    problems_.push_back({line, std::move(column), std::move(reason)});
    if (problems_.size() >= 8 * kProblemsShown) keepFirstProblems();
  }
  bool clean() const { return problems_.empty(); }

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
  void keepFirstProblems() {
    std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    if (problems_.size() <= kProblemsShown) return;
    dropped_ += problems_.size() - kProblemsShown;
    problems_.resize(kProblemsShown);
  }

  struct KeptRow {
    int line = 0;
    std::vector<std::string> cells;  // of the columns read, trimmed, in the order of columns_
  };

  std::string shownName() const { return path_ == "-" ? std::string("standard input") : path_; }

  void keep(CsvRecord& record) {
    if (record.fields.size() != header_.size()) {
      add(record.line, "",
          std::to_string(record.fields.size()) + " fields where the header has " + std::to_string(header_.size()));
      return;
    }
    KeptRow row{record.line, {}};
    row.cells.reserve(columns_.size());
    for (const std::size_t column : columns_) row.cells.emplace_back(trimmed(record.fields[column]));
    rows_.push_back(std::move(row));
  }

  // Nothing, for the caller to give back as its reading.
  std::nullopt_t problem(std::size_t r, LogField field, std::string reason) {
    add(lineOf(r), columnName(field), std::move(reason));
    return std::nullopt;
  }

  void readDates() {
    const std::string formatText = context_.invocation.value("--date-format");
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < rowCount(); ++r)
      cells.push_back(cell(r, LogField::date));
    if (context_.invocation.has("--date-format")) {
      format_ = DateFormat::named(formatText);
      if (!format_)
        throw CommandError("--date-format " + formatText + ": not a form of date such as MM/DD/YYYY", status::misuse);
      for (const std::string_view c : cells) dates_.push_back(format_->read(c));
      return;
    }
    ColumnDates read = readColumnDates(cells);
    dates_ = std::move(read.dates);
    dateProblemAt_ = read.problemAt;
    dateProblem_ = std::move(read.problem);
  }

  CommandContext& context_;
  const LogFileKind& kind_;
  std::string path_;
  DecimalMark mark_ = DecimalMark::point;
  std::vector<std::string> header_;
  std::map<LogField, std::size_t> at_;
  std::map<LogField, std::size_t> slot_;  // where a field's cell is in a kept row
  std::vector<std::size_t> columns_;      // the header's column of each slot
  std::vector<KeptRow> rows_;
  std::vector<Problem> problems_;
  std::size_t dropped_ = 0;  // problems past the first ones, counted only
  std::unordered_map<std::string, std::string> trucks_;  // index key to the name in the log
  std::optional<DateFormat> format_;
  std::vector<std::optional<std::string>> dates_;
  std::optional<std::size_t> dateProblemAt_;
  std::string dateProblem_;
};

ActualsLog::Write writeOf(const CommandContext& context) {
  return context.invocation.has("--dry-run") ? ActualsLog::Write::trial : ActualsLog::Write::keep;
}

// A dry run creates no actuals.db: without one, it is tried on an empty log in memory.
std::unique_ptr<ActualsLog> logFor(const CommandContext& context) {
  if (context.invocation.has("--dry-run") && !std::ifstream(context.folder + "/" + std::string(kActualsFileName)))
    return ActualsLog::inMemory();
  return openActualsLog(context, ActualsLog::Use::write);
}

std::string counted(long count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

int runFuelImport(CommandContext& context) {
  Importer file(context, fuelFileKind());
  file.read();
  std::vector<FuelPurchase> rows;
  rows.reserve(file.rowCount());
  long notFuel = 0;
  for (std::size_t r = 0; r < file.rowCount(); ++r) {
    FuelPurchase purchase;
    const ProductClass product = classifyProduct(file.cell(r, LogField::product));
    if (product == ProductClass::notFuel) {
      ++notFuel;
      continue;
    }
    purchase.product = product == ProductClass::reefer ? FuelProduct::reefer
                       : product == ProductClass::def  ? FuelProduct::def
                                                       : FuelProduct::diesel;
    const auto truck = file.truck(r);
    const auto date = file.date(r);
    const auto gallons = file.number(r, LogField::gallons, true);
    const auto amount = file.number(r, LogField::amount, true);
    if (!truck || !date || !gallons || !amount) continue;
    purchase.truck = *truck;
    purchase.date = *date;
    purchase.gallons = *gallons;
    purchase.amount = *amount;
    purchase.state = std::string(file.cell(r, LogField::state));
    purchase.reference = std::string(file.cell(r, LogField::reference));
    rows.push_back(std::move(purchase));
  }
  if (!file.clean()) file.reject();
  const auto log = logFor(context);
  const AddedRows added = log->addFuel(rows, writeOf(context));
  const std::string skipped = counted(added.doubles, "skipped as a double", "skipped as doubles") + ", " +
                              counted(notFuel, "skipped as not fuel", "skipped as not fuel");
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
  file.read();
  std::vector<LoadRun> rows;
  rows.reserve(file.rowCount());
  for (std::size_t r = 0; r < file.rowCount(); ++r) {
    const auto truck = file.truck(r);
    const auto date = file.date(r);
    const auto loaded = file.number(r, LogField::loadedMiles, true);
    const auto empty = file.number(r, LogField::emptyMiles, true);
    const auto pay = file.number(r, LogField::pay, true);
    const auto surcharge = file.number(r, LogField::fuelSurcharge, false);
    const auto accessorials = file.number(r, LogField::accessorials, false);
    if (!truck || !date || !loaded || !empty || !pay || !surcharge || !accessorials) continue;
    if (*loaded < 0 || *empty < 0) {
      file.add(file.lineOf(r), file.columnName(*loaded < 0 ? LogField::loadedMiles : LogField::emptyMiles),
               "miles cannot be below 0");
      continue;
    }
    rows.push_back(LoadRun{*truck, *date, *loaded, *empty, *pay + *surcharge + *accessorials,
                           std::string(file.cell(r, LogField::reference))});
  }
  if (!file.clean()) file.reject();
  const auto log = logFor(context);
  const AddedRows added = log->addLoads(rows, writeOf(context));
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
