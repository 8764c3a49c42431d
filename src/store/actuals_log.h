#pragma once
// The log of what the trucks really ran: loads and fuel purchases, kept in
// actuals.db in the data folder, an SQLite database. Everything that writes
// it is one transaction, so an import is stored whole or not at all whatever
// ends the program; several copies of lodewise may use it at once (SQLite's
// own locks, with a wait when another copy is writing).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace lodewise {

inline constexpr std::string_view kActualsFileName = "actuals.db";

// Anything wrong with actuals.db; the message names it and says why.
class ActualsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Tractor diesel counts for miles per gallon; reefer fuel and DEF are a
// cost of the truck but burn no road miles.
enum class FuelProduct { diesel, reefer, def };
std::string_view productName(FuelProduct product);
std::optional<FuelProduct> productNamed(std::string_view name);

// Dates are ISO text (YYYY-MM-DD), so that text order is date order.
struct FuelPurchase {
  std::string truck;  // the truck number as the user reads it, trailing blanks dropped
  std::string date;
  double gallons = 0;
  double amount = 0;
  std::string state;
  FuelProduct product = FuelProduct::diesel;
  std::string reference;  // empty: none
};

struct LoadRun {
  std::string truck;
  std::string date;
  double loadedMiles = 0;
  double emptyMiles = 0;
  double pay = 0;  // line haul with its fuel surcharge and accessorials
  std::string reference;
};

// Both ends included.
struct DatePeriod {
  std::string from;
  std::string to;
};

// What a truck ran in a period, summed.
struct ActualSums {
  long loads = 0;
  double loadedMiles = 0;
  double emptyMiles = 0;
  double pay = 0;
  long fuelPurchases = 0;
  double dieselGallons = 0;
  double dieselAmount = 0;
  double otherFuelAmount = 0;  // reefer fuel and DEF
};

struct AddedRows {
  long added = 0;
  long doubles = 0;  // already in the log: the same truck and reference, or the same row
};

class ActualsLog {
 public:
  enum class Use {
    read,   // a missing database reads as empty and is not created
    write,  // created when missing, its schema brought up to date
  };

  // Opens actuals.db in the folder. Raises ActualsError for a database that
  // is not lodewise's, comes from a newer lodewise, is damaged, may not be
  // written (for Use::write), or is a link or another user's file in a
  // folder others may write.
  ActualsLog(const std::string& folder, Use use);
  // A log of the same schema in a private temporary file of SQLite's,
  // deleted when it is closed: a trial against no actuals.db, which may be
  // larger than memory.
  static std::unique_ptr<ActualsLog> scratch();
  // A new actuals.db for the folder, built in a file of its own there that
  // no other copy opens: its rows go straight into the database file (no
  // WAL), and a write that fails or is killed leaves no actuals.db behind.
  // putInPlace() makes it the folder's actuals.db; destroyed before, it is
  // deleted.
  static std::unique_ptr<ActualsLog> building(const std::string& folder);
  // True for a log from building() not yet put in place.
  bool beingBuilt() const { return !buildingPath_.empty(); }
  // Puts a log from building() in place as the folder's actuals.db, its
  // writes committed, and gives back the counts of what it holds. When
  // another copy made an actuals.db in the meantime, that one is kept and
  // the rows are added to it as to any log (rows it already has are
  // doubles, counted with those of `counts`); the built file is deleted.
  // Either way the log is then the folder's actuals.db.
  AddedRows putInPlace(const AddedRows& counts);
  ~ActualsLog();
  ActualsLog(const ActualsLog&) = delete;
  ActualsLog& operator=(const ActualsLog&) = delete;

  // All the rows or none, in one transaction. Rows already in the log are
  // skipped and counted as doubles. A trial (a dry run) counts the same
  // and then rolls the transaction back.
  enum class Write { keep, trial };
  AddedRows addFuel(std::span<const FuelPurchase> rows, Write write = Write::keep);
  AddedRows addLoads(std::span<const LoadRun> rows, Write write = Write::keep);

  // One write transaction that rows are added to as they are read, so that
  // an import of any size holds no more than a row: all of them are kept by
  // commit(), none when it is destroyed without. A row already in the log,
  // or added before in the same transaction, is a double and is not added.
  class Adding {
   public:
    explicit Adding(ActualsLog& log);
    ~Adding();
    Adding(const Adding&) = delete;
    Adding& operator=(const Adding&) = delete;
    void add(const FuelPurchase& row);
    void add(const LoadRun& row);
    // The rows added and the doubles so far (which may take a moment: a
    // load into an empty table finds its doubles here).
    const AddedRows& counts();
    void commit();
    // Ends the transaction at once with nothing written; nothing more may
    // be added.
    void abandon();

   private:
    struct Writer;
    ActualsLog& log_;
    std::unique_ptr<Writer> writer_;
    AddedRows counts_;
    bool open_ = false;
  };

  // The rows of the period in date order, of one truck or (empty) of all.
  void eachFuel(const std::string& truck, const DatePeriod& period,
                const std::function<void(const FuelPurchase&)>& row) const;
  void eachLoad(const std::string& truck, const DatePeriod& period,
                const std::function<void(const LoadRun&)>& row) const;

  // The period's sums of every truck that has rows in it.
  std::map<std::string, ActualSums> sumsByTruck(const DatePeriod& period) const;
  // The same for one truck: a range scan of its rows.
  ActualSums sumsOf(const std::string& truck, const DatePeriod& period) const;

  // The schema version this program writes.
  static constexpr int kSchemaVersion = 3;
  // What PRAGMA application_id holds in a database of lodewise's ("lodw").
  static constexpr int kApplicationId = 0x6c6f6477;

 private:
  ActualsLog() = default;
  void prepareSchema(Use use);
  void bringSchemaUpToDate();
  void open(Use use);
  AddedRows addRowsOf(const std::string& builtPath);
  std::string folder_;
  std::string path_;
  std::string buildingPath_;  // the file being built, until it is put in place
  sqlite3* db_ = nullptr;
  bool hasSchema_ = false;

};

// Refuses (ActualsError) actuals.db, actuals.db-wal or actuals.db-shm when
// one is a symbolic link or no regular file, or when it belongs to another
// user and the folder may be written by others than its owner: such a file
// may have been planted by someone who could not write the data itself.
void refuseUntrustedActualsFiles(const std::string& folder);

}  // namespace lodewise
