#include "store/actuals_log.h"

#include <sqlite3.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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
  // Text that outlives the statement's next step: not copied.
  Statement& bindKept(int at, std::string_view text) {
    check(sqlite3_bind_text(statement_, at, text.data(), static_cast<int>(text.size()), SQLITE_STATIC));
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
  // Ready for the next step, every parameter to be bound again.
  void rewind() { sqlite3_reset(statement_); }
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
    // The identity first: it differs from row to row nearly always, where a
    // truck's every row has the same truck, so sorting the rows to build
    // the index (at every import into an empty table) mostly compares one
    // field, not two. A double is still the same truck and identity.
    R"(DROP INDEX fuel_identity;
       CREATE UNIQUE INDEX fuel_identity ON fuel(identity, truck);
       DROP INDEX loads_identity;
       CREATE UNIQUE INDEX loads_identity ON loads(identity, truck);
)",
};
constexpr int kMigrationCount = static_cast<int>(sizeof kMigrations / sizeof kMigrations[0]);
static_assert(kMigrationCount == ActualsLog::kSchemaVersion);

// The shape the table's check on a day asks for, YYYY-MM-DD in digits,
// tested before a row is inserted: a bulk load switches the table's checks
// off (see statementFor), and the message can then name the day.
void requireDayText(const std::string& day) {
  bool shaped = day.size() == 10;
  for (std::size_t at = 0; shaped && at < day.size(); ++at)
    shaped = at == 4 || at == 7 ? day[at] == '-' : day[at] >= '0' && day[at] <= '9';
  if (!shaped)
    throw ActualsError(kName + ": a row's day \"" + day + "\" is not written YYYY-MM-DD; nothing was written");
}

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

// A database being built, with what SQLite kept beside it. No other copy
// ever opens such a file: deleting it can lose nobody's rows.
void removeDatabaseFiles(const std::string& path) {
  if (path.empty()) return;
  for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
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

ActualsLog::ActualsLog(const std::string& folder, Use use) : folder_(folder), path_(folder + "/" + kName) {
  open(use);
}

void ActualsLog::open(Use use) {
  refuseUntrustedActualsFiles(folder_);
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

ActualsLog::~ActualsLog() {
  sqlite3_close(db_);
  removeDatabaseFiles(buildingPath_);
}



namespace {

// How long a file of a database being built may go unchanged before it
// counts as left by an import that was killed.
constexpr int kLeftBuildSeconds = 60;

// The files of databases being built that a killed import left: ours,
// regular, unchanged for a minute, and with none of SQLite's locks on them
// (a build in progress holds its exclusive lock from its first statement
// to its end). Each such file holds the rows of an import that never ended,
// which nothing will ever read.
void removeLeftBuilds(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return;
  const std::string prefix = std::string(kActualsFileName) + "-new-";
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name(entry->d_name);
    if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) left.emplace_back(name);
  }
  ::closedir(listing);
  const time_t now = ::time(nullptr);
  for (const std::string& name : left) {
    const std::string path = folder + "/" + name;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) continue;
    struct stat status {};
    // SQLite's lock bytes: the pending byte, the reserved byte and the
    // shared range after them.
    struct flock held {};
    held.l_type = F_WRLCK;
    held.l_whence = SEEK_SET;
    held.l_start = 0x40000000;
    held.l_len = 512;
    const bool unused = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) &&
                        status.st_uid == ::geteuid() && now - status.st_mtime >= kLeftBuildSeconds &&
                        ::fcntl(descriptor, F_GETLK, &held) == 0 && held.l_type == F_UNLCK;
    ::close(descriptor);
    if (unused) ::unlink(path.c_str());
  }
}

}  // namespace

std::unique_ptr<ActualsLog> ActualsLog::building(const std::string& folder) {
  refuseUntrustedActualsFiles(folder);
  removeLeftBuilds(folder);
  std::unique_ptr<ActualsLog> log(new ActualsLog);
  log->folder_ = folder;
  log->path_ = folder + "/" + kName;
  // A name no other file has (made here, never a link): the database is
  // made in it from nothing.
  std::string name = log->path_ + "-new-XXXXXX";
  const int descriptor = ::mkstemp(name.data());
  if (descriptor < 0)
    throw ActualsError(kName + ": cannot be made in " + folder + " (" + std::strerror(errno) + "); nothing was written");
  log->buildingPath_ = name;
  // The permissions SQLite gives a database it makes, less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(descriptor, 0644 & ~mask);
  ::close(descriptor);
  const int code = sqlite3_open_v2(name.c_str(), &log->db_,
                                   SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READWRITE, nullptr);
  if (code != SQLITE_OK) fail(log->db_, code, "nothing was written");
  sqlite3_busy_timeout(log->db_, kBusyMilliseconds);
  sqlite3_extended_result_codes(log->db_, 1);
  log->prepareSchema(Use::write);
  return log;
}

