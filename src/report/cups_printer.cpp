#include "report/cups_printer.h"

#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "report/cups_library.h"
#include "core/cp437.h"
#include "core/error.h"

namespace lodewise {

namespace {

// The document format: plain text, and which characters it holds.
constexpr const char* kReportFormat = CUPS_FORMAT_TEXT ";charset=utf-8";
constexpr const char* kJobTitle = "lodewise truck analysis";

std::string lastCupsError(const CupsLibrary& cups) {
  const char* text = cups.cupsLastErrorString();
  return text ? text : "";
}

struct DestDeleter {
  const CupsLibrary* cups;
  void operator()(cups_dest_t* dest) const { cups->cupsFreeDests(1, dest); }
};
struct InfoDeleter {
  const CupsLibrary* cups;
  void operator()(cups_dinfo_t* info) const { cups->cupsFreeDestInfo(info); }
};
using DestPtr = std::unique_ptr<cups_dest_t, DestDeleter>;
using InfoPtr = std::unique_ptr<cups_dinfo_t, InfoDeleter>;

// One connection to the spooler, with the time limits of the printer. A
// request the server does not answer in time is given up, and the
// connection remembers that it was a time-out.
class Connection {
 public:
  Connection(const CupsLibrary& cups, std::chrono::milliseconds timeout) : cups_(cups) {
    const auto start = std::chrono::steady_clock::now();
    int cancel = 0;
    http_ = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                              cups.cupsEncryption(), 1, static_cast<int>(timeout.count()), &cancel);
    if (!http_) {
      const int cause = errno;
      const bool tooSlow = cause == ETIMEDOUT || std::chrono::steady_clock::now() - start >= timeout;
      raiseError(tooSlow ? err::deviceTimeout : err::deviceUnavailable,
                 std::string("cannot reach the print server ") + cups.cupsServer());
    }
    cups.httpSetTimeout(http_, std::chrono::duration<double>(timeout).count(), &Connection::giveUp, this);
  }
  ~Connection() { cups_.httpClose(http_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const CupsLibrary& cups() const { return cups_; }
  http_t* http() const { return http_; }
  bool timedOut() const { return timedOut_; }

  // A failed request: 24 when the server went quiet, otherwise `error`.
  [[noreturn]] void fail(int error) const {
    raiseError(timedOut_ ? err::deviceTimeout : error, lastCupsError(cups_));
  }

 private:
  static int giveUp(http_t*, void* self) {
    static_cast<Connection*>(self)->timedOut_ = true;
    return 0;  // stop waiting
  }

  const CupsLibrary& cups_;
  http_t* http_ = nullptr;
  bool timedOut_ = false;
};

// The destination by name, or the default one for an empty name.
DestPtr findDestination(Connection& connection, const std::string& name, const std::string& instance) {
  const CupsLibrary& cups = connection.cups();
  DestPtr dest(cups.cupsGetNamedDest(connection.http(), name.empty() ? nullptr : name.c_str(),
                                     instance.empty() ? nullptr : instance.c_str()),
               DestDeleter{&cups});
  if (!dest) connection.fail(err::deviceUnavailable);
  return dest;
}

std::string_view option(const CupsLibrary& cups, const cups_dest_t& dest, const char* name) {
  const char* value = cups.cupsGetOption(name, dest.num_options, dest.options);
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
int conditionOf(const CupsLibrary& cups, const cups_dest_t& dest) {
  bool fault = option(cups, dest, "printer-state") == "5" ||
               option(cups, dest, "printer-is-accepting-jobs") == "false";
  bool noPaper = false;
  std::string_view reasons = option(cups, dest, "printer-state-reasons");
  while (!reasons.empty()) {
    const auto comma = reasons.find(',');
    const std::string_view keyword = reasonKeyword(reasons.substr(0, comma));
    if (keyword == "media-empty" || keyword == "media-needed") noPaper = true;
    if (keyword == "offline" || keyword == "paused") fault = true;
    reasons = comma == std::string_view::npos ? std::string_view{} : reasons.substr(comma + 1);
  }
  if (noPaper) return err::outOfPaper;
  if (fault) return err::deviceFault;
  return 0;
}

// A request the server carried out: IPP's successful statuses, which
// include "done, but some attributes were ignored or substituted" (a queue
// is free to ignore an option it has no use for).
bool succeeded(ipp_status_t status) { return status <= IPP_STATUS_OK_EVENTS_COMPLETE; }

// The options of the destination, copied out of libcups' array.
std::vector<JobOption> optionsOf(const cups_dest_t& dest) {
  std::vector<JobOption> options;
  for (int i = 0; i < dest.num_options; ++i)
    options.push_back({dest.options[i].name, dest.options[i].value ? dest.options[i].value : ""});
  return options;
}

// libcups' form of a list of options; it points into the list, which must
// outlive it.
std::vector<cups_option_t> cupsOptionArray(std::vector<JobOption>& options) {
  std::vector<cups_option_t> array;
  array.reserve(options.size());
  for (JobOption& option : options) array.push_back({option.name.data(), option.value.data()});
  return array;
}

bool sameOptionName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::vector<JobOption> reportJobOptions(std::vector<JobOption> options) {
  for (const auto& pitch : {std::pair{"cpi", kReportCharactersPerInch}, std::pair{"lpi", kReportLinesPerInch}}) {
    const bool set = std::any_of(options.begin(), options.end(),
                                 [&](const JobOption& option) { return sameOptionName(option.name, pitch.first); });
    if (!set) options.push_back({pitch.first, std::string{pitch.second}});
  }
  return options;
}

std::string spoolText(std::string_view cp437Bytes) {
  // Line ends and form feeds first: code page 437 gives bytes 13, 10 and 12
  // glyphs of their own.
  std::string text;
  text.reserve(cp437Bytes.size() * 2);
  for (;;) {
    const auto lineEnd = cp437Bytes.find("\r\n");
    const auto formFeed = cp437Bytes.find('\f');
    const auto end = std::min(lineEnd, formFeed);
    text += cp437::toUtf8(cp437Bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    text += end == formFeed ? '\f' : '\n';
    cp437Bytes.remove_prefix(end + (end == formFeed ? 1 : 2));
  }
  return text;
}

CupsPrinter::CupsPrinter(std::string destination, std::chrono::milliseconds timeout, std::string library)
    : timeout_(timeout), libraryName_(std::move(library)) {
  const auto slash = destination.find('/');
  wantedName_ = destination.substr(0, slash);
  if (slash != std::string::npos) wantedInstance_ = destination.substr(slash + 1);
}

CupsPrinter::~CupsPrinter() = default;

void CupsPrinter::beginReport() {
  // Not before: most runs never print, and the library costs every start.
  if (!cups_) cups_ = std::make_unique<const CupsLibrary>(CupsLibrary::load(libraryName_));
  const CupsLibrary& cups = *cups_;
  Connection connection(cups, timeout_);
  DestPtr dest = findDestination(connection, wantedName_, wantedInstance_);
  if (const int condition = conditionOf(cups, *dest)) {
    raiseError(condition,
               std::string(dest->name) + ": " + std::string(option(cups, *dest, "printer-state-reasons")));
  }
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
  const std::string text = spoolText(report_);

  const CupsLibrary& cups = *cups_;  // begun, so loaded
  Connection connection(cups, timeout_);
  DestPtr dest = findDestination(connection, destination_, instance_);
  InfoPtr info(cups.cupsCopyDestInfo(connection.http(), dest.get()), InfoDeleter{&cups});
  if (!info) connection.fail(err::deviceIoError);

  // Looked up again at the hand-over: the options are the ones in force now.
  std::vector<JobOption> options = reportJobOptions(optionsOf(*dest));
  std::vector<cups_option_t> optionArray = cupsOptionArray(options);
  const int optionCount = static_cast<int>(optionArray.size());

  int job = 0;
  if (!succeeded(cups.cupsCreateDestJob(connection.http(), dest.get(), info.get(), &job, kJobTitle,
                                        optionCount, optionArray.data())))
    connection.fail(err::deviceIoError);
  const bool sent =
      cups.cupsStartDestDocument(connection.http(), dest.get(), info.get(), job, kJobTitle,
                                 kReportFormat, 0, nullptr, 1) == HTTP_STATUS_CONTINUE &&
      cups.cupsWriteRequestData(connection.http(), text.data(), text.size()) == HTTP_STATUS_CONTINUE;
  const bool finished =
      sent && succeeded(cups.cupsFinishDestDocument(connection.http(), dest.get(), info.get()));
  if (!finished) {
    const std::string cause = lastCupsError(cups);
    // A job without its document would only block the queue.
    if (!connection.timedOut()) cups.cupsCancelDestJob(connection.http(), dest.get(), job);
    raiseError(connection.timedOut() ? err::deviceTimeout : err::deviceIoError, cause);
  }
  abandonReport();
}

void CupsPrinter::abandonReport() {
  report_.clear();
  open_ = false;
}

}  // namespace lodewise
