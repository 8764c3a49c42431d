// actuals.db against a real SQLite database in a temporary folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <csignal>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include "harness/as_unprivileged_user.h"
#include "harness/temp_folder.h"
#include "store/actuals_log.h"

namespace lodewise {
namespace {

using testing::TempFolder;
using ::testing::HasSubstr;

const DatePeriod kAllTime{"0000-01-01", "9999-12-31"};

FuelPurchase fuel(std::string truck, std::string date, double gallons, double amount, FuelProduct product,
                  std::string reference = "") {
  return FuelPurchase{std::move(truck), std::move(date), gallons, amount, "TX", product, std::move(reference)};
}

LoadRun load(std::string truck, std::string date, double loaded, double empty, double pay, std::string reference = "") {
  return LoadRun{std::move(truck), std::move(date), loaded, empty, pay, std::move(reference)};
}

// A query straight through SQLite, beside the program's own connection.
std::string queryText(const std::string& path, const std::string& sql, int column = 0) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  std::string text;
  if (sqlite3_step(statement) == SQLITE_ROW) text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return text;
}

void executeSql(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

long loadCount(const TempFolder& folder) {
  const ActualsLog log(folder.path(), ActualsLog::Use::read);
  long count = 0;
  log.eachLoad("", kAllTime, [&](const LoadRun&) { ++count; });
  return count;
}

TEST(ActualsLog, IsCreatedInWalModeWithItsVersionAndFullSyncs) {
  const TempFolder folder;
  { ActualsLog log(folder.path(), ActualsLog::Use::write); }
  const std::string path = folder.pathOf("actuals.db");
  EXPECT_EQ(queryText(path, "PRAGMA journal_mode"), "wal");
  EXPECT_EQ(queryText(path, "PRAGMA user_version"), std::to_string(ActualsLog::kSchemaVersion));
  EXPECT_EQ(queryText(path, "PRAGMA application_id"), std::to_string(ActualsLog::kApplicationId));
  // The period of one truck is found through its index, not by reading every row.
  EXPECT_THAT(queryText(path, "EXPLAIN QUERY PLAN SELECT count(*) FROM loads WHERE truck = 'A' AND day BETWEEN "
                              "'2026-01-01' AND '2026-02-01'",
                        3),
              HasSubstr("USING COVERING INDEX loads_by_truck_day"));
  // Opening it again changes nothing and keeps the version.
  { ActualsLog log(folder.path(), ActualsLog::Use::write); }
  EXPECT_EQ(queryText(path, "PRAGMA user_version"), std::to_string(ActualsLog::kSchemaVersion));
}

// A log written by the lodewise before this one (version 1) is brought up
// to date when it is opened to write: its rows kept, still found as doubles,
// and the schema's checks and indexes those of a new log.
TEST(ActualsLog, ALogOfTheVersionBeforeIsBroughtUpToDateWithItsRows) {
  const TempFolder folder;
  const std::string path = folder.pathOf("actuals.db");
  executeSql(path, R"(PRAGMA journal_mode = WAL;
      CREATE TABLE fuel(id INTEGER PRIMARY KEY, truck TEXT NOT NULL,
        day TEXT NOT NULL CHECK (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
        gallons REAL NOT NULL, amount REAL NOT NULL, state TEXT NOT NULL DEFAULT '',
        product TEXT NOT NULL CHECK (product IN ('diesel', 'reefer', 'def')),
        reference TEXT NOT NULL DEFAULT '', identity TEXT NOT NULL, UNIQUE (truck, identity));
      CREATE INDEX fuel_by_truck_day ON fuel(truck, day);
      CREATE TABLE loads(id INTEGER PRIMARY KEY, truck TEXT NOT NULL,
        day TEXT NOT NULL CHECK (day GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
        loaded_miles REAL NOT NULL, empty_miles REAL NOT NULL, pay REAL NOT NULL,
        reference TEXT NOT NULL DEFAULT '', identity TEXT NOT NULL, UNIQUE (truck, identity));
      CREATE INDEX loads_by_truck_day ON loads(truck, day);
      INSERT INTO fuel VALUES (7, 'T-1', '2026-03-02', 100, 400, 'TX', 'diesel', 'F-1', 'ref:F-1');
      INSERT INTO fuel VALUES (9, 'T-1', '2026-03-03', 10, 40, 'TX', 'def', '', 'row:2026-03-03|10|40|TX|def');
      INSERT INTO loads VALUES (3, 'T-1', '2026-03-01', 1000, 100, 2500, 'L-1', 'ref:L-1');
      PRAGMA application_id = 1819239543;
      PRAGMA user_version = 1;)");
  ASSERT_EQ(queryText(path, "PRAGMA application_id"), std::to_string(ActualsLog::kApplicationId));
  {
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    const ActualSums sums = log.sumsOf("T-1", kAllTime);
    EXPECT_EQ(sums.loads, 1);
    EXPECT_EQ(sums.loadedMiles, 1000);
    EXPECT_EQ(sums.fuelPurchases, 2);
    EXPECT_EQ(sums.dieselAmount, 400);
    EXPECT_EQ(sums.otherFuelAmount, 40);
    const AddedRows again = log.addFuel(std::vector<FuelPurchase>{
        fuel("T-1", "2026-03-09", 1, 1, FuelProduct::diesel, "F-1"), fuel("T-1", "2026-03-03", 10, 40, FuelProduct::def),
        fuel("T-1", "2026-03-04", 50, 200, FuelProduct::reefer, "F-2")});
    EXPECT_EQ(again.added, 1);
    EXPECT_EQ(again.doubles, 2);
    EXPECT_EQ(log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-05", 1, 1, 1, "L-1")}).doubles, 1);
  }
  EXPECT_EQ(queryText(path, "PRAGMA user_version"), std::to_string(ActualsLog::kSchemaVersion));
  EXPECT_EQ(queryText(path, "SELECT group_concat(id) FROM (SELECT id FROM fuel ORDER BY id)"), "7,9,10");
  // Table by table and index by index, what a new log is made with, and
  // what its first rows leave once its indexes are built again after them.
  const TempFolder fresh;
  {
    ActualsLog log(fresh.path(), ActualsLog::Use::write);
    log.addFuel(std::vector<FuelPurchase>{fuel("T-1", "2026-03-09", 1, 1, FuelProduct::diesel, "F-1")});
    log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-05", 1, 1, 1, "L-1")});
  }
  const char* schema = "SELECT group_concat(name || ': ' || sql, char(10)) FROM "
                       "(SELECT name, sql FROM sqlite_schema WHERE sql IS NOT NULL ORDER BY name)";
  EXPECT_EQ(queryText(path, schema), queryText(fresh.pathOf("actuals.db"), schema));
  EXPECT_EQ(queryText(path, "SELECT count(*) FROM sqlite_schema WHERE name IN ('fuel_identity', 'fuel_by_truck_day', "
                            "'loads_identity', 'loads_by_truck_day')"),
            "4");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, "INSERT INTO fuel(truck, day, gallons, amount, product, identity) "
                             "VALUES ('T-1', '2026-03-09', 1, 1, 'gasoline', 'x')", nullptr, nullptr, nullptr),
            SQLITE_CONSTRAINT);
  sqlite3_close(db);
}

TEST(ActualsLog, ReadingAFolderWithoutTheLogCreatesNothing) {
  const TempFolder folder;
  const ActualsLog log(folder.path(), ActualsLog::Use::read);
  EXPECT_EQ(log.sumsByTruck(kAllTime).size(), 0u);
  EXPECT_FALSE(folder.exists("actuals.db"));
}

TEST(ActualsLog, SkipsDoublesBySameTruckAndReferenceOrByTheSameRow) {
  const TempFolder folder;
  ActualsLog log(folder.path(), ActualsLog::Use::write);
  const std::vector<FuelPurchase> first{
      fuel("T-1", "2026-03-02", 100, 400, FuelProduct::diesel, "INV1"),
      fuel("T-1", "2026-03-03", 10, 30, FuelProduct::def),
      fuel("T-2", "2026-03-02", 100, 400, FuelProduct::diesel, "INV1"),  // another truck: not a double
  };
  const AddedRows added = log.addFuel(first);
  EXPECT_EQ(added.added, 3);
  EXPECT_EQ(added.doubles, 0);
  const std::vector<FuelPurchase> again{
      fuel("T-1", "2026-03-09", 50, 210, FuelProduct::diesel, "INV1"),  // same reference, other figures
      fuel("T-1", "2026-03-03", 10, 30, FuelProduct::def),              // the same row without a reference
      fuel("T-1", "2026-03-03", 10, 31, FuelProduct::def),              // differs in the amount: new
  };
  const AddedRows second = log.addFuel(again);
  EXPECT_EQ(second.added, 1);
  EXPECT_EQ(second.doubles, 2);
}

TEST(ActualsLog, SumsAPeriodWithBothEndsIncludedPerTruckAndByProduct) {
  const TempFolder folder;
  ActualsLog log(folder.path(), ActualsLog::Use::write);
  log.addLoads(std::vector<LoadRun>{
      load("T-1", "2026-02-28", 999, 999, 999),  // the day before
      load("T-1", "2026-03-01", 1500, 400, 2400),
      load("T-1", "2026-03-14", 1700, 600, 2800),
      load("T-1", "2026-03-15", 999, 999, 999),  // the day after
      load("T-2", "2026-03-05", 100, 10, 300),
  });
  log.addFuel(std::vector<FuelPurchase>{
      fuel("T-1", "2026-03-02", 500, 2000, FuelProduct::diesel),
      fuel("T-1", "2026-03-09", 300, 1300, FuelProduct::diesel),
      fuel("T-1", "2026-03-09", 20, 80, FuelProduct::reefer),
      fuel("T-1", "2026-03-10", 10, 40, FuelProduct::def),
      fuel("T-1", "2026-03-16", 77, 77, FuelProduct::diesel),
  });
  const DatePeriod period{"2026-03-01", "2026-03-14"};
  const ActualSums one = log.sumsOf("T-1", period);
  EXPECT_EQ(one.loads, 2);
  EXPECT_EQ(one.loadedMiles, 3200);
  EXPECT_EQ(one.emptyMiles, 1000);
  EXPECT_EQ(one.pay, 5200);
  EXPECT_EQ(one.fuelPurchases, 4);
  EXPECT_EQ(one.dieselGallons, 800);
  EXPECT_EQ(one.dieselAmount, 3300);
  EXPECT_EQ(one.otherFuelAmount, 120);

  const auto all = log.sumsByTruck(period);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all.at("T-1").pay, one.pay);
  EXPECT_EQ(all.at("T-1").dieselGallons, one.dieselGallons);
  EXPECT_EQ(all.at("T-2").loadedMiles, 100);
  EXPECT_EQ(all.at("T-2").fuelPurchases, 0);

  std::vector<std::string> days;
  log.eachLoad("T-1", period, [&](const LoadRun& row) { days.push_back(row.date); });
  EXPECT_EQ(days, (std::vector<std::string>{"2026-03-01", "2026-03-14"}));
}

TEST(ActualsLog, AWriteThatFailsStoresNoneOfItsRows) {
  const TempFolder folder;
  ActualsLog log(folder.path(), ActualsLog::Use::write);
  std::vector<LoadRun> rows;
  for (int i = 0; i < 100; ++i) rows.push_back(load("T-1", "2026-03-01", i, 1, 100, "L" + std::to_string(i)));
  rows[60].date = "03/01/2026";  // no ISO date: the log refuses it
  try {
    log.addLoads(rows);
    ADD_FAILURE() << "a row dated 03/01/2026 was stored";
  } catch (const ActualsError& error) {
    EXPECT_THAT(error.what(), HasSubstr("\"03/01/2026\" is not written YYYY-MM-DD; nothing was written"));
  }
  EXPECT_EQ(loadCount(folder), 0);
}

// A row the schema refuses fails the whole write wherever it comes: in the
// first rows, or far into a write large enough to be inserted while the
// rows after it are still coming; into a new log or one with rows.
TEST(ActualsLog, ARefusedRowAnywhereInALargeWriteStoresNothing) {
  struct Case {
    const char* what;
    int rows;
    int refused;
    bool logBefore;
  };
  const Case cases[] = {
      {"first row of many, new log", 5000, 0, false},
      {"deep in a large write, new log", 5000, 3700, false},
      {"last row of a large write, new log", 5000, 4999, false},
      {"deep in a large write, a log with rows", 5000, 2100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    if (c.logBefore) log.addLoads(std::vector<LoadRun>{load("T-1", "2026-02-01", 1, 1, 1, "before")});
    std::vector<LoadRun> rows;
    for (int i = 0; i < c.rows; ++i) rows.push_back(load("T-1", "2026-03-01", i, 1, 100, "L" + std::to_string(i)));
    rows[static_cast<std::size_t>(c.refused)].date = "03/01/2026";
    EXPECT_THROW(log.addLoads(rows), ActualsError);
    EXPECT_EQ(loadCount(folder), c.logBefore ? 1 : 0);
    // The same rows without the bad one all go in, doubles found as ever.
    rows[static_cast<std::size_t>(c.refused)].date = "2026-03-01";
    rows.push_back(rows.front());
    const AddedRows added = log.addLoads(rows);
    EXPECT_EQ(added.added, c.rows);
    EXPECT_EQ(added.doubles, 1);
    EXPECT_EQ(loadCount(folder), c.rows + (c.logBefore ? 1 : 0));
  }
}

// Rows go in by runs of many at a time: a double within one run is found
// as one between runs is, the first of each kept, into a new log and into
// one with rows alike.
TEST(ActualsLog, DoublesAreFoundWithinARunOfRowsAsBetweenRuns) {
  for (const bool logBefore : {false, true}) {
    SCOPED_TRACE(logBefore ? "a log with rows" : "a new log");
    const TempFolder folder;
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    if (logBefore) log.addLoads(std::vector<LoadRun>{load("T-1", "2026-02-01", 1, 1, 1, "before")});
    std::vector<LoadRun> rows;
    for (int i = 0; i < 100; ++i) rows.push_back(load("T-1", "2026-03-01", i, 1, 100, "L" + std::to_string(i)));
    rows[41].reference = "L40";  // the row before it, in the same run
    rows[70].reference = "L5";   // a row of an earlier run
    const AddedRows first = log.addLoads(rows);
    EXPECT_EQ(first.added, 98);
    EXPECT_EQ(first.doubles, 2);
    std::map<std::string, double> loadedByReference;
    log.eachLoad("T-1", kAllTime, [&](const LoadRun& row) { loadedByReference[row.reference] = row.loadedMiles; });
    EXPECT_EQ(loadedByReference["L40"], 40);
    EXPECT_EQ(loadedByReference["L5"], 5);
    // Again, with ten new ones at the end: every run now meets rows stored.
    for (int i = 100; i < 110; ++i) rows.push_back(load("T-1", "2026-03-02", i, 1, 100, "L" + std::to_string(i)));
    const AddedRows second = log.addLoads(rows);
    EXPECT_EQ(second.added, 10);
    EXPECT_EQ(second.doubles, 100);
    EXPECT_EQ(loadCount(folder), 108 + (logBefore ? 1 : 0));
  }
}

std::vector<std::string> namesIn(const TempFolder& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A log built apart is the folder's actuals.db only once put in place, and
// as one made the ordinary way; left unfinished, it leaves nothing behind.
// When another copy made actuals.db in the meantime, that one is kept with
// its rows and the built rows are added to it.
TEST(ActualsLog, ALogBuiltApartIsPutInPlaceWholeOrLeavesNothing) {
  enum class Meanwhile { nothing, anotherCopyMadeTheLog, leftUnfinished };
  struct Case {
    const char* what;
    Meanwhile meanwhile;
    long loadsAfter;
    AddedRows counts;
  };
  const Case cases[] = {
      {"put in place", Meanwhile::nothing, 3, {3, 1}},
      // The other copy's "L-1" of T-1 is the same load: a double.
      {"another copy made actuals.db first", Meanwhile::anotherCopyMadeTheLog, 4, {2, 2}},
      {"destroyed unfinished", Meanwhile::leftUnfinished, 0, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    AddedRows counts;
    {
      const std::unique_ptr<ActualsLog> built = ActualsLog::building(folder.path());
      ASSERT_TRUE(built->beingBuilt());
      ActualsLog::Adding adding(*built);
      for (int i = 0; i < 3; ++i)
        adding.add(load("T-1", "2026-03-0" + std::to_string(i + 1), 100, 10, 500, "L-" + std::to_string(i)));
      adding.add(load("T-1", "2026-03-02", 100, 10, 500, "L-1"));
      EXPECT_FALSE(folder.exists("actuals.db"));  // nothing to see until it is finished
      if (c.meanwhile == Meanwhile::anotherCopyMadeTheLog) {
        ActualsLog other(folder.path(), ActualsLog::Use::write);
        other.addLoads(std::vector<LoadRun>{load("T-2", "2026-03-01", 1, 1, 1, "theirs"),
                                            load("T-1", "2026-03-02", 100, 10, 500, "L-1")});
      }
      if (c.meanwhile != Meanwhile::leftUnfinished) {
        adding.commit();
        counts = built->putInPlace(adding.counts());
        EXPECT_FALSE(built->beingBuilt());
        // Usable as the folder's log from then on.
        EXPECT_EQ(built->sumsOf("T-1", kAllTime).loads, 3);
      }
    }
    EXPECT_EQ(counts.added, c.counts.added);
    EXPECT_EQ(counts.doubles, c.counts.doubles);
    if (c.meanwhile == Meanwhile::leftUnfinished) {
      EXPECT_EQ(namesIn(folder), std::vector<std::string>{});
      continue;
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"actuals.db"});
    EXPECT_EQ(loadCount(folder), c.loadsAfter);
    const std::string path = folder.pathOf("actuals.db");
    EXPECT_EQ(queryText(path, "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(queryText(path, "PRAGMA user_version"), std::to_string(ActualsLog::kSchemaVersion));
    EXPECT_EQ(queryText(path, "SELECT count(*) FROM sqlite_schema WHERE name IN ('loads_identity', 'loads_by_truck_day')"),
              "2");
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    EXPECT_EQ(log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-01", 100, 10, 500, "L-0")}).doubles, 1);
  }
}

// What an import killed while it built a new log leaves is cleared by the
// next import that builds one; a build still under way (its lock held by
// another process), or one that changed within the minute, is left alone.
TEST(ActualsLog, AFileLeftByAKilledBuildIsRemovedByTheNextButNoneInUse) {
  const TempFolder folder;
  const auto age = [&](const std::string& name, int seconds) {
    const std::string path = folder.pathOf(name);
    const auto then = std::filesystem::last_write_time(path) - std::chrono::seconds(seconds);
    std::filesystem::last_write_time(path, then);
  };
  folder.writeFile("actuals.db-new-left01", "rows of a killed import");
  age("actuals.db-new-left01", 120);
  folder.writeFile("actuals.db-new-fresh1", "a build that began just now");
  folder.writeFile("actuals.db-new-inuse1", "a build under way in another process");
  age("actuals.db-new-inuse1", 120);
  folder.writeFile("actuals.db-new-longer-name", "not a name a build takes");
  age("actuals.db-new-longer-name", 120);

  // Another process holds SQLite's exclusive lock on the file in use, as a
  // build does from its first statement to its end.
  int ready[2];
  int done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int descriptor = ::open(folder.pathOf("actuals.db-new-inuse1").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0x40000002;  // the shared range
    lock.l_len = 510;
    const char told = descriptor >= 0 && ::fcntl(descriptor, F_SETLK, &lock) == 0 ? 'y' : 'n';
    if (::write(ready[1], &told, 1) != 1) ::_exit(1);
    char end = 0;
    if (::read(done[0], &end, 1) < 0) ::_exit(1);
    ::_exit(0);
  }
  char told = 0;
  ASSERT_EQ(::read(ready[0], &told, 1), 1);
  ASSERT_EQ(told, 'y');

  {
    const std::unique_ptr<ActualsLog> built = ActualsLog::building(folder.path());
    ActualsLog::Adding adding(*built);
    adding.add(load("T-1", "2026-03-01", 100, 10, 500, "L-1"));
    adding.commit();
    built->putInPlace(adding.counts());
  }
  const char end = 'x';
  ASSERT_EQ(::write(done[1], &end, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(holder, &status, 0), holder);
  for (int descriptor : {ready[0], ready[1], done[0], done[1]}) ::close(descriptor);

  EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"actuals.db", "actuals.db-new-fresh1", "actuals.db-new-inuse1",
                                                       "actuals.db-new-longer-name"}));
  EXPECT_EQ(loadCount(folder), 1);
}

struct Refusal {
  const char* what;
  void (*make)(const TempFolder&);
  const char* words;
};

TEST(ActualsLog, RefusesADatabaseItCannotTrustNamingTheFile) {
  const Refusal refusals[] = {
      {"another program's database",
       [](const TempFolder& f) { executeSql(f.pathOf("actuals.db"), "CREATE TABLE orders(id INTEGER)"); },
       "not lodewise's log"},
      {"a newer lodewise's",
       [](const TempFolder& f) {
         executeSql(f.pathOf("actuals.db"),
                    "PRAGMA application_id = " + std::to_string(ActualsLog::kApplicationId) + "; PRAGMA user_version = 7");
       },
       "made by a newer lodewise (its version 7"},
      {"no database at all", [](const TempFolder& f) { f.writeFile("actuals.db", std::string(4096, 'x')); },
       "not a database of lodewise's"},
      {"a symbolic link",
       [](const TempFolder& f) {
         { ActualsLog log(f.path(), ActualsLog::Use::write); }
         ASSERT_EQ(::rename(f.pathOf("actuals.db").c_str(), f.pathOf("real.db").c_str()), 0);
         ASSERT_EQ(::symlink("real.db", f.pathOf("actuals.db").c_str()), 0);
       },
       "actuals.db is a symbolic link"},
      {"a linked -wal file",
       [](const TempFolder& f) {
         f.writeFile("elsewhere", "");
         ASSERT_EQ(::symlink("elsewhere", f.pathOf("actuals.db-wal").c_str()), 0);
       },
       "actuals.db-wal is a symbolic link"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.what);
    const TempFolder folder;
    refusal.make(folder);
    const std::string before = folder.exists("actuals.db") ? folder.readFile("actuals.db") : "";
    for (const ActualsLog::Use use : {ActualsLog::Use::read, ActualsLog::Use::write}) {
      try {
        ActualsLog log(folder.path(), use);
        ADD_FAILURE() << "opened";
      } catch (const ActualsError& error) {
        EXPECT_THAT(error.what(), HasSubstr(refusal.words));
        EXPECT_THAT(error.what(), HasSubstr("actuals.db"));
      }
    }
    if (!before.empty()) {
      EXPECT_EQ(folder.readFile("actuals.db"), before);
    }
  }
}

TEST(ActualsLog, RefusesAnotherUsersDatabaseInAFolderOthersMayWrite) {
  if (!testing::runningAsRoot()) GTEST_SKIP() << "making a file of another user's needs root";
  const TempFolder folder;
  { ActualsLog log(folder.path(), ActualsLog::Use::write); }
  ASSERT_EQ(::chown(folder.pathOf("actuals.db").c_str(), 65534, 65534), 0);
  // In the owner's own folder that only its owner may write, it is the owner's to keep there.
  ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
  EXPECT_NO_THROW(ActualsLog(folder.path(), ActualsLog::Use::read));
  ASSERT_EQ(::chmod(folder.path().c_str(), 01777), 0);
  try {
    ActualsLog log(folder.path(), ActualsLog::Use::read);
    ADD_FAILURE() << "opened";
  } catch (const ActualsError& error) {
    EXPECT_THAT(error.what(), HasSubstr("actuals.db belongs to another user"));
  }
  ASSERT_EQ(::chmod(folder.path().c_str(), 0700), 0);
}

TEST(ActualsLog, AReadOnlyDatabaseIsReadButNotWritten) {
  const TempFolder folder;
  {
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-01", 10, 1, 50)});
  }
  ASSERT_EQ(::chmod(folder.pathOf("actuals.db").c_str(), 0444), 0);
  testing::asUnprivilegedUser({&folder}, [&] {
    try {
      ActualsLog log(folder.path(), ActualsLog::Use::write);
      ADD_FAILURE() << "opened for writing";
    } catch (const ActualsError& error) {
      EXPECT_THAT(error.what(), HasSubstr("actuals.db: it may not be written"));
    }
    EXPECT_EQ(loadCount(folder), 1);
  });
}

// A disk that fills during an import: the import fails naming actuals.db,
// and the log keeps what it had. The disk is a small tmpfs in a mount
// namespace of a child's own, which only root may make.
TEST(ActualsLog, AFullDiskFailsTheWholeImportAndKeepsTheLogAsItWas) {
  if (!testing::runningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  const TempFolder folder;
  const std::string disk = folder.pathOf("disk");
  ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
  int pipeEnds[2];
  ASSERT_EQ(::pipe(pipeEnds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipeEnds[0]);
    std::string report;
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=256k") != 0) {
      report = "no mount";
    } else {
      try {
        ActualsLog log(disk, ActualsLog::Use::write);
        log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-01", 1, 1, 1, "kept")});
        std::vector<LoadRun> rows;
        for (int i = 0; i < 20000; ++i)
          rows.push_back(load("T-1", "2026-03-02", i, 1, 1, std::string(40, 'r') + std::to_string(i)));
        log.addLoads(rows);
        report = "the import went in";
      } catch (const ActualsError& error) {
        report = error.what();
      }
      try {
        const ActualsLog log(disk, ActualsLog::Use::read);
        long count = 0;
        log.eachLoad("", kAllTime, [&](const LoadRun&) { ++count; });
        report += "|" + std::to_string(count);
      } catch (const ActualsError& error) {
        report += std::string("|") + error.what();
      }
    }
    if (::write(pipeEnds[1], report.data(), report.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(pipeEnds[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<std::size_t>(n));
  ::close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  if (report == "no mount") GTEST_SKIP() << "this system does not let root mount a tmpfs here";
  EXPECT_THAT(report, HasSubstr("actuals.db: the disk is full; nothing was written|1")) << report;
}

// Rows added as they are read, in one transaction: kept by the commit, and
// without it none of them, whether the log was new or had rows.
TEST(ActualsLog, RowsAddedAsTheyComeAreKeptOnlyByTheCommit) {
  struct Case {
    const char* what;
    bool logBefore;  // a log with one load already there
    bool commit;
    long loadsAfter;
  };
  const Case cases[] = {
      {"committed into a new log", false, true, 3},
      {"left without a commit, a new log", false, false, 0},
      {"committed into a log that was there", true, true, 4},
      {"left without a commit, a log that was there", true, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TempFolder folder;
    if (c.logBefore) {
      ActualsLog log(folder.path(), ActualsLog::Use::write);
      log.addLoads(std::vector<LoadRun>{load("T-1", "2026-02-01", 1, 1, 1, "before")});
    }
    {
      ActualsLog log(folder.path(), ActualsLog::Use::write);
      ActualsLog::Adding adding(log);
      adding.add(load("T-1", "2026-03-01", 100, 10, 500, "L-1"));
      adding.add(load("T-1", "2026-03-02", 200, 20, 900, "L-2"));
      adding.add(load("T-1", "2026-03-02", 200, 20, 900, "L-2"));  // the same load twice in the file
      adding.add(fuel("T-1", "2026-03-02", 100, 400, FuelProduct::diesel, "F-1"));
      adding.add(load("T-1", "2026-03-03", 5, 5, 50));
      EXPECT_EQ(adding.counts().added, 4);
      EXPECT_EQ(adding.counts().doubles, 1);
      if (c.commit) {
        adding.commit();
      } else {
        adding.abandon();
      }
      EXPECT_THROW(adding.add(load("T-1", "2026-03-04", 5, 5, 50)), ActualsError);
      EXPECT_EQ(loadCount(folder), c.loadsAfter);  // as another copy reads it
    }
    EXPECT_EQ(loadCount(folder), c.loadsAfter);
    // Still a log to write to.
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    EXPECT_EQ(log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-09", 1, 1, 1, "after")}).added, 1);
  }
}

// Copies writing at the same time wait for each other: every row of each lands.
TEST(ActualsLog, TwoCopiesWritingAtOnceLoseNothing) {
  const TempFolder folder;
  { ActualsLog log(folder.path(), ActualsLog::Use::write); }
  constexpr int kBatches = 30;
  constexpr int kRows = 50;
  std::vector<pid_t> children;
  for (int copy = 0; copy < 2; ++copy) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      try {
        ActualsLog log(folder.path(), ActualsLog::Use::write);
        for (int batch = 0; batch < kBatches; ++batch) {
          std::vector<LoadRun> rows;
          for (int i = 0; i < kRows; ++i)
            rows.push_back(load("T-" + std::to_string(copy), "2026-03-01", 1, 1, 1,
                                std::to_string(batch) + "/" + std::to_string(i)));
          log.addLoads(rows);
        }
      } catch (...) {
        ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(loadCount(folder), 2 * kBatches * kRows);
}

// A large import killed at moments spread over its run leaves the log with
// none of its rows or all of them, and usable. The moments are fractions of
// the time an import takes here, so that the sweep covers it on a slow
// machine (or a sanitizer build) as on a fast one.
TEST(ActualsLog, AnImportKilledAtAnyMomentStoresAllOrNothing) {
  constexpr int kRows = 40000;
  // Runs the import in a child and kills it after `delay` (never: lets it end).
  auto importIn = [](const TempFolder& folder, std::optional<std::chrono::microseconds> delay) {
    const pid_t child = ::fork();
    if (child == 0) {
      ActualsLog log(folder.path(), ActualsLog::Use::write);
      std::vector<LoadRun> rows;
      for (int i = 0; i < kRows; ++i) rows.push_back(load("T-1", "2026-03-01", i, 1, 100, "L" + std::to_string(i)));
      log.addLoads(rows);
      ::_exit(0);
    }
    if (delay) {
      std::this_thread::sleep_for(*delay);
      ::kill(child, SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  };
  const auto started = std::chrono::steady_clock::now();
  {
    const TempFolder whole;
    ASSERT_EQ(importIn(whole, std::nullopt), 0);
    ASSERT_EQ(loadCount(whole), kRows);
  }
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  bool sawNone = false;
  bool sawAll = false;
  for (int step = 0; step <= 14; ++step) {
    const auto delay = took * step / 10;
    SCOPED_TRACE("killed after " + std::to_string(delay.count()) + " us of " + std::to_string(took.count()));
    const TempFolder folder;
    importIn(folder, delay);
    if (!folder.exists("actuals.db")) {
      sawNone = true;
      continue;
    }
    long count = -1;
    try {
      count = loadCount(folder);
    } catch (const ActualsError& error) {
      // Killed while creating the database itself, before its schema was in.
      EXPECT_THAT(error.what(), HasSubstr("actuals.db")) << error.what();
      continue;
    }
    EXPECT_TRUE(count == 0 || count == kRows) << count;
    // An import into the empty table drops its indexes until its end: they
    // are back either way (once the schema itself is in).
    if (queryText(folder.pathOf("actuals.db"), "PRAGMA user_version") != "0") {
      EXPECT_EQ(queryText(folder.pathOf("actuals.db"),
                          "SELECT count(*) FROM sqlite_schema WHERE name IN ('loads_identity', 'loads_by_truck_day')"),
                "2");
    }
    sawNone = sawNone || count == 0;
    sawAll = sawAll || count == kRows;
    // Still writable after the kill.
    ActualsLog log(folder.path(), ActualsLog::Use::write);
    EXPECT_EQ(log.addLoads(std::vector<LoadRun>{load("T-1", "2026-03-02", 1, 1, 1)}).added, 1);
  }
  EXPECT_TRUE(sawNone);
  EXPECT_TRUE(sawAll);
}

}  // namespace
}  // namespace lodewise