namespace {

void syncPath(const std::string& path, int flags) {
  const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0 || ::fsync(descriptor) != 0) {
    const int error = errno;
    if (descriptor >= 0) ::close(descriptor);
    throw ActualsError(kName + ": cannot be written to the disk (" + std::strerror(error) + ")");
  }
  ::close(descriptor);
}

}  // namespace

AddedRows ActualsLog::putInPlace(const AddedRows& counts) {
  if (buildingPath_.empty()) return counts;
  // It goes in place with its journal in memory: WAL mode is set when it is
  // opened as actuals.db below, where the -wal and -shm files beside that
  // name are checked first. Set here, SQLite would take up whatever file
  // stood at this name's -wal.
  const int closed = sqlite3_close(db_);
  db_ = nullptr;
  if (closed != SQLITE_OK) fail(nullptr, closed, "nothing was written");
  // From here the file is the log no more: it is put in place, or its rows
  // are added to the actuals.db that is there; its own name goes either way.
  struct Removed {
    std::string path;
    ~Removed() { removeDatabaseFiles(path); }
  } const built{std::exchange(buildingPath_, std::string())};
  syncPath(built.path, O_RDONLY);
  // link() puts the whole file in place at once, and never over an
  // actuals.db another copy has made meanwhile.
  AddedRows result = counts;
  if (::link(built.path.c_str(), path_.c_str()) == 0) {
    ::unlink(built.path.c_str());
    syncPath(folder_, O_RDONLY | O_DIRECTORY);
    open(Use::write);
  } else if (errno == EEXIST) {
    open(Use::write);
    const AddedRows again = addRowsOf(built.path);
    result.added = again.added;
    result.doubles = counts.doubles + again.doubles;
  } else {
    throw ActualsError(kName + ": cannot be made in " + folder_ + " (" + std::strerror(errno) +
                       "); nothing was written");
  }
  return result;
}

