// SQLite is loaded when the log of loads and fuel is first opened, not at
// every start. Linked in the usual way, the dynamic loader would map
// libsqlite3 and bind its thousand-odd functions (Debian builds it with
// immediate binding) before main, on every run, for the screens and
// commands that never touch the log: that was a fifth of the time to the
// drawn main menu.
//
// The functions of SQLite's C interface that the log calls are defined
// here under their own names and declared by <sqlite3.h> as usual: each
// calls the library's own function, looked up once. So actuals_log.cpp is
// written against SQLite as it is documented, and a function it starts to
// use that is not forwarded here fails the link instead of the run.
// The package depends on libsqlite3-0 by name (see LodewisePackage.cmake),
// since the binary no longer names it itself.

#include <dlfcn.h>
#include <sqlite3.h>

#include <bit>
#include <string>

namespace {

constexpr const char* kLibrary = "libsqlite3.so.0";

struct Library {
  void* handle = nullptr;
  std::string failure;  // why it could not be loaded
};

const Library& library() {
  static const Library loaded = [] {
    Library library;
    // RTLD_LOCAL: its symbols stay out of the way of everything loaded later.
    library.handle = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library.handle == nullptr) {
      const char* cause = ::dlerror();
      library.failure = std::string("cannot load ") + kLibrary + " (the log's database library, package libsqlite3-0): " +
                        (cause ? cause : "unknown cause");
    } else if (void* config = ::dlsym(library.handle, "sqlite3_config")) {
      // No count of the library's memory, which nothing here reads: kept,
      // it takes a lock of the whole process at every allocation, a tenth
      // of an import's time. Set before the library's first use, as it
      // must be; should something have used it already, this does nothing.
      std::bit_cast<int (*)(int, ...)>(config)(SQLITE_CONFIG_MEMSTATUS, 0);
    }
    return library;
  }();
  return loaded;
}

bool loaded() { return library().handle != nullptr; }

// The library's own function of that name. Only called once the library
// is loaded; one it lacks is a library too old for the log, reported as an
// error of the call that needed it.
template <typename Function>
Function* real(const char* name) {
  // Never a look-up without the library: a null handle would find these.
  if (!loaded()) return nullptr;
  void* address = ::dlsym(library().handle, name);
  return address == nullptr ? nullptr : std::bit_cast<Function*>(address);
}

}  // namespace

// Each looked up at its first call; a missing one answers as SQLite does
// for a call it cannot serve.
#define LODEWISE_SQLITE_REAL(function)                             \
  static auto* const forwarded = real<decltype(::function)>(#function); \
  if (forwarded == nullptr) return SQLITE_ERROR

extern "C" {

// Opening is where the library is loaded: when it cannot be, the open
// fails with no connection and sqlite3_errstr says why.
int sqlite3_open_v2(const char* filename, sqlite3** database, int flags, const char* vfs) {
  if (database != nullptr) *database = nullptr;
  if (!loaded()) return SQLITE_ERROR;
  LODEWISE_SQLITE_REAL(sqlite3_open_v2);
  return forwarded(filename, database, flags, vfs);
}

const char* sqlite3_errstr(int code) {
  if (!loaded()) return library().failure.c_str();
  static auto* const forwarded = real<decltype(::sqlite3_errstr)>("sqlite3_errstr");
  if (forwarded == nullptr) return "unknown error";
  return forwarded(code);
}

// Closing no connection is harmless, as in SQLite, also when the library
// could not be loaded.
int sqlite3_close(sqlite3* database) {
  if (database == nullptr) return SQLITE_OK;
  LODEWISE_SQLITE_REAL(sqlite3_close);
  return forwarded(database);
}

// The rest are only reached through a connection or a statement, so after
// a successful open.
const char* sqlite3_errmsg(sqlite3* database) {
  static auto* const forwarded = real<decltype(::sqlite3_errmsg)>("sqlite3_errmsg");
  if (forwarded == nullptr) return "unknown error";
  return forwarded(database);
}

int sqlite3_busy_timeout(sqlite3* database, int milliseconds) {
  LODEWISE_SQLITE_REAL(sqlite3_busy_timeout);
  return forwarded(database, milliseconds);
}

int sqlite3_extended_result_codes(sqlite3* database, int on) {
  LODEWISE_SQLITE_REAL(sqlite3_extended_result_codes);
  return forwarded(database, on);
}

int sqlite3_db_readonly(sqlite3* database, const char* name) {
  LODEWISE_SQLITE_REAL(sqlite3_db_readonly);
  return forwarded(database, name);
}

int sqlite3_changes(sqlite3* database) {
  LODEWISE_SQLITE_REAL(sqlite3_changes);
  return forwarded(database);
}

int sqlite3_exec(sqlite3* database, const char* sql, int (*callback)(void*, int, char**, char**), void* argument,
                 char** error) {
  LODEWISE_SQLITE_REAL(sqlite3_exec);
  return forwarded(database, sql, callback, argument, error);
}

int sqlite3_prepare_v2(sqlite3* database, const char* sql, int bytes, sqlite3_stmt** statement, const char** tail) {
  LODEWISE_SQLITE_REAL(sqlite3_prepare_v2);
  return forwarded(database, sql, bytes, statement, tail);
}

int sqlite3_step(sqlite3_stmt* statement) {
  LODEWISE_SQLITE_REAL(sqlite3_step);
  return forwarded(statement);
}

int sqlite3_reset(sqlite3_stmt* statement) {
  LODEWISE_SQLITE_REAL(sqlite3_reset);
  return forwarded(statement);
}

int sqlite3_finalize(sqlite3_stmt* statement) {
  if (statement == nullptr) return SQLITE_OK;
  LODEWISE_SQLITE_REAL(sqlite3_finalize);
  return forwarded(statement);
}

int sqlite3_bind_double(sqlite3_stmt* statement, int index, double value) {
  LODEWISE_SQLITE_REAL(sqlite3_bind_double);
  return forwarded(statement, index, value);
}

int sqlite3_bind_text(sqlite3_stmt* statement, int index, const char* text, int bytes, void (*destructor)(void*)) {
  LODEWISE_SQLITE_REAL(sqlite3_bind_text);
  return forwarded(statement, index, text, bytes, destructor);
}

int sqlite3_column_bytes(sqlite3_stmt* statement, int column) {
  static auto* const forwarded = real<decltype(::sqlite3_column_bytes)>("sqlite3_column_bytes");
  return forwarded == nullptr ? 0 : forwarded(statement, column);
}

double sqlite3_column_double(sqlite3_stmt* statement, int column) {
  static auto* const forwarded = real<decltype(::sqlite3_column_double)>("sqlite3_column_double");
  return forwarded == nullptr ? 0.0 : forwarded(statement, column);
}

sqlite3_int64 sqlite3_column_int64(sqlite3_stmt* statement, int column) {
  static auto* const forwarded = real<decltype(::sqlite3_column_int64)>("sqlite3_column_int64");
  return forwarded == nullptr ? 0 : forwarded(statement, column);
}

const unsigned char* sqlite3_column_text(sqlite3_stmt* statement, int column) {
  static auto* const forwarded = real<decltype(::sqlite3_column_text)>("sqlite3_column_text");
  return forwarded == nullptr ? nullptr : forwarded(statement, column);
}

}  // extern "C"
