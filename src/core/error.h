#pragma once
// Numbered errors. Every failure of the program is one of these; a subsystem
// that handles errors catches ProgramError, all others let it pass up to the
// fatal error report.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace lodewise {

// Where in the source an error was raised. (std::source_location is not
// usable with every compiler the project builds with, the builtins are.)
struct SourcePlace {
  const char* file;
  unsigned line;
  static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                       unsigned line = __builtin_LINE()) {
    return SourcePlace{file, line};
  }
};

namespace err {
inline constexpr int illegalFunctionCall = 5;
inline constexpr int overflow = 6;
inline constexpr int outOfMemory = 7;
inline constexpr int subscriptOutOfRange = 9;
inline constexpr int divisionByZero = 11;
inline constexpr int outOfStringSpace = 14;
inline constexpr int deviceTimeout = 24;
inline constexpr int deviceFault = 25;
inline constexpr int outOfPaper = 27;
inline constexpr int badFileNameOrNumber = 52;
inline constexpr int fileNotFound = 53;
inline constexpr int badFileMode = 54;
inline constexpr int fileAlreadyOpen = 55;
inline constexpr int deviceIoError = 57;
inline constexpr int diskFull = 61;
inline constexpr int inputPastEndOfFile = 62;
inline constexpr int badRecordNumber = 63;
inline constexpr int badFileName = 64;
inline constexpr int tooManyFiles = 67;
inline constexpr int deviceUnavailable = 68;
inline constexpr int permissionDenied = 70;
inline constexpr int diskNotReady = 71;
inline constexpr int diskMediaError = 72;
inline constexpr int pathFileAccessError = 75;
inline constexpr int pathNotFound = 76;
}  // namespace err

// The text of an error number; "Unprintable error" for a number without one.
std::string_view errorText(int number);

class ProgramError : public std::exception {
 public:
  explicit ProgramError(int number, SourcePlace where = SourcePlace::current());

  int number() const { return number_; }
  // The module the error arose in; empty until a module boundary claims it.
  const std::string& module() const { return module_; }
  // The innermost module on the way up names the error; outer ones leave it.
  void claimFor(std::string_view module) {
    if (module_.empty()) module_ = module;
  }
  // A hhhh:hhhh location that identifies where the error arose.
  std::string location() const;
  // Extra detail for messages that name the cause (an errno text, say).
  const std::string& detail() const { return detail_; }
  ProgramError& withDetail(std::string detail) {
    detail_ = std::move(detail);
    return *this;
  }
  // The file the error concerns, as the user knows it; empty when none. The
  // innermost layer that knows the file names it; outer ones leave it.
  const std::string& subject() const { return subject_; }
  ProgramError& withSubject(std::string subject) {
    if (subject_.empty()) subject_ = std::move(subject);
    return *this;
  }
  // The detail as the program's own words for what went wrong ("removed
  // or replaced while lodewise ran"), which screens show instead of the
  // error's text.
  ProgramError& withReason(std::string words) {
    detail_ = std::move(words);
    ownReason_ = true;
    return *this;
  }
  // What went wrong in the program's words: the reason given, or the error's text.
  std::string reason() const;
  // For a message on the screen: "trucknum.dat: Disk full", the reason
  // alone when no file is named.
  std::string message() const;
  // For the fatal report and standard error, with the system's own words
  // where it gave them: "trucknum.dat: Is a directory".
  std::string explanation() const;

  const char* what() const noexcept override;

 private:
  int number_;
  std::string module_;
  std::string detail_;
  std::string subject_;
  bool ownReason_ = false;
  std::uint32_t line_;
  std::string file_;
};

[[noreturn]] void raiseError(int number, SourcePlace where = SourcePlace::current());
// The same with the detail that names the cause.
[[noreturn]] void raiseError(int number, std::string detail, SourcePlace where = SourcePlace::current());

// Runs f as code of the given module: an error that leaves f unclaimed is
// attributed to that module, so the fatal report names where it arose.
template <class F>
decltype(auto) inModule(std::string_view module, F&& f) {
  try {
    return f();
  } catch (ProgramError& e) {
    e.claimFor(module);
    throw;
  }
}

// Runs f on behalf of a file: an error that leaves f without a file named
// is said to concern this one.
template <class F>
decltype(auto) aboutFile(std::string_view name, F&& f) {
  try {
    return f();
  } catch (ProgramError& e) {
    e.withSubject(std::string{name});
    throw;
  }
}

// Runs a step whose failure is not to be reported: tidying up, or putting
// things back while an earlier error is on its way up. A ProgramError it
// raises is dropped; anything else passes.
template <class F>
void bestEffort(F&& step) {
  try {
    step();
  } catch (const ProgramError&) {
  }
}

}  // namespace lodewise