// The rows of the built file added to this log in one transaction, as an
// import adds them.
AddedRows ActualsLog::addRowsOf(const std::string& builtPath) {
  sqlite3* built = nullptr;
  const int code = sqlite3_open_v2(builtPath.c_str(), &built, SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_READONLY, nullptr);
  const std::unique_ptr<sqlite3, int (*)(sqlite3*)> closing(built, sqlite3_close);
  if (code != SQLITE_OK) fail(built, code, "nothing was written");
  Adding adding(*this);
  {
    Statement fuel(built, "SELECT truck, day, gallons, amount, state, product, reference FROM fuel ORDER BY id");
    while (fuel.step()) {
      FuelPurchase purchase;
      purchase.truck = fuel.text(0);
      purchase.date = fuel.text(1);
      purchase.gallons = fuel.real(2);
      purchase.amount = fuel.real(3);
      purchase.state = fuel.text(4);
      purchase.product = productNamed(fuel.text(5)).value_or(FuelProduct::diesel);
      purchase.reference = fuel.text(6);
      adding.add(purchase);
    }
    Statement loads(built, "SELECT truck, day, loaded_miles, empty_miles, pay, reference FROM loads ORDER BY id");
    while (loads.step())
      adding.add(LoadRun{loads.text(0), loads.text(1), loads.real(2), loads.real(3), loads.real(4), loads.text(5)});
  }
  adding.commit();
  return adding.counts();
}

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
  if (!buildingPath_.empty()) {
    // A file no other copy opens, deleted unless it is finished: the
    // journal is needed only to take back a failed statement, and holds
    // next to nothing, as the database grew from nothing.
    execute(db_, "PRAGMA journal_mode = MEMORY");
    // Its locks kept from the first statement to the close: SQLite then
    // never looks again for a journal beside the file, so none that anyone
    // puts there while the import runs is ever played back into it.
    execute(db_, "PRAGMA locking_mode = EXCLUSIVE");
  } else {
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
    "INSERT INTO fuel(truck, day, gallons, amount, state, product, reference, identity) VALUES ";
constexpr int kFuelColumns = 8;
constexpr std::string_view kInsertLoad =
    "INSERT INTO loads(truck, day, loaded_miles, empty_miles, pay, reference, identity) VALUES ";
constexpr int kLoadColumns = 7;

// The insert of `rows` rows at once: (?, ?, ...), (?, ?, ...) and so on, a
// row's values numbered on from the row's before it.
std::string insertOfRows(std::string_view insert, int columns, int rows) {
  std::string values;
  for (int row = 0; row < rows; ++row) {
    values += row == 0 ? "(" : ", (";
    for (int column = 0; column < columns; ++column) values += column == 0 ? "?" : ", ?";
    values += ")";
  }
  return std::string(insert) + values;
}

// Rows that go in by one statement.
constexpr int kRowsPerStep = 32;

// An index of the table as the schema holds it: what built it is what
// builds it again, so the indexes rebuilt after a bulk load are always
// those the schema's last step made.
struct IndexText {
  std::string name;
  std::string sql;
  bool unique;  // the index that finds doubles
};

// How the rows of one table go in. Into a table with rows, each row is
// looked up in its indexes as it goes in (a double is let go). Into an
// empty one, the indexes are dropped and the rows go in one after the
// other at the table's end; at the end the doubles are taken out again
// and the indexes built from the rows, which is much faster than keeping
// them up to date row by row. Both are in the one transaction: killed
// half-way, the table is as it was, indexes and all.
struct Table {
  Table(const char* tableName, std::string_view insertRow, int columnCount)
      : name(tableName), insert(insertRow), columns(columnCount) {}
  const char* name;
  std::string_view insert;  // up to its VALUES
  int columns;              // the values of a row
  bool started = false;     // bulk or not decided, at the first row
  bool bulk = false;
  std::optional<Statement> ofOneRow;
  std::optional<Statement> ofManyRows;  // of kRowsPerStep rows
  std::vector<IndexText> dropped;       // in bulk, to be built again at the end
};

std::vector<IndexText> indexesOf(sqlite3* db, const char* table) {
  Statement listed(db, "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL");
  listed.bindKept(1, table);
  std::vector<IndexText> indexes;
  while (listed.step()) {
    const std::string sql = listed.text(1);
    indexes.push_back({listed.text(0), sql, sql.starts_with("CREATE UNIQUE INDEX")});
  }
  return indexes;
}

bool hasRows(sqlite3* db, const char* table) {
  Statement any(db, std::string("SELECT EXISTS (SELECT 1 FROM ") + table + ")");
  return any.step() && any.integer(0) != 0;
}

// How the rows go in, decided at the table's first row.
void start(sqlite3* db, Table& table) {
  if (table.started) return;
  table.started = true;
  table.bulk = !hasRows(db, table.name);
  if (!table.bulk) return;
  table.dropped = indexesOf(db, table.name);
  for (const IndexText& index : table.dropped)
    execute(db, ("DROP INDEX \"" + index.name + "\"").c_str(), "nothing was written");
  // Every row that comes through here has had its day's shape checked
  // (requireDayText), and its product is one of the program's own three
  // names: the table's checks would test again what is known, and the
  // day's pattern is the most costly step of an insert.
  execute(db, "PRAGMA ignore_check_constraints = ON");
}

// The table's insert of one row or of kRowsPerStep, made at its first use.
Statement& statementFor(sqlite3* db, Table& table, int rows) {
  start(db, table);
  std::optional<Statement>& statement = rows == 1 ? table.ofOneRow : table.ofManyRows;
  if (!statement) {
    std::string sql = insertOfRows(table.insert, table.columns, rows);
    if (!table.bulk) sql += " ON CONFLICT (truck, identity) DO NOTHING";
    statement.emplace(db, sql);
  }
  return *statement;
}

// The rows bound to the statement in, counted as added or as doubles (in
// bulk, all are added until the doubles are taken out).
void stepCounted(sqlite3* db, Statement& insert, int rows, AddedRows& counts) {
  try {
    insert.step();
  } catch (const ActualsError& error) {
    throw ActualsError(std::string(error.what()) + "; nothing was written");
  }
  const long added = sqlite3_changes(db);
  counts.added += added;
  counts.doubles += rows - added;
  insert.rewind();
}

// The doubles of a bulk load taken out (the first of each kept, as the
// row-by-row way keeps it) and the indexes built.
void settle(sqlite3* db, Table& table, AddedRows& counts) {
  if (!table.bulk) return;
  table.ofOneRow.reset();
  table.ofManyRows.reset();
  table.bulk = false;
  execute(db, "PRAGMA ignore_check_constraints = OFF");
  // The unique index first: where it cannot be built, the doubles are taken
  // out and it is built again.
  std::stable_partition(table.dropped.begin(), table.dropped.end(), [](const IndexText& index) { return index.unique; });
  for (const IndexText& index : table.dropped) {
    const int code = sqlite3_exec(db, index.sql.c_str(), nullptr, nullptr, nullptr);
    if ((code & 0xff) == SQLITE_CONSTRAINT && index.unique) {
      const std::string doubles = std::string("DELETE FROM ") + table.name +
                                  " WHERE id NOT IN (SELECT min(id) FROM " + table.name + " GROUP BY truck, identity)";
      execute(db, doubles.c_str(), "nothing was written");
      const long taken = static_cast<long>(sqlite3_changes(db));
      counts.added -= taken;
      counts.doubles += taken;
      execute(db, index.sql.c_str(), "nothing was written");
    } else if (code != SQLITE_OK) {
      fail(db, code, "nothing was written");
    }
  }
  table.dropped.clear();
}

}  // namespace

