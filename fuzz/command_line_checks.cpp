// What must hold for any input to the command line's readers of outside
// text: the CSV reader of import and the parser of the arguments.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/csv.h"
#include "fuzz/fuzz_checks.h"

namespace lodewise::fuzz {

namespace {

[[noreturn]] void fail(const std::string& what) { throw CheckFailure(what); }

using command::CsvReader;
using command::CsvRecord;
using command::CsvRecordTooLong;
using command::CsvSyntaxError;

// The records of a text as far as they could be read, and how the reading
// ended: at the end of the text, or with the reason and line of an error.
struct Read {
  std::vector<CsvRecord> records;
  std::optional<std::string> error;  // "LINE: reason"
  bool tooLong = false;
  std::size_t given = 0;  // bytes of the text handed to the reader
};

Read readInPieces(std::string_view text, std::size_t pieceSize, std::size_t limit) {
  Read read;
  CsvReader reader(
      [&] {
        const std::string piece(text.substr(std::min(read.given, text.size()), pieceSize));
        read.given += piece.size();
        return piece;
      },
      limit);
  try {
    while (std::optional<CsvRecord> record = reader.next()) read.records.push_back(std::move(*record));
  } catch (const CsvRecordTooLong& error) {
    read.tooLong = true;
    read.error = std::to_string(error.line()) + ": " + error.what();
  } catch (const CsvSyntaxError& error) {
    read.error = std::to_string(error.line()) + ": " + error.what();
  }
  return read;
}

std::string describe(const std::vector<CsvRecord>& records) {
  std::string text;
  for (const CsvRecord& record : records) {
    text += std::to_string(record.line) + ":";
    for (const std::string& field : record.fields) text += " [" + escaped(field) + "]";
    text += "\n";
  }
  return text;
}

bool sameRecords(const std::vector<CsvRecord>& a, const std::vector<CsvRecord>& b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  for (std::size_t i = 0; i < count; ++i)
    if (a[i].line != b[i].line || a[i].fields != b[i].fields) return false;
  return true;
}

}  // namespace

void checkCsvReader(std::string_view input) {
  if (input.size() < 2) return;
  const std::size_t pieceSize = 1 + static_cast<std::uint8_t>(input[0]) % 64;
  const std::size_t limit = 4 * (1 + static_cast<std::size_t>(static_cast<std::uint8_t>(input[1])));
  const std::string_view text = input.substr(2);

  const Read whole = readInPieces(text, text.size() + 1, static_cast<std::size_t>(-1));
  if (whole.tooLong) fail("a reader without a limit raised that a record is too long");
  int lastLine = 0;
  for (const CsvRecord& record : whole.records) {
    if (record.line <= lastLine) fail("record lines do not go up:\n" + describe(whole.records));
    if (record.fields.empty() || (record.fields.size() == 1 && record.fields[0].empty()))
      fail("an empty record was given:\n" + describe(whole.records));
    lastLine = record.line;
  }

  // In pieces, with the limit: the same records as far as it reads, and
  // either the same end or a record too long, raised before it read on.
  const Read pieces = readInPieces(text, pieceSize, limit);
  if (!pieces.tooLong) {
    if (!sameRecords(pieces.records, whole.records, whole.records.size()) ||
        pieces.records.size() != whole.records.size() || pieces.error != whole.error)
      fail("pieces of " + std::to_string(pieceSize) + " read otherwise than the whole text:\n" +
           describe(pieces.records) + "against\n" + describe(whole.records));
  } else {
    if (!sameRecords(pieces.records, whole.records, pieces.records.size()))
      fail("the records before a record too long differ from the whole text's");
    // Each record read took at most the limit; the one refused the limit and
    // one byte; the reader looks two bytes and a piece ahead, after a mark.
    const std::size_t most = 3 + (pieces.records.size() + 1) * limit + 1 + 2 + 2 * pieceSize;
    if (pieces.given > most)
      fail("the reader took " + std::to_string(pieces.given) + " bytes before it refused a record of more than " +
           std::to_string(limit));
  }

  // Written back as CSV, the records read back the same. (A mark first: a
  // first field that starts like one keeps its bytes.)
  if (!whole.error) {
    std::string written = "\xEF\xBB\xBF";
    for (const CsvRecord& record : whole.records) written += command::csvRecord(record.fields);
    const std::vector<CsvRecord> again = command::readCsv(written);
    bool same = again.size() == whole.records.size();
    for (std::size_t i = 0; same && i < again.size(); ++i) same = again[i].fields == whole.records[i].fields;
    if (!same) fail("written and read again, the records differ:\n" + describe(again) + "against\n" + describe(whole.records));
  }
}

namespace {

using command::CommandEntry;
using command::Invocation;
using command::OptionEntry;

// The arguments that say the same as the invocation in the plainest way:
// every option by its long name with its argument attached, then "--" and
// the operands.
std::vector<std::string> canonicalArguments(const Invocation& invocation) {
  std::vector<std::string> arguments{"--dir=" + invocation.folder};
  if (invocation.help) arguments.emplace_back("--help");
  if (invocation.version) arguments.emplace_back("--version");
  if (invocation.listInterface) arguments.emplace_back("--list-interface");
  if (invocation.command == nullptr) return arguments;
  arguments.emplace_back(invocation.command->name);
  for (const OptionEntry& option : invocation.command->options) {
    if (!invocation.has(option.longName)) continue;
    if (option.argument.empty()) {
      arguments.emplace_back(option.longName);
      continue;
    }
    for (const std::string& value : invocation.values(option.longName))
      arguments.push_back(std::string(option.longName) + "=" + value);
  }
  arguments.emplace_back("--");
  arguments.insert(arguments.end(), invocation.operands.begin(), invocation.operands.end());
  return arguments;
}

std::string joined(const std::vector<std::string>& arguments) {
  std::string text;
  for (const std::string& argument : arguments) text += " [" + escaped(argument) + "]";
  return text;
}

void checkInvocation(const Invocation& invocation, const std::vector<std::string>& arguments) {
  const auto where = [&] { return "arguments" + joined(arguments); };
  if (invocation.folder.empty()) fail(where() + ": an empty folder was taken");
  const CommandEntry* command = invocation.command;
  if (command == nullptr) {
    if (!invocation.operands.empty()) fail(where() + ": operands without a command");
    return;
  }
  const auto table = command::commands();
  if (std::none_of(table.begin(), table.end(), [&](const CommandEntry& c) { return &c == command; }))
    fail(where() + ": a command not of the table");
  for (const OptionEntry& option : command->options) {
    if (!invocation.has(option.longName) || option.values.empty()) continue;
    for (const std::string& value : invocation.values(option.longName))
      if (std::find(option.values.begin(), option.values.end(), value) == option.values.end())
        fail(where() + ": " + std::string(option.longName) + " took '" + escaped(value) + "'");
  }
  if (invocation.help || invocation.version || invocation.listInterface) return;
  const auto count = static_cast<int>(invocation.operands.size());
  if (count < command->minOperands || (command->maxOperands >= 0 && count > command->maxOperands))
    fail(where() + ": " + std::to_string(count) + " operands taken by " + std::string(command->name));
  for (const OptionEntry& option : command->options)
    if (!option.needs.empty() && invocation.has(option.longName) && !invocation.has(option.needs))
      fail(where() + ": " + std::string(option.longName) + " taken without " + std::string(option.needs));
}

}  // namespace

void checkCommandLine(std::string_view input) {
  // The arguments, apart by NUL bytes (as they are in a process's memory).
  std::vector<std::string> arguments;
  for (std::size_t at = 0; at <= input.size();) {
    const std::size_t end = std::min(input.find('\0', at), input.size());
    arguments.emplace_back(input.substr(at, end - at));
    at = end + 1;
  }
  if (input.empty()) arguments.clear();

  Invocation invocation;
  try {
    invocation = command::parseCommandLine(arguments);
  } catch (const command::UsageError& misuse) {
    if (std::string_view(misuse.what()).empty()) fail("arguments" + joined(arguments) + ": a misuse without a reason");
    return;
  }
  checkInvocation(invocation, arguments);

  // Said again in the plainest way, the arguments mean the same.
  const std::vector<std::string> again = canonicalArguments(invocation);
  Invocation reread;
  try {
    reread = command::parseCommandLine(again);
  } catch (const command::UsageError& misuse) {
    fail("arguments" + joined(arguments) + " said again as" + joined(again) + ": refused (" + misuse.what() + ")");
  }
  bool same = reread.folder == invocation.folder && reread.help == invocation.help &&
              reread.version == invocation.version && reread.listInterface == invocation.listInterface &&
              reread.command == invocation.command && reread.operands == invocation.operands;
  if (same && invocation.command != nullptr) {
    for (const OptionEntry& option : invocation.command->options) {
      same = same && reread.has(option.longName) == invocation.has(option.longName) &&
             reread.value(option.longName) == invocation.value(option.longName);
      if (!option.argument.empty()) same = same && reread.values(option.longName) == invocation.values(option.longName);
    }
  }
  if (!same) fail("arguments" + joined(arguments) + " said again as" + joined(again) + " mean something else");
}

}  // namespace lodewise::fuzz
