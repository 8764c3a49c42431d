#include "store/actuals_log.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace lodewise {

namespace {

// How long a writer waits for another copy's transaction to end.
constexpr int kBusyMilliseconds = 10000;

const std::string kName(kActualsFileName);

// The reason for an SQLite result, in the program's words.
std::string reasonFor(sqlite3* db, int code) {
  switch (code & 0xff) {
    case SQLITE_NOTADB:
      return "not a database of lodewise's (or damaged beyond reading)";
    case SQLITE_CORRUPT:
      return "the database is damaged";
    case SQLITE_READONLY:
      return "it may not be written";
    case SQLITE_FULL:
      return "the disk is full";
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "another copy of lodewise kept it busy for too long";
    case SQLITE_CANTOPEN:
      return "it cannot be opened";
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return "permission denied";
    case SQLITE_IOERR:
      return std::string("input/output error (") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(code)) + ")";
    default:
      return db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  }
}

[[noreturn]] void fail(sqlite3* db, int code, std::string_view nothing = "") {
  std::string message = kName + ": " + reasonFor(db, code);
  if (!nothing.empty()) message += "; " + std::string(nothing);
  throw ActualsError(message);
}

class Statement {
 public:
  Statement(sqlite3* db, std::string_view sql) : db_(db) {
    const int code = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &statement_, nullptr);
    if (code != SQLITE_OK) fail(db, code);
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int at, std::string_view text) {
    check(sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
    return *this;
  }
  Statement& bind(int at, double value) {
    check(sqlite3_bind_double(statement_, at, value));
    return *this;
  }
  // True while there is a row.
  bool step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    fail(db_, code);
  }
  void reset() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  std::string text(int column) const {
    const auto* bytes = sqlite3_column_text(statement_, column);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string{};
  }
  double real(int column) const { return sqlite3_column_double(statement_, column); }
  long integer(int column) const { return static_cast<long>(sqlite3_column_int64(statement_, column)); }

 private:
  void check(int code) {
    if (code != SQLITE_OK) fail(db_, code);
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

void execute(sqlite3* db, const char* sql, std::string_view nothing = "") {
  const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (code != SQLITE_OK) fail(db, code, nothing);
}

long pragmaNumber(sqlite3* db, const char* pragma) {
  Statement statement(db, std::string("PRAGMA ") + pragma);
  return statement.step() ? statement.integer(0) : 0;
}

// A write transaction that is rolled back unless committed. BEGIN
// IMMEDIATE takes the write lock at once, so two copies writing at the same
// time wait for each other (the busy timeout) instead of failing half-way.
class WriteTransaction {
 public:
  explicit WriteTransaction(sqlite3* db) : db_(db) { execute(db, "BEGIN IMMEDIATE", "nothing was written"); }
  ~WriteTransaction() {
    if (!committed_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  WriteTransaction(const WriteTransaction&) = delete;
  WriteTransaction& operator=(const WriteTransaction&) = delete;
  void commit() {
    execute(db_, "COMMIT", "nothing was written");
    committed_ = true;
  }

 private:
  sqlite3* db_;
  bool committed_ = false;
};

// The steps that bring a database of version N - 1 to version N, from 1.
// The index on (truck, day) makes one truck's period a range scan, and the
// period of every truck one pass over it in truck order; the unique
// (truck, identity) is how a row imported twice is found.
constexpr const char* kMigrations[] = {
    R"(CREATE TABLE fuel(
         id INTEGER PRIMARY KEY,
         truck TEXT NOT NULL,
         day TEXT NOT NULL CHECK (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
         gallons REAL NOT NULL,
         amount REAL NOT NULL,
         state TEXT NOT NULL DEFAULT '',
         product TEXT NOT NULL CHECK (product IN ('diesel', 'reefer', 'def')),
         reference TEXT NOT NULL DEFAULT '',
         identity TEXT NOT NULL,
         UNIQUE (truck, identity));
       CREATE INDEX fuel_by_truck_day ON fuel(truck, day);
       CREATE TABLE loads(
         id INTEGER PRIMARY KEY,
         truck TEXT NOT NULL,
         day TEXT NOT NULL CHECK (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
         loaded_miles REAL NOT NULL,
         empty_miles REAL NOT NULL,
         pay REAL NOT NULL,
         reference TEXT NOT NULL DEFAULT '',
         identity TEXT NOT NULL,
         UNIQUE (truck, identity));
       CREATE INDEX loads_by_truck_day ON loads(truck, day);
)",
    // The product's check by comparisons, which SQLite works out in place
    // (an IN list is a table built for every row inserted), and each
    // table's indexes made apart from it, so that an import into an empty
    // table can build them after its rows (see Adding).
    R"(CREATE TABLE fuel_next(
         id INTEGER PRIMARY KEY,
         truck TEXT NOT NULL,
         day TEXT NOT NULL CHECK (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
         gallons REAL NOT NULL,
         amount REAL NOT NULL,
         state TEXT NOT NULL DEFAULT '',
         product TEXT NOT NULL CHECK (product = 'diesel' OR product = 'reefer' OR product = 'def'),
         reference TEXT NOT NULL DEFAULT '',
         identity TEXT NOT NULL);
       INSERT INTO fuel_next(id, truck, day, gallons, amount, state, product, reference, identity)
         SELECT id, truck, day, gallons, amount, state, product, reference, identity FROM fuel ORDER BY id;
       DROP TABLE fuel;
       ALTER TABLE fuel_next RENAME TO fuel;
       CREATE UNIQUE INDEX fuel_identity ON fuel(truck, identity);
       CREATE INDEX fuel_by_truck_day ON fuel(truck, day);
       CREATE TABLE loads_next(
         id INTEGER PRIMARY KEY,
         truck TEXT NOT NULL,
         day TEXT NOT NULL CHECK (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
         loaded_miles REAL NOT NULL,
         empty_miles REAL NOT NULL,
         pay REAL NOT NULL,
         reference TEXT NOT NULL DEFAULT '',
         identity TEXT NOT NULL);
       INSERT INTO loads_next(id, truck, day, loaded_miles, empty_miles, pay, reference, identity)
         SELECT id, truck, day, loaded_miles, empty_miles, pay, reference, identity FROM loads ORDER BY id;
       DROP TABLE loads;
       ALTER TABLE loads_next RENAME TO loads;
       CREATE UNIQUE INDEX loads_identity ON loads(truck, identity);
       CREATE INDEX loads_by_truck_day ON loads(truck, day);
)",
};
constexpr int kMigrationCount = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
static_assert(kMigrationCount == ActualsLog::kSchemaVersion);

// Exact text of a number, for the identity of a row without a reference.
std::string exactText(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string identityOf(const FuelPurchase& row) {
  if (!row.reference.empty()) return "ref:" + row.reference;
  return "row:" + row.date + "|" + exactText(row.gallons) + "|" + exactText(row.amount) + "|" + row.state + "|" +
         std::string(productName(row.product));
}

std::string identityOf(const LoadRun& row) {
  if (!row.reference.empty()) return "ref:" + row.reference;
  return "row:" + row.date + "|" + exactText(row.loadedMiles) + "|" + exactText(row.emptyMiles) + "|" +
         exactText(row.pay);
}

bool fileExists(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

}  // namespace

std::string_view productName(FuelProduct product) {
  switch (product) {
    case FuelProduct::diesel:
      return "diesel";
    case FuelProduct::reefer:
      return "reefer";
    case FuelProduct::def:
      return "def";
  }
  return "diesel";
}

std::optional<FuelProduct> productNamed(std::string_view name) {
  for (const FuelProduct product : {FuelProduct::diesel, FuelProduct::reefer, FuelProduct::def})
    if (productName(product) == name) return product;
  return std::nullopt;
}

ActualsLog::ActualsLog(const std::string& folder, Use use) : path_(folder + "/" + kName) {
  refuseUntrustedActualsFiles(folder);
  if (use == Use::read && !fileExists(path_)) return;
  // NOFOLLOW: a link put in place after the check above is still refused.
  // One thread per connection: no mutex on every call.
  int flags = SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  flags |= use == Use::write ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READWRITE;
  int code = sqlite3_open_v2(path_.c_str(), &db_, flags, nullptr);
  if (code != SQLITE_OK && use == Use::read) {
    sqlite3_close(db_);
    db_ = nullptr;
    code = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_READONLY, nullptr);
  }
  if (code != SQLITE_OK) {
    const std::string reason = reasonFor(db_, code);
    sqlite3_close(db_);
    db_ = nullptr;
    throw ActualsError(kName + ": " + reason);
  }
  try {
    sqlite3_busy_timeout(db_, kBusyMilliseconds);
    sqlite3_extended_result_codes(db_, 1);
    if (use == Use::write && sqlite3_db_readonly(db_, "main") == 1)
      throw ActualsError(kName + ": it may not be written; nothing was written");
    prepareSchema(use);
  } catch (...) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw;
  }
}

std::unique_ptr<ActualsLog> ActualsLog::scratch() {
  std::unique_ptr<ActualsLog> log(new ActualsLog);
  // An empty name: a temporary database of SQLite's own, kept in memory up
  // to its cache and on disk past it, gone when it is closed.
  const int code = sqlite3_open_v2("", &log->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (code != SQLITE_OK) fail(log->db_, code);
  log->prepareSchema(Use::write);
  return log;
}

ActualsLog::~ActualsLog() { sqlite3_close(db_); }

void ActualsLog::prepareSchema(Use use) {
  // Reading the header is the first touch of the file: a file that is no
  // SQLite database shows here.
  const long application = pragmaNumber(db_, "application_id");
  const long version = pragmaNumber(db_, "user_version");
  const long tables = [&] {
    Statement statement(db_, "SELECT count(*) FROM sqlite_schema");
    return statement.step() ? statement.integer(0) : 0;
  }();
  if (application != kApplicationId && (application != 0 || version != 0 || tables != 0))
    throw ActualsError(kName + ": not lodewise's log of loads and fuel (another program's database); it was left as it is");
  if (version > kSchemaVersion)
    throw ActualsError(kName + ": made by a newer lodewise (its version " + std::to_string(version) +
                       ", this lodewise knows up to " + std::to_string(kSchemaVersion) +
                       "); it was left as it is");
  if (use == Use::read) {
    hasSchema_ = version >= 1;
    execute(db_, "PRAGMA foreign_keys = ON");
    return;
  }
  // Set before any transaction: WAL lets readers go on while a copy
  // writes; FULL syncs the log at every commit, so a commit survives a
  // power cut.
  {
    Statement mode(db_, "PRAGMA journal_mode = WAL");
    if (mode.step() && mode.text(0) != "wal" && !path_.empty())
      throw ActualsError(kName + ": cannot be put in WAL mode (" + mode.text(0) + ")");
  }
  execute(db_, "PRAGMA synchronous = FULL");
  // An import is one transaction: its pages stay in memory up to this much
  // (16 MiB) instead of going to the WAL and being read back; larger ones
  // spill, so that an import of any size stays within the program's memory.
  execute(db_, "PRAGMA cache_size = -16384");
  execute(db_, "PRAGMA foreign_keys = ON");
  if (version < kSchemaVersion) {
    WriteTransaction transaction(db_);
    bringSchemaUpToDate();
    transaction.commit();
  }
  hasSchema_ = true;
}

// Inside a write transaction. Read again under the write lock: another copy
// may have moved the schema on since the database was opened.
void ActualsLog::bringSchemaUpToDate() {
  const long now = pragmaNumber(db_, "user_version");
  for (long step = now; step < kSchemaVersion; ++step) execute(db_, kMigrations[step], "nothing was written");
  if (now < kSchemaVersion) {
    execute(db_, ("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
    execute(db_, ("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
  }
}

// Only a double is let go (ON CONFLICT of the unique identity); a row the
// schema refuses in any other way fails the whole write.
namespace {

constexpr std::string_view kInsertFuel =
    "INSERT INTO fuel(truck, day, gallons, amount, state, product, reference, identity) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)";
constexpr std::string_view kInsertLoad =
    "INSERT INTO loads(truck, day, loaded_miles, empty_miles, pay, reference, identity) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)";

}  // namespace

// How the rows of one table go in. Into a table with rows, each row is
// looked up in its indexes as it goes in (a double is let go). Into an
// empty one, the indexes are dropped and the rows go in one after the
// other at the table's end; at the end the doubles are taken out again
// and the indexes built from the rows, which is much faster than keeping
// them up to date row by row. Both are in the one transaction: killed
// half-way, the table is as it was, indexes and all.
struct Table {
  Table(const char* tableName, std::string_view insertRow, const char* identity, const char* period)
      : name(tableName), insert(insertRow), identityIndex(identity), periodIndex(period) {}
  const char* name;
  std::string_view insert;    // with ?1.. of the row
  const char* identityIndex;  // the unique index that finds doubles
  const char* periodIndex;    // a truck's period as a range scan
  std::optional<Statement> statement;
  bool bulk = false;
  long bulkRows = 0;
};

constexpr const char* kFuelIdentityIndex = "CREATE UNIQUE INDEX fuel_identity ON fuel(truck, identity)";
constexpr const char* kFuelPeriodIndex = "CREATE INDEX fuel_by_truck_day ON fuel(truck, day)";
constexpr const char* kLoadIdentityIndex = "CREATE UNIQUE INDEX loads_identity ON loads(truck, identity)";
constexpr const char* kLoadPeriodIndex = "CREATE INDEX loads_by_truck_day ON loads(truck, day)";

// Prepared once for the whole transaction, at the first row of each kind.
struct ActualsLog::Adding::Statements {
  Table fuel{"fuel", kInsertFuel, kFuelIdentityIndex, kFuelPeriodIndex};
  Table loads{"loads", kInsertLoad, kLoadIdentityIndex, kLoadPeriodIndex};
};

ActualsLog::Adding::Adding(ActualsLog& log) : log_(log), statements_(std::make_unique<Statements>()) {
  execute(log_.db_, "BEGIN IMMEDIATE", "nothing was written");
  open_ = true;
}

ActualsLog::Adding::~Adding() { abandon(); }

namespace {

bool hasRows(sqlite3* db, const char* table) {
  Statement any(db, std::string("SELECT EXISTS (SELECT 1 FROM ") + table + ")");
  return any.step() && any.integer(0) != 0;
}

// The table's statement, made at its first row.
Statement& statementFor(sqlite3* db, Table& table) {
  if (table.statement) return *table.statement;
  table.bulk = !hasRows(db, table.name);
  if (table.bulk) {
    const std::string drop = std::string("DROP INDEX ") + table.name + "_identity; DROP INDEX " + table.name +
                             "_by_truck_day";
    execute(db, drop.c_str(), "nothing was written");
    table.statement.emplace(db, table.insert);
  } else {
    table.statement.emplace(db, std::string(table.insert) + " ON CONFLICT (truck, identity) DO NOTHING");
  }
  return *table.statement;
}

// One row in, counted as added or as a double (in bulk, all are added
// until the doubles are taken out).
void stepCounted(sqlite3* db, Table& table, AddedRows& counts) {
  Statement& insert = *table.statement;
  try {
    insert.step();
  } catch (const ActualsError& error) {
    throw ActualsError(std::string(error.what()) + "; nothing was written");
  }
  if (sqlite3_changes(db) == 1) {
    ++counts.added;
    if (table.bulk) ++table.bulkRows;
  } else {
    ++counts.doubles;
  }
  insert.reset();
}

// The doubles of a bulk load taken out (the first of each kept, as the
// row-by-row way keeps it) and the indexes built.
void settle(sqlite3* db, Table& table, AddedRows& counts) {
  if (!table.bulk) return;
  table.statement.reset();
  table.bulk = false;
  const int code = sqlite3_exec(db, table.identityIndex, nullptr, nullptr, nullptr);
  if ((code & 0xff) == SQLITE_CONSTRAINT) {
    const std::string doubles = std::string("DELETE FROM ") + table.name + " WHERE id NOT IN (SELECT min(id) FROM " +
                                table.name + " GROUP BY truck, identity)";
    execute(db, doubles.c_str(), "nothing was written");
    const long taken = static_cast<long>(sqlite3_changes(db));
    counts.added -= taken;
    counts.doubles += taken;
    execute(db, table.identityIndex, "nothing was written");
  } else if (code != SQLITE_OK) {
    fail(db, code, "nothing was written");
  }
  execute(db, table.periodIndex, "nothing was written");
}

}  // namespace

void ActualsLog::Adding::add(const FuelPurchase& row) {
  if (!open_) throw ActualsError(kName + ": the write was ended; nothing more was written");
  Statement& insert = statementFor(log_.db_, statements_->fuel);
  insert.bind(1, row.truck).bind(2, row.date).bind(3, row.gallons).bind(4, row.amount).bind(5, row.state);
  insert.bind(6, productName(row.product)).bind(7, row.reference).bind(8, identityOf(row));
  stepCounted(log_.db_, statements_->fuel, counts_);
}

void ActualsLog::Adding::add(const LoadRun& row) {
  if (!open_) throw ActualsError(kName + ": the write was ended; nothing more was written");
  Statement& insert = statementFor(log_.db_, statements_->loads);
  insert.bind(1, row.truck).bind(2, row.date).bind(3, row.loadedMiles).bind(4, row.emptyMiles).bind(5, row.pay);
  insert.bind(6, row.reference).bind(7, identityOf(row));
  stepCounted(log_.db_, statements_->loads, counts_);
}

const AddedRows& ActualsLog::Adding::counts() {
  if (open_) {
    settle(log_.db_, statements_->fuel, counts_);
    settle(log_.db_, statements_->loads, counts_);
  }
  return counts_;
}

void ActualsLog::Adding::commit() {
  if (!open_) throw ActualsError(kName + ": the write was ended; nothing was written");
  counts();
  statements_.reset();
  execute(log_.db_, "COMMIT", "nothing was written");
  open_ = false;
}

void ActualsLog::Adding::abandon() {
  if (!open_) return;
  open_ = false;
  statements_.reset();
  sqlite3_exec(log_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

AddedRows ActualsLog::addFuel(std::span<const FuelPurchase> rows, Write write) {
  Adding adding(*this);
  for (const FuelPurchase& row : rows) adding.add(row);
  if (write == Write::keep) adding.commit();
  return adding.counts();
}

AddedRows ActualsLog::addLoads(std::span<const LoadRun> rows, Write write) {
  Adding adding(*this);
  for (const LoadRun& row : rows) adding.add(row);
  if (write == Write::keep) adding.commit();
  return adding.counts();
}

namespace {

// The rows of a period, of one truck (a range scan of its index) or of
// all, oldest first. The columns and the table are the program's own words,
// never the user's; the truck and the days are bound (bindPeriod).
std::string periodSelect(std::string_view columns, std::string_view table, const std::string& truck) {
  return "SELECT " + std::string(columns) + " FROM " + std::string(table) +
         (truck.empty() ? " WHERE day BETWEEN ?1 AND ?2 ORDER BY day, truck, id"
                        : " WHERE truck = ?3 AND day BETWEEN ?1 AND ?2 ORDER BY day, id");
}

void bindPeriod(Statement& select, const std::string& truck, const DatePeriod& period) {
  select.bind(1, period.from).bind(2, period.to);
  if (!truck.empty()) select.bind(3, truck);
}

}  // namespace

void ActualsLog::eachFuel(const std::string& truck, const DatePeriod& period,
                          const std::function<void(const FuelPurchase&)>& row) const {
  if (!hasSchema_) return;
  Statement select(db_, periodSelect("truck, day, gallons, amount, state, product, reference", "fuel", truck));
  bindPeriod(select, truck, period);
  while (select.step()) {
    FuelPurchase purchase;
    purchase.truck = select.text(0);
    purchase.date = select.text(1);
    purchase.gallons = select.real(2);
    purchase.amount = select.real(3);
    purchase.state = select.text(4);
    purchase.product = productNamed(select.text(5)).value_or(FuelProduct::diesel);
    purchase.reference = select.text(6);
    row(purchase);
  }
}

void ActualsLog::eachLoad(const std::string& truck, const DatePeriod& period,
                          const std::function<void(const LoadRun&)>& row) const {
  if (!hasSchema_) return;
  Statement select(db_, periodSelect("truck, day, loaded_miles, empty_miles, pay, reference", "loads", truck));
  bindPeriod(select, truck, period);
  while (select.step()) {
    LoadRun load;
    load.truck = select.text(0);
    load.date = select.text(1);
    load.loadedMiles = select.real(2);
    load.emptyMiles = select.real(3);
    load.pay = select.real(4);
    load.reference = select.text(5);
    row(load);
  }
}

namespace {

constexpr const char* kLoadSums =
    "SELECT truck, count(*), total(loaded_miles), total(empty_miles), total(pay) FROM loads ";
constexpr const char* kFuelSums =
    "SELECT truck, count(*), total(CASE WHEN product = 'diesel' THEN gallons END), "
    "total(CASE WHEN product = 'diesel' THEN amount END), total(CASE WHEN product <> 'diesel' THEN amount END) "
    "FROM fuel ";

void readLoadSums(const Statement& row, ActualSums& sums) {
  sums.loads = row.integer(1);
  sums.loadedMiles = row.real(2);
  sums.emptyMiles = row.real(3);
  sums.pay = row.real(4);
}

void readFuelSums(const Statement& row, ActualSums& sums) {
  sums.fuelPurchases = row.integer(1);
  sums.dieselGallons = row.real(2);
  sums.dieselAmount = row.real(3);
  sums.otherFuelAmount = row.real(4);
}

}  // namespace

std::map<std::string, ActualSums> ActualsLog::sumsByTruck(const DatePeriod& period) const {
  std::map<std::string, ActualSums> sums;
  if (!hasSchema_) return sums;
  Statement loads(db_, std::string(kLoadSums) + "WHERE day BETWEEN ?1 AND ?2 GROUP BY truck");
  loads.bind(1, period.from).bind(2, period.to);
  while (loads.step()) readLoadSums(loads, sums[loads.text(0)]);
  Statement fuel(db_, std::string(kFuelSums) + "WHERE day BETWEEN ?1 AND ?2 GROUP BY truck");
  fuel.bind(1, period.from).bind(2, period.to);
  while (fuel.step()) readFuelSums(fuel, sums[fuel.text(0)]);
  return sums;
}

ActualSums ActualsLog::sumsOf(const std::string& truck, const DatePeriod& period) const {
  ActualSums sums;
  if (!hasSchema_) return sums;
  Statement loads(db_, std::string(kLoadSums) + "WHERE truck = ?3 AND day BETWEEN ?1 AND ?2");
  loads.bind(1, period.from).bind(2, period.to).bind(3, truck);
  if (loads.step()) readLoadSums(loads, sums);
  Statement fuel(db_, std::string(kFuelSums) + "WHERE truck = ?3 AND day BETWEEN ?1 AND ?2");
  fuel.bind(1, period.from).bind(2, period.to).bind(3, truck);
  if (fuel.step()) readFuelSums(fuel, sums);
  return sums;
}

}  // namespace lodewise