// The rows of an import of any size come in while the rows before them go
// into the database: a thread of its own inserts them, a batch at a time,
// while the caller reads and checks the next ones. Only one thread at a
// time uses the connection: the caller touches it again only once the
// inserting thread is idle (sync). A write of a few rows is inserted by the
// caller itself at the end, with no thread.
struct ActualsLog::Adding::Writer {
  // Rows waiting to go in. Fuel and loads go into tables of their own, so
  // each kind keeps its order, which is all that decides the doubles.
  struct Batch {
    std::vector<FuelPurchase> fuel;
    std::vector<LoadRun> loads;
    std::size_t size() const { return fuel.size() + loads.size(); }
    void clear() {
      fuel.clear();
      loads.clear();
    }
  };
  static constexpr std::size_t kBatchRows = 512;

  explicit Writer(sqlite3* connection) : db(connection) {}
  ~Writer() { stop(); }
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Prepared once for the whole transaction, at the first row of each kind.
  Table fuel{"fuel", kInsertFuel, kFuelColumns};
  Table loads{"loads", kInsertLoad, kLoadColumns};
  sqlite3* db;
  AddedRows counts;

  Batch filling;  // the caller's
  // Shared with the inserting thread, under `lock`.
  std::mutex lock;
  std::condition_variable changed;
  std::optional<Batch> handed;  // waiting for the thread, or being inserted by it
  Batch spare;                  // a batch the thread is done with, for its memory
  bool busy = false;            // the thread is inserting `handed`
  bool stopping = false;
  std::exception_ptr failure;  // the first failure of the thread's
  std::thread thread;

  // A row's values from parameter `first` + 1 on. The row and its identity
  // outlive the step: bound without copies.
  static void bindValues(Statement& statement, int first, const FuelPurchase& row, const std::string& identity) {
    statement.bindKept(first + 1, row.truck).bindKept(first + 2, row.date).bind(first + 3, row.gallons);
    statement.bind(first + 4, row.amount).bindKept(first + 5, row.state).bindKept(first + 6, productName(row.product));
    statement.bindKept(first + 7, row.reference).bindKept(first + 8, identity);
  }
  static void bindValues(Statement& statement, int first, const LoadRun& row, const std::string& identity) {
    statement.bindKept(first + 1, row.truck).bindKept(first + 2, row.date).bind(first + 3, row.loadedMiles);
    statement.bind(first + 4, row.emptyMiles).bind(first + 5, row.pay).bindKept(first + 6, row.reference);
    statement.bindKept(first + 7, identity);
  }

