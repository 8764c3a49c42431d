#pragma once
// libcups, loaded when the first report is printed rather than when the
// program starts: the library and the two dozen it brings along (TLS,
// Kerberos, ...) take the dynamic loader several milliseconds, and most runs
// never print. Only the functions the printer uses are looked up, into a
// table of pointers; <cups/cups.h> gives their types and the constants.
//
// The library stays loaded for the rest of the run once it is loaded (its
// per-thread state and the connections it caches must not lose their code).

#include <cups/cups.h>

#include <string>

namespace lodewise {

struct CupsLibrary {
  // Loads the library of that name (the printer's is "libcups.so.2", the
  // name the runtime package libcups2 installs) and looks the functions up.
  // When it cannot be loaded, or lacks a function used, this raises 68
  // "Device unavailable" with a detail naming the library and the cause.
  static CupsLibrary load(const std::string& name);

  decltype(&::cupsServer) cupsServer = nullptr;
  decltype(&::ippPort) ippPort = nullptr;
  decltype(&::cupsEncryption) cupsEncryption = nullptr;
  decltype(&::cupsLastErrorString) cupsLastErrorString = nullptr;
  decltype(&::httpConnect2) httpConnect2 = nullptr;
  decltype(&::httpSetTimeout) httpSetTimeout = nullptr;
  decltype(&::httpClose) httpClose = nullptr;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest = nullptr;
  decltype(&::cupsFreeDests) cupsFreeDests = nullptr;
  decltype(&::cupsGetOption) cupsGetOption = nullptr;
  decltype(&::cupsCopyDestInfo) cupsCopyDestInfo = nullptr;
  decltype(&::cupsFreeDestInfo) cupsFreeDestInfo = nullptr;
  decltype(&::cupsCreateDestJob) cupsCreateDestJob = nullptr;
  decltype(&::cupsStartDestDocument) cupsStartDestDocument = nullptr;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData = nullptr;
  decltype(&::cupsFinishDestDocument) cupsFinishDestDocument = nullptr;
  decltype(&::cupsCancelDestJob) cupsCancelDestJob = nullptr;
};

}  // namespace lodewise
