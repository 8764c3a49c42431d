/*
 * Matches the header cells of a log file to the fields its kind needs or may have. One static
 * table gives each field its --map name and its usual header names. findLogColumns settles the
 * user's maps first, then fills the fields still open by usual name, and last reports the needed
 * ones left without a column. Names are compared through columnKey, so case, blanks and
 * punctuation make no difference. Bad maps and missing columns are gathered as problems, not
 * thrown, so a caller has to look at those before using the positions.
 */
#include "cli/log_columns.h"

#include <algorithm>
#include <cctype>

namespace lodewise::command {

namespace {

// The order of the usual names is their rank: the first that finds a free column wins. "amount"
// can stand under both amount and pay because neither kind below has both fields.
const std::vector<LogFieldNames>& fieldNames() {
  static const std::vector<LogFieldNames> names{
      {LogField::date, "date",
       {"date", "transaction date", "trans date", "transdate", "load date", "pickup date", "delivery date"}},
      {LogField::truck, "truck", {"truck", "truck number", "unit", "unit number", "tractor", "vehicle"}},
      {LogField::gallons, "gallons", {"gallons", "quantity", "qty", "volume"}},
      {LogField::amount, "amount", {"amount", "total", "total amount", "cost"}},
      {LogField::state, "state", {"state", "jurisdiction", "location state", "location state/province"}},
      {LogField::product, "product", {"product", "product code", "fuel type"}},
      {LogField::loadedMiles, "loaded_miles", {"loaded miles", "loaded"}},
      {LogField::emptyMiles, "empty_miles", {"empty miles", "deadhead", "deadhead miles"}},
      {LogField::pay, "pay", {"pay", "revenue", "line haul", "amount"}},
      {LogField::fuelSurcharge, "fuel_surcharge", {"fuel surcharge", "fsc", "surcharge"}},
      {LogField::accessorials, "accessorials", {"accessorials", "accessorial", "accessorial pay"}},
      {LogField::reference, "reference",
       {"invoice", "invoice number", "reference", "ref", "load number", "load", "pro", "transaction id"}},
  };
  return names;
}

// A field without a row gets the first one, date, so a new LogField needs its own row in the table
// or it would pass for a date.
const LogFieldNames& namesOf(LogField field) {
  for (const LogFieldNames& names : fieldNames())
    if (names.field == field) return names;
  return fieldNames().front();
}

}  // namespace

const LogFileKind& fuelFileKind() {
  static const LogFileKind kind{"fuel purchases",
                                {LogField::date, LogField::truck, LogField::gallons, LogField::amount},
                                {LogField::state, LogField::product, LogField::reference}};
  return kind;
}

const LogFileKind& loadFileKind() {
  static const LogFileKind kind{
      "loads",
      {LogField::date, LogField::truck, LogField::loadedMiles, LogField::emptyMiles, LogField::pay},
      {LogField::fuelSurcharge, LogField::accessorials, LogField::reference}};
  return kind;
}

std::string_view mapNameOf(LogField field) { return namesOf(field).mapName; }

// "Trans. Date" becomes "transdate" and "Location State/Province" becomes "locationstateprovince";
// a header with no letter or digit gives an empty key. The casts are needed because the character
// functions are undefined for negative char values.
std::string columnKey(std::string_view header) {
  std::string key;
  for (const char c : header)
    if (std::isalnum(static_cast<unsigned char>(c))) key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

ColumnFinding findLogColumns(const std::vector<std::string>& header, const LogFileKind& kind,
                             std::span<const std::string> maps) {
  ColumnFinding finding;
  std::vector<std::string> keys;
  for (const std::string& name : header) keys.push_back(columnKey(name));
  // Of two columns with the same key the first is found. An empty key finds nothing; otherwise
  // "--map date=" would land on a blank header cell.
  auto columnOf = [&](std::string_view name) -> std::optional<std::size_t> {
    const std::string key = columnKey(name);
    const auto found = std::find(keys.begin(), keys.end(), key);
    if (key.empty() || found == keys.end()) return std::nullopt;
    return static_cast<std::size_t>(found - keys.begin());
  };
  // Needed fields come first, so they get their pick of the columns before the optional ones.
  std::vector<LogField> fields = kind.needed;
  fields.insert(fields.end(), kind.optional.begin(), kind.optional.end());

  for (const std::string& map : maps) {
    // The first equals sign splits, so a column name may hold further ones. Without any, name is
    // the whole text and the test below turns the map down before equals + 1 is used.
    const auto equals = map.find('=');
    const std::string name = map.substr(0, equals);
    const auto field = std::find_if(fields.begin(), fields.end(), [&](LogField f) { return mapNameOf(f) == name; });
    if (equals == std::string::npos || field == fields.end()) {
      std::string known;
      for (const LogField f : fields) known += (known.empty() ? "" : ", ") + std::string(mapNameOf(f));
      finding.problems.push_back("--map " + map + ": a file of " + std::string(kind.what) + " has no field '" + name +
                                 "' (its fields: " + known + ")");
      continue;
    }
    const std::string column = map.substr(equals + 1);
    if (const auto at = columnOf(column)) {
      // A later map of the same field replaces an earlier one. A map whose column is not found
      // leaves its field open, so a usual name may still fill it, but the problem stays.
      finding.at[*field] = *at;
    } else {
      finding.problems.push_back("--map " + map + ": no column '" + column + "' in the header");
    }
  }
  // The usual names, most telling first, for the fields not mapped; a
  // column already taken is not taken twice.
  for (const LogField field : fields) {
    if (finding.at.contains(field)) continue;
    // With the header "Amount, Total" and --map product=Amount, the field amount finds its first
    // name taken and goes on to "total", column 1.
    for (const std::string_view usual : namesOf(field).usualNames) {
      const auto at = columnOf(usual);
      const bool taken = at && std::any_of(finding.at.begin(), finding.at.end(),
                                            [&](const auto& entry) { return entry.second == *at; });
      if (at && !taken) {
        finding.at[field] = *at;
        break;
      }
    }
  }
  // Checked only now, when maps and usual names have both had their turn. An optional field
  // without a column is no problem; it just has no entry in the finding.
  for (const LogField field : kind.needed) {
    if (finding.at.contains(field)) continue;
    std::string usual;
    for (const std::string_view name : namesOf(field).usualNames) usual += (usual.empty() ? "" : ", ") + std::string(name);
    finding.problems.push_back("no column for " + std::string(mapNameOf(field)) + " (looked for " + usual +
                               "); name it with --map " + std::string(mapNameOf(field)) + "=COLUMN");
  }
  return finding;
}

}  // namespace lodewise::command
