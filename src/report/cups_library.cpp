/*
 * Loads the printing library at run time and fills a table with the addresses of its functions, so
 * the program can start where that library is not installed. Loading is all or nothing: the table
 * is returned only once every function has been found, and a failure raises deviceUnavailable with
 * the cause.
 */
#include "report/cups_library.h"

#include <dlfcn.h>

#include <bit>
#include <memory>
#include <string>

#include "core/error.h"

namespace lodewise {

namespace {

// Closes the library if a lookup fails before the handle is released.
struct HandleCloser {
  void operator()(void* handle) const { ::dlclose(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The slot's own type decides the function type, so the table's declarations must match the
// library's real signatures; dlsym checks none of that.
template <typename Function>
void lookUp(void* handle, const std::string& library, const char* symbol, Function& slot) {
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr)
    raiseError(err::deviceUnavailable, library + " has no function " + symbol + " (too old a libcups?)");
  slot = std::bit_cast<Function>(address);
}

}  // namespace

CupsLibrary CupsLibrary::load(const std::string& name) {
  // RTLD_LOCAL: its symbols stay out of the way of everything loaded later.
  Handle handle(::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle) {
    // Fetched once and kept, because dlerror clears its message when read and a second call would
    // give null.
    const char* cause = ::dlerror();
    raiseError(err::deviceUnavailable, std::string("cannot load ") + name +
                                           " (the printing library, package libcups2): " +
                                           (cause ? cause : "unknown cause"));
  }
  CupsLibrary library;
// One name serves as both the symbol text and the table's member, so the two cannot drift apart.
#define LODEWISE_CUPS_LOOK_UP(function) lookUp(handle.get(), name, #function, library.function)
  LODEWISE_CUPS_LOOK_UP(cupsServer);
  LODEWISE_CUPS_LOOK_UP(ippPort);
  LODEWISE_CUPS_LOOK_UP(cupsEncryption);
  LODEWISE_CUPS_LOOK_UP(cupsLastErrorString);
  LODEWISE_CUPS_LOOK_UP(httpConnect2);
  LODEWISE_CUPS_LOOK_UP(httpSetTimeout);
  LODEWISE_CUPS_LOOK_UP(httpClose);
  LODEWISE_CUPS_LOOK_UP(cupsGetNamedDest);
  LODEWISE_CUPS_LOOK_UP(cupsFreeDests);
  LODEWISE_CUPS_LOOK_UP(cupsGetOption);
  LODEWISE_CUPS_LOOK_UP(cupsCopyDestInfo);
  LODEWISE_CUPS_LOOK_UP(cupsFreeDestInfo);
  LODEWISE_CUPS_LOOK_UP(cupsCreateDestJob);
  LODEWISE_CUPS_LOOK_UP(cupsStartDestDocument);
  LODEWISE_CUPS_LOOK_UP(cupsWriteRequestData);
  LODEWISE_CUPS_LOOK_UP(cupsFinishDestDocument);
  LODEWISE_CUPS_LOOK_UP(cupsCancelDestJob);
#undef LODEWISE_CUPS_LOOK_UP
  // Loaded for good: the table's functions are used for the rest of the run.
  [[maybe_unused]] void* kept = handle.release();
  return library;
}

}  // namespace lodewise
