/*
 * Raises numbered errors as ProgramError exceptions and turns them into text. raiseError throws
 * the exception with the number and the source place, plus a detail when given one; the text
 * methods put the subject, if there is one, before that detail or the table's text for the number.
 */
#include "core/error.h"

#include <array>
#include <cstdio>

namespace lodewise {

namespace {
struct ErrorTextEntry {
  int number;
  std::string_view text;
};

constexpr std::array kErrorTexts{
    ErrorTextEntry{5, "Illegal function call"}, ErrorTextEntry{6, "Overflow"},
    ErrorTextEntry{7, "Out of memory"},         ErrorTextEntry{9, "Subscript out of range"},
    ErrorTextEntry{11, "Division by zero"},     ErrorTextEntry{14, "Out of string space"},
    ErrorTextEntry{24, "Device timeout"},       ErrorTextEntry{25, "Device fault"},
    ErrorTextEntry{27, "Out of paper"},         ErrorTextEntry{52, "Bad file name or number"},
    ErrorTextEntry{53, "File not found"},       ErrorTextEntry{54, "Bad file mode"},
    ErrorTextEntry{55, "File already open"},    ErrorTextEntry{57, "Device I/O error"},
    ErrorTextEntry{61, "Disk full"},            ErrorTextEntry{62, "Input past end of file"},
    ErrorTextEntry{63, "Bad record number"},    ErrorTextEntry{64, "Bad file name"},
    ErrorTextEntry{67, "Too many files"},       ErrorTextEntry{68, "Device unavailable"},
    ErrorTextEntry{70, "Permission denied"},    ErrorTextEntry{71, "Disk not ready"},
    ErrorTextEntry{72, "Disk-media error"},     ErrorTextEntry{75, "Path/File access error"},
    ErrorTextEntry{76, "Path not found"},
};
}  // namespace

std::string_view errorText(int number) {
  for (const auto& entry : kErrorTexts)
    if (entry.number == number) return entry.text;
  return "Unprintable error";
}

ProgramError::ProgramError(int number, SourcePlace where)
    : number_(number), line_(where.line), file_(where.file) {}

std::string ProgramError::location() const {
  // Segment: a hash of the source file; offset: the line. Stable across runs
  // of the same build, so a reported location can be traced back.
  std::uint32_t hash = 2166136261u;
  for (unsigned char c : file_) hash = (hash ^ c) * 16777619u;
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(hash & 0xFFFFu),
                static_cast<unsigned>(line_ & 0xFFFFu));
  return text;
}

// A detail counts here only when ownReason_ is set, while explanation() takes any detail that is
// not empty. Error 53 with a detail but ownReason_ unset gives "File not found" here and the
// detail there.
std::string ProgramError::reason() const { return ownReason_ ? detail_ : std::string{errorText(number_)}; }

std::string ProgramError::message() const { return subject_.empty() ? reason() : subject_ + ": " + reason(); }

std::string ProgramError::explanation() const {
  const std::string why = detail_.empty() ? std::string{errorText(number_)} : detail_;
  return subject_.empty() ? why : subject_ + ": " + why;
}

// Leaves out subject and detail. The pointer outlives the exception and is null-terminated, since
// every text errorText returns is a whole string literal.
const char* ProgramError::what() const noexcept { return errorText(number_).data(); }

void raiseError(int number, SourcePlace where) { throw ProgramError(number, where); }

void raiseError(int number, std::string detail, SourcePlace where) {
  ProgramError error(number, where);
  error.withDetail(std::move(detail));
  throw error;
}

}  // namespace lodewise
