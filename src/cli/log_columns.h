#pragma once
// The columns of a fuel card's or load board's CSV, found by their usual
// names with case, blanks and punctuation ignored ("Trans. Date" is
// "transaction date"), or named with --map FIELD=COLUMN.

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lodewise::command {

enum class LogField {
  date,
  truck,
  gallons,
  amount,
  state,
  product,
  loadedMiles,
  emptyMiles,
  pay,
  fuelSurcharge,
  accessorials,
  reference,
};

struct LogFieldNames {
  LogField field;
  std::string_view mapName;  // as --map writes it: loaded_miles
  std::vector<std::string_view> usualNames;  // most telling first
};

// The fields of each kind of file; `needed` must be found.
struct LogFileKind {
  std::string_view what;  // "fuel purchases"
  std::vector<LogField> needed;
  std::vector<LogField> optional;
};
const LogFileKind& fuelFileKind();
const LogFileKind& loadFileKind();

// "Transaction Date" and "transaction_date" are both "transactiondate".
std::string columnKey(std::string_view header);

struct ColumnFinding {
  std::map<LogField, std::size_t> at;  // the column of each field found
  std::vector<std::string> problems;
};

// The header's columns for the kind's fields. --map entries name a field
// (its map name) and a column (its header, compared by columnKey); an
// unknown field or a column not in the header is a problem, and so is a
// needed field that is not found.
ColumnFinding findLogColumns(const std::vector<std::string>& header, const LogFileKind& kind,
                             std::span<const std::string> maps);

std::string_view mapNameOf(LogField field);

}  // namespace lodewise::command
