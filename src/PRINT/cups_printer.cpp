/*
 * Collects a report's bytes in memory and hands them to the spooler as one job. beginReport looks
 * up the default destination, raises its fault or paper condition, and otherwise keeps its name
 * and instance; send appends to the buffer; endReport converts the whole buffer and spools it over
 * a second connection, so no connection stays open while the report is written. send and endReport
 * raise an error unless beginReport has succeeded first. When endReport fails, the report stays
 * open with its bytes until abandonReport or the next successful beginReport clears them.
 */
#include "PRINT/cups_printer.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <cerrno>
#include <memory>
#include <string>

#include "console/cp437.h"
#include "console/error.h"

namespace lodewise {

namespace {

// The document format: plain text, and which characters it holds.
constexpr const char* kReportFormat = CUPS_FORMAT_TEXT ";charset=utf-8";
constexpr const char* kJobTitle = "lodewise truck analysis";

[[noreturn]] void raiseWithDetail(int error, std::string detail) {
  ProgramError e(error);
  e.withDetail(std::move(detail));
  throw e;
}

// The library keeps just the latest error, so this must be read before another CUPS call replaces
// it.
std::string lastCupsError() {
  const char* text = cupsLastErrorString();
  return text ? text : "";
}

struct DestDeleter {
  void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};
struct InfoDeleter {
  void operator()(cups_dinfo_t* info) const { cupsFreeDestInfo(info); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// One connection to the spooler, with the time limits of the printer. A
// request the server does not answer in time is given up, and the
// connection remembers that it was a time-out.
class Connection {
 public:
  explicit Connection(std::chrono::milliseconds timeout) {
    // A null connection does not say why it failed, so the elapsed time is measured as well: a
    // wait that used up the limit counts as a time-out even when errno says something else.
    const auto start = std::chrono::steady_clock::now();
    int cancel = 0;
    http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                         static_cast<int>(timeout.count()), &cancel);
    if (!http_) {
      const int cause = errno;
      const bool tooSlow = cause == ETIMEDOUT || std::chrono::steady_clock::now() - start >= timeout;
      raiseWithDetail(tooSlow ? err::deviceTimeout : err::deviceUnavailable,
                      std::string("cannot reach the print server ") + cupsServer());
    }
    // The callback receives this object's address, so the object must stay where it is; the
    // deleted copy operations ensure that and also prevent a second httpClose.
    httpSetTimeout(http_, std::chrono::duration<double>(timeout).count(), &Connection::giveUp, this);
  }
  ~Connection() { httpClose(http_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  http_t* http() const { return http_; }
  bool timedOut() const { return timedOut_; }

  // A failed request: 24 when the server went quiet, otherwise `error`.
  [[noreturn]] void fail(int error) const {
    raiseWithDetail(timedOut_ ? err::deviceTimeout : error, lastCupsError());
  }

 private:
  static int giveUp(http_t*, void* self) {
    static_cast<Connection*>(self)->timedOut_ = true;
    return 0;  // stop waiting
  }

  http_t* http_ = nullptr;
  bool timedOut_ = false;
};

// The destination by name, or the default one for an empty name.
DestPtr findDestination(Connection& connection, const std::string& name, const std::string& instance) {
  // A null name asks CUPS for the default destination, which is what an empty name stands for
  // here.
  DestPtr dest(cupsGetNamedDest(connection.http(), name.empty() ? nullptr : name.c_str(),
                                instance.empty() ? nullptr : instance.c_str()));
  if (!dest) connection.fail(err::deviceUnavailable);
  return dest;
}

// The view points into the destination's own memory and is valid only while that destination
// lives. A missing option reads as empty.
std::string_view option(const cups_dest_t& dest, const char* name) {
  const char* value = cupsGetOption(name, dest.num_options, dest.options);
  return value ? value : "";
}

// A state reason without its severity: "media-empty-error" is "media-empty".
std::string_view reasonKeyword(std::string_view reason) {
  for (std::string_view suffix : {"-error", "-warning", "-report"})
    if (reason.size() > suffix.size() && reason.ends_with(suffix))
      return reason.substr(0, reason.size() - suffix.size());
  return reason;
}

// The printer's condition as an error number, 0 when it is ready.
int conditionOf(const cups_dest_t& dest) {
  bool fault = option(dest, "printer-state") == "5" || option(dest, "printer-is-accepting-jobs") == "false";
  bool noPaper = false;
  std::string_view reasons = option(dest, "printer-state-reasons");
  // Walks the comma-separated reasons: "media-empty-error,offline-report" sets both flags. The
  // last reason has no comma, and the list must then be emptied explicitly, since npos + 1 wraps
  // to 0 and the loop would not end.
  while (!reasons.empty()) {
    const auto comma = reasons.find(',');
    const std::string_view keyword = reasonKeyword(reasons.substr(0, comma));
    if (keyword == "media-empty" || keyword == "media-needed") noPaper = true;
    if (keyword == "offline" || keyword == "paused") fault = true;
    reasons = comma == std::string_view::npos ? std::string_view{} : reasons.substr(comma + 1);
  }
  // Paper is tested first because a printer that stopped for lack of it shows both conditions, and
  // this is the more useful one to report.
  if (noPaper) return err::outOfPaper;
  if (fault) return err::deviceFault;
  return 0;
}

}  // namespace

std::string spoolText(std::string_view cp437Bytes) {
  // Line ends first: code page 437 gives bytes 13 and 10 glyphs of their own.
  std::string text;
  // An estimate to save reallocations; frame characters take three bytes each in UTF-8, so the
  // text may still outgrow it.
  text.reserve(cp437Bytes.size() * 2);
  for (;;) {
    const auto lineEnd = cp437Bytes.find("\r\n");
    text += cp437::toUtf8(cp437Bytes.substr(0, lineEnd));
    if (lineEnd == std::string_view::npos) break;
    text += '\n';
    cp437Bytes.remove_prefix(lineEnd + 2);
  }
  return text;
}

void CupsPrinter::beginReport() {
  Connection connection(timeout_);
  DestPtr dest = findDestination(connection, {}, {});
  if (const int condition = conditionOf(*dest)) {
    raiseWithDetail(condition,
                    std::string(dest->name) + ": " + std::string(option(*dest, "printer-state-reasons")));
  }
  // Copied because the destination is freed on return.
  destination_ = dest->name;
  instance_ = dest->instance ? dest->instance : "";
  report_.clear();
  open_ = true;
}

void CupsPrinter::send(std::string_view bytes) {
  if (!open_) raiseError(err::deviceIoError);
  report_ += bytes;
}

void CupsPrinter::endReport() {
  if (!open_) raiseError(err::deviceIoError);
  // Converting the complete buffer also catches a carriage return and line feed that arrived in
  // two separate sends.
  const std::string text = spoolText(report_);

  Connection connection(timeout_);
  // Looked up by the remembered name, so the job goes to the printer that was checked even if the
  // default has changed since.
  DestPtr dest = findDestination(connection, destination_, instance_);
  InfoPtr info(cupsCopyDestInfo(connection.http(), dest.get()));
  if (!info) connection.fail(err::deviceIoError);

  int job = 0;
  if (cupsCreateDestJob(connection.http(), dest.get(), info.get(), &job, kJobTitle, 0, nullptr) !=
      IPP_STATUS_OK)
    connection.fail(err::deviceIoError);
  const bool sent = cupsStartDestDocument(connection.http(), dest.get(), info.get(), job, kJobTitle,
                                          kReportFormat, 0, nullptr, 1) == HTTP_STATUS_CONTINUE &&
                    cupsWriteRequestData(connection.http(), text.data(), text.size()) == HTTP_STATUS_CONTINUE;
  const bool finished =
      sent && cupsFinishDestDocument(connection.http(), dest.get(), info.get()) == IPP_STATUS_OK;
  if (!finished) {
    // Taken before the cancel request below, which would overwrite it. After a time-out no cancel
    // is sent, as it would wait on the same silent server.
    const std::string cause = lastCupsError();
    // A job without its document would only block the queue.
    if (!connection.timedOut()) cupsCancelDestJob(connection.http(), dest.get(), job);
    raiseWithDetail(connection.timedOut() ? err::deviceTimeout : err::deviceIoError, cause);
  }
  abandonReport();
}

void CupsPrinter::abandonReport() {
  report_.clear();
  open_ = false;
}

}  // namespace lodewise
