// lodewise fuel import and loads import: the rows of a fuel card's export
// or a load log added to the log of loads and fuel, all of them or, when
// any row is bad, none. Rows already in the log are skipped as doubles;
// fuel-card rows that are not fuel (cash advances, fees) are skipped and
// counted.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "cli/command_support.h"
#include "cli/csv.h"
#include "cli/log_columns.h"
#include "cli/log_dates.h"
#include "cli/log_support.h"
#include "cli/number_format.h"
#include "cli/shown_text.h"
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

std::string readWholeInput(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CommandError("cannot read " + path + ": " + std::strerror(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) throw CommandError("cannot read " + path);
  return bytes.str();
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

  // The file read and checked: the rows to add, or every problem.
  void read() {
    const std::string text = readWholeInput(path_);
    try {
      records_ = readCsv(text);
    } catch (const CsvSyntaxError& error) {
      add(error.line(), "", error.what());
      reject();
    }
    if (records_.empty()) {
      add(0, "", "empty file: the first line must be the header");
      reject();
    }
    header_ = records_.front().fields;
    ColumnFinding finding = findLogColumns(header_, kind_, context_.invocation.values("--map"));
    for (std::string& problem : finding.problems) add(records_.front().line, "", std::move(problem));
    if (!problems_.empty()) reject();
    at_ = std::move(finding.at);
    readDates();
    for (const StoredTruck& truck : StoredFleet(context_.folder).readTrucks())
      trucks_.emplace(TruckIndex::keyOf(truck.record.truckNumber), logKeyOf(truck.record));
  }

  std::string path() const { return shownText(path_); }
  bool has(LogField field) const { return at_.contains(field); }

  std::size_t rowCount() const { return records_.size() - 1; }
  const CsvRecord& row(std::size_t r) const { return records_[r + 1]; }
  bool wellFormed(std::size_t r) {
    if (row(r).fields.size() == header_.size()) return true;
    add(row(r).line, "",
        std::to_string(row(r).fields.size()) + " fields where the header has " + std::to_string(header_.size()));
    return false;
  }
  std::string_view cell(std::size_t r, LogField field) const {
    const auto found = at_.find(field);
    if (found == at_.end()) return {};
    return trimmed(row(r).fields[found->second]);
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
    const std::optional<float> value = readPlainNumber(text);
    if (!value) return problem(r, field, "'" + std::string(text) + "' is not a number");
    return static_cast<double>(*value);
  }

  void add(int line, std::string column, std::string reason) {
    problems_.push_back({line, std::move(column), std::move(reason)});
  }
  bool clean() const { return problems_.empty(); }

  // Every problem as FILE:LINE: column: reason, then the failure.
  [[noreturn]] void reject() {
    std::stable_sort(problems_.begin(), problems_.end(), [](const Problem& a, const Problem& b) { return a.line < b.line; });
    for (std::size_t i = 0; i < problems_.size() && i < kProblemsShown; ++i) {
      const Problem& p = problems_[i];
      // Cells, columns and the file's name come from outside: shown escaped.
      context_.err << shownText(path_);
      if (p.line > 0) context_.err << ':' << p.line;
      context_.err << ": ";
      if (!p.column.empty()) context_.err << shownText(p.column) << ": ";
      context_.err << shownText(p.reason) << '\n';
    }
    if (problems_.size() > kProblemsShown)
      context_.err << shownText(path_) << ": and " << problems_.size() - kProblemsShown << " more problems\n";
    throw CommandError(shownText(path_) + ": nothing was added");
  }

 private:
  // Nothing, for the caller to give back as its reading.
  std::nullopt_t problem(std::size_t r, LogField field, std::string reason) {
    add(row(r).line, columnName(field), std::move(reason));
    return std::nullopt;
  }

  void readDates() {
    const std::string formatText = context_.invocation.value("--date-format");
    std::vector<std::string_view> cells;
    for (std::size_t r = 0; r < rowCount(); ++r)
      cells.push_back(row(r).fields.size() == header_.size() ? cell(r, LogField::date) : std::string_view{});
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
  std::vector<CsvRecord> records_;
  std::vector<std::string> header_;
  std::map<LogField, std::size_t> at_;
  std::vector<Problem> problems_;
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
    if (!file.wellFormed(r)) continue;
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
    if (!file.wellFormed(r)) continue;
    const auto truck = file.truck(r);
    const auto date = file.date(r);
    const auto loaded = file.number(r, LogField::loadedMiles, true);
    const auto empty = file.number(r, LogField::emptyMiles, true);
    const auto pay = file.number(r, LogField::pay, true);
    const auto surcharge = file.number(r, LogField::fuelSurcharge, false);
    const auto accessorials = file.number(r, LogField::accessorials, false);
    if (!truck || !date || !loaded || !empty || !pay || !surcharge || !accessorials) continue;
    if (*loaded < 0 || *empty < 0) {
      file.add(file.row(r).line, file.columnName(*loaded < 0 ? LogField::loadedMiles : LogField::emptyMiles),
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