  // Rows in by kRowsPerStep at a time (each run of a statement costs the
  // same however many rows it holds), the last few one by one. A double is
  // let go whether it doubles a row before or one of the same statement.
  template <class Row>
  void insertRows(Table& table, const std::vector<Row>& rows) {
    std::size_t at = 0;
    for (; rows.size() - at >= kRowsPerStep; at += kRowsPerStep) {
      Statement& insert = statementFor(db, table, kRowsPerStep);
      for (int k = 0; k < kRowsPerStep; ++k) bindRow(insert, k, table.columns, rows[at + static_cast<std::size_t>(k)]);
      stepCounted(db, insert, kRowsPerStep, counts);
    }
    for (; at < rows.size(); ++at) {
      Statement& insert = statementFor(db, table, 1);
      bindRow(insert, 0, table.columns, rows[at]);
      stepCounted(db, insert, 1, counts);
    }
  }
  // The k-th row of a statement bound; its identity is kept until the step.
  template <class Row>
  void bindRow(Statement& insert, int k, int columns, const Row& row) {
    requireDayText(row.date);
    std::string& identity = identities[static_cast<std::size_t>(k)];
    identity = identityOf(row);
    bindValues(insert, k * columns, row, identity);
  }
  std::array<std::string, kRowsPerStep> identities;

  void insertAll(const Batch& batch) {
    insertRows(fuel, batch.fuel);
    insertRows(loads, batch.loads);
  }

  // A failure of the thread's, raised in the caller.
  void raiseFailure() {
    if (failure) std::rethrow_exception(failure);
  }

  // The filled batch to the thread, once it has taken the one before.
  void hand() {
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return !handed || failure; });
    raiseFailure();
    handed = std::move(filling);
    filling = std::move(spare);
    filling.clear();
    held.unlock();
    changed.notify_all();
    if (!thread.joinable()) thread = std::thread([this] { run(); });
  }

  void run() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
      changed.wait(held, [&] { return (handed && !busy) || stopping; });
      if (stopping) return;
      busy = true;
      held.unlock();
      std::exception_ptr failed;
      try {
        insertAll(*handed);
      } catch (...) {
        failed = std::current_exception();
      }
      held.lock();
      busy = false;
      if (failed && !failure) failure = failed;
      spare = std::move(*handed);
      handed.reset();
      changed.notify_all();
    }
  }

  // Every row in, the thread idle: the connection is the caller's again.
  void sync() {
    {
      std::unique_lock<std::mutex> held(lock);
      changed.wait(held, [&] { return !handed; });
      raiseFailure();
    }
    Batch rest = std::move(filling);
    filling = Batch();
    insertAll(rest);
  }

  // The thread ended, whatever it was doing.
  void stop() {
    {
      std::lock_guard<std::mutex> held(lock);
      stopping = true;
    }
    changed.notify_all();
    if (thread.joinable()) thread.join();
  }
};

ActualsLog::Adding::Adding(ActualsLog& log) : log_(log), writer_(std::make_unique<Writer>(log.db_)) {
  execute(log_.db_, "BEGIN IMMEDIATE", "nothing was written");
  open_ = true;
}

ActualsLog::Adding::~Adding() { abandon(); }

void ActualsLog::Adding::add(const FuelPurchase& row) {
  if (!open_) throw ActualsError(kName + ": the write was ended; nothing more was written");
  writer_->filling.fuel.push_back(row);
  if (writer_->filling.size() >= Writer::kBatchRows) writer_->hand();
}

void ActualsLog::Adding::add(const LoadRun& row) {
  if (!open_) throw ActualsError(kName + ": the write was ended; nothing more was written");
  writer_->filling.loads.push_back(row);
  if (writer_->filling.size() >= Writer::kBatchRows) writer_->hand();
}

const AddedRows& ActualsLog::Adding::counts() {
  if (open_) {
    writer_->sync();
    settle(log_.db_, writer_->fuel, writer_->counts);
    settle(log_.db_, writer_->loads, writer_->counts);
    counts_ = writer_->counts;
  }
  return counts_;
}

void ActualsLog::Adding::commit() {
  if (!open_) throw ActualsError(kName + ": the write was ended; nothing was written");
  counts();
  writer_.reset();
  execute(log_.db_, "COMMIT", "nothing was written");
  open_ = false;
}

void ActualsLog::Adding::abandon() {
  if (!open_) return;
  open_ = false;
  writer_.reset();
  sqlite3_exec(log_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_exec(log_.db_, "PRAGMA ignore_check_constraints = OFF", nullptr, nullptr, nullptr);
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
