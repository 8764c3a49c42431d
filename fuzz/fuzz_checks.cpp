/*
 * Runs the program's readers and writers on arbitrary bytes and checks what must hold for any
 * input: what is written reads back, files keep the bytes they should, and errors come where they
 * are due and nowhere else. A broken rule goes through fail as a CheckFailure, which runFuzzCheck
 * turns into an abort. ProgramError is the tested code's own error; errorOf and expectError
 * compare it with the one expected, and failUnexpected reports the rest. The file checks put the
 * input into a MemoryFileSystem and compare its content after each step. allChecks names the
 * checks for callers that run them all.
 */
#include "fuzz/fuzz_checks.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store/deletion_list.h"
#include "store/purge.h"
#include "core/error.h"
#include "tui/console/key_decoder.h"
#include "tui/console/keys.h"
#include "core/number_text.h"
#include "store/colour_scheme.h"
#include "store/file_system.h"
#include "store/truck_file.h"
#include "store/truck_index.h"
#include "core/truck_record.h"
#include "store/memory_file_system.h"

namespace lodewise::fuzz {

// Keeps printable ASCII as it is, puts a backslash before a backslash or a double quote, and
// writes other bytes in hex, so a failure message shows the exact input on one line.
std::string escaped(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    // Without the unsigned type a byte such as 0xE9 could be negative and print as \xffffffe9
    // instead of \xe9.
    const auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    }
  }
  return out;
}

namespace {

// Also called inside try blocks that catch ProgramError, so CheckFailure has to stay outside that
// type to reach runFuzzCheck.
[[noreturn]] void fail(const std::string& what) { throw CheckFailure(what); }

std::string quoted(std::string_view bytes) { return "\"" + escaped(bytes) + "\""; }

// Nine significant digits tell any two finite floats apart; the bits also separate 0 from -0 and
// one NaN from another.
std::string floatText(float x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g (bits %08x)", static_cast<double>(x),
                static_cast<unsigned>(std::bit_cast<std::uint32_t>(x)));
  return text;
}

// The number of the ProgramError f raises; nullopt when it raises none.
template <class F>
std::optional<int> errorOf(F&& f) {
  // Exceptions of other types pass through, so a CheckFailure raised inside f still ends the
  // check.
  try {
    f();
  } catch (const ProgramError& error) {
    return error.number();
  }
  return std::nullopt;
}

template <class F>
void expectError(int number, F&& f, const std::string& what) {
  const auto raised = errorOf(f);
  // An empty optional never equals a number, so raising nothing fails here just as raising the
  // wrong error does.
  if (raised != number)
    fail(what + ": expected error " + std::to_string(number) + ", got " +
         (raised ? "error " + std::to_string(*raised) : std::string("none")));
}

[[noreturn]] void failUnexpected(const ProgramError& error, const std::string& what) {
  fail(what + ": unexpected error " + std::to_string(error.number()) + " (" + error.what() + ")");
}

// ---- number text

// parseNumber, with the one error it may raise (6, a number beyond any
// double) as an empty result.
std::optional<double> parsed(std::string_view text) {
  try {
    return parseNumber(text);
  } catch (const ProgramError& error) {
    // Any error but the overflow is a failure of the parser, whatever the text was.
    if (error.number() != err::overflow) failUnexpected(error, "parseNumber " + quoted(text));
  }
  return std::nullopt;
}

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

void checkDisplayText(float x, const std::string& d) {
  const auto where = [&] { return "formatDisplayNumber " + floatText(x) + " gave " + quoted(d); };
  // This comes first because the body below is cut out by length minus two, which would wrap round
  // on a shorter text. The longest form is a sign, seven digits with a point, four characters of
  // exponent and the blank: 14.
  if (d.size() < 3 || d.size() > 14) fail(where() + ": not 3 to 14 characters");
  // Negative zero is not below zero, so it must show a blank in the sign's place as zero does.
  if (d.front() != (x < 0 ? '-' : ' ')) fail(where() + ": wrong sign position");
  if (d.back() != ' ') fail(where() + ": no trailing blank");
  const std::string_view body = std::string_view(d).substr(1, d.size() - 2);
  const auto e = body.find('E');
  // Without an E the position is npos, and substr then gives the whole body as the digits.
  const std::string_view mantissa = body.substr(0, e);
  if (mantissa.empty()) fail(where() + ": no digits");
  int digits = 0;
  int points = 0;
  for (const char c : mantissa) {
    if (isDigitChar(c))
      ++digits;
    else if (c == '.')
      ++points;
    else
      fail(where() + ": stray character in the digits");
  }
  if (digits == 0 || digits > 7 || points > 1) fail(where() + ": not 1 to 7 digits with at most one point");
  if (e == std::string_view::npos) {
    // Sign, seven digits, a point and the closing blank make 10.
    if (d.size() > 10) fail(where() + ": fixed form longer than 10 characters");
    // Zero shows as a lone 0, and nothing else may begin with one: 0.85 has to appear as .85.
    if ((body == "0") != (x == 0) || (body != "0" && body[0] == '0'))
      fail(where() + ": a zero before the point");
    return;
  }
  const std::string_view exponent = body.substr(e + 1);
  if (exponent.size() != 3 || (exponent[0] != '+' && exponent[0] != '-') ||
      !isDigitChar(exponent[1]) || !isDigitChar(exponent[2]))
    fail(where() + ": exponent is not a sign and two digits");
  // 12345678 has the form 1.234568E+07: one digit from 1 to 9, then the point if more digits
  // follow.
  if (!isDigitChar(mantissa[0]) || mantissa[0] == '0' || (mantissa.size() > 1 && mantissa[1] != '.'))
    fail(where() + ": exponent form does not start with one non-zero digit");
}

// The unit of the seventh significant digit of v > 0.
double seventhDigitUnit(double v) {
  // For 123456.7 the logarithm is about 5.09, so k is 5 and the unit is 0.1. Near a power of ten
  // the rounded logarithm can fall on the wrong side, and the comparisons below then move k by
  // one.
  int k = static_cast<int>(std::floor(std::log10(v)));
  if (std::pow(10.0, k) > v)
    --k;
  else if (std::pow(10.0, k + 1) <= v)
    ++k;
  return std::pow(10.0, k - 6);
}

// The wider of the gaps between y and the floats beside it.
double floatSpacing(float y) {
  const float a = std::fabs(y);
  const float down = std::nextafter(a, 0.0f);
  const float up = std::nextafter(a, std::numeric_limits<float>::infinity());
  const double below = static_cast<double>(a) - static_cast<double>(down);
  // At a power of two the gaps differ: below 1 it is 2^-24, above it 2^-23. Next to the largest
  // float there is just the gap below, as the neighbour above is infinite.
  return std::isfinite(up) ? std::max(below, static_cast<double>(up) - static_cast<double>(a)) : below;
}

// What the file form `file` of x (shown as `display`) reads back as, `back`,
// must be: the amount to 7 digits, shown the same.
void checkReadBack(float x, const std::string& display, const std::string& file,
                   std::optional<double> back) {
  // The range is tested before the conversion to float below, which is undefined for a double
  // beyond what a float can hold.
  if (!back || !std::isfinite(*back) || std::fabs(*back) > FLT_MAX)
    fail("file form " + quoted(file) + " of " + floatText(x) + " does not read back as a float");
  // Seven significant digits: off by at most half a unit in the seventh.
  if (std::fabs(*back - static_cast<double>(x)) > std::fabs(static_cast<double>(x)) * 5.0000001e-7)
    fail("file form " + quoted(file) + " of " + floatText(x) + " is not the amount to 7 digits");
  // Half a unit in the seventh digit weighs most at 1.000000, where it is 5e-7 of the amount; the
  // bound lies a trace above that for the rounding of doubles. Zero leaves no room at all and must
  // read back as zero.
  const auto y = static_cast<float>(*back);
  // A whole number of at most 7 digits (a count, a record number) comes back exactly.
  if (std::trunc(x) == x && std::fabs(x) < 1e7f && y != x)
    fail("file form " + quoted(file) + " of the whole number " + floatText(x) + " reads back as " +
         floatText(y));
  std::string again;
  try {
    again = formatDisplayNumber(y);
  } catch (const ProgramError& error) {
    failUnexpected(error, "formatDisplayNumber " + floatText(y));
  }
  // The float read back shows the same text wherever a float resolves the
  // seventh digit. Not everywhere: the float nearest 1E+28 is 9.9999994E+27,
  // shown " 9.999999E+27 ".
  const double smaller = std::min(std::fabs(static_cast<double>(y)), std::fabs(*back));
  // The smaller of float and double decides because they can lie on two sides of a power of ten.
  // For 1E+28 the spacing is about 1.18E+21: finer than the unit 1E+22 of 1E+28 itself, but
  // coarser than the 1E+21 of 9.9999994E+27, so that text need not match.
  const bool floatHoldsSevenDigits = smaller == 0 || floatSpacing(y) < seventhDigitUnit(smaller);
  if (floatHoldsSevenDigits && again != display)
    fail("file form " + quoted(file) + " of " + floatText(x) + " reads back as " + floatText(y) +
         ", shown " + quoted(again) + " instead of " + quoted(display));
}

// Takes one float through both formatters: first the shape of the display text, then the file text
// against it, and last the file text read back.
void checkFloat(float x) {
  // Infinities and NaN have no text, so both formatters must raise the overflow and the other
  // checks do not apply.
  if (!std::isfinite(x)) {
    expectError(err::overflow, [&] { formatDisplayNumber(x); }, "formatDisplayNumber " + floatText(x));
    expectError(err::overflow, [&] { formatFileNumber(x); }, "formatFileNumber " + floatText(x));
    return;
  }
  std::string display;
  std::string file;
  try {
    display = formatDisplayNumber(x);
    file = formatFileNumber(x);
  } catch (const ProgramError& error) {
    failUnexpected(error, "formatting " + floatText(x));
  }
  checkDisplayText(x, display);
  // The file text is the display text without its blanks: " 2000 " becomes "2000", and "-4321.25 "
  // keeps its minus.
  const std::string expectedFile =
      (x < 0 ? "-" : "") + display.substr(1, display.size() - 2);
  if (file != expectedFile)
    fail("formatFileNumber " + floatText(x) + " gave " + quoted(file) + ", the display text " +
         quoted(display));

  checkReadBack(x, display, file, parsed(file));
}

// Takes finite values: the comparisons below are all false for a NaN and would let it pass.
void checkRounding(double v) {
  const double r = roundToWhole(v);
  const auto where = [&] { return "roundToWhole " + std::to_string(v) + " gave " + std::to_string(r); };
  if (std::floor(r) != r) fail(where() + ": not whole");
  const double off = std::fabs(r - v);
  if (off > 0.5) fail(where() + ": not the nearest");
  // 2.5 must give 2 and 3.5 must give 4; the remainder by 2 is compared with 0 because it is
  // negative for negative numbers.
  if (off == 0.5 && std::fmod(r, 2.0) != 0) fail(where() + ": a half not to the even neighbour");
}

bool isSkippedByParser(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

void checkNumberText(std::string_view input) {
  const auto value = parsed(input);
  // Beyond any double is error 6, never an infinity that later arithmetic
  // or a conversion to a whole number would trip over.
  if (value && !std::isfinite(*value)) fail("parseNumber " + quoted(input) + " gave no finite number");

  // A leading minus negates whatever follows, overflow included.
  std::string bare;
  for (const char c : input)
    if (!isSkippedByParser(c)) bare += c;
  // A text that has a sign already is left out, since a second sign before it need not negate it.
  // Blanks are dropped first, so "1 2" is tested as "-12", which also requires the parser to pass
  // over the blank inside.
  if (bare.empty() || (bare[0] != '+' && bare[0] != '-')) {
    const auto negated = parsed("-" + bare);
    if (negated.has_value() != value.has_value() || (value && *negated != -*value))
      fail("parseNumber of " + quoted("-" + bare) + " is not minus that of " + quoted(bare));
  }

  if (value && std::isfinite(*value)) {
    checkRounding(*value);
    // Larger doubles are left out because converting them to a float is undefined.
    if (std::fabs(*value) <= FLT_MAX) checkFloat(static_cast<float>(*value));
  }
  // The same bytes also serve as raw floats, low byte first, so 00 00 80 3F is 1. This reaches
  // NaN, infinities and the tiniest amounts that number text seldom spells. At most 256 bytes are
  // used, and a rest of under four is dropped.
  constexpr std::size_t kMostFloats = 64;
  for (std::size_t at = 0; at + 4 <= input.size() && at / 4 < kMostFloats; at += 4) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i)
      bits |= std::uint32_t{static_cast<unsigned char>(input[at + i])} << (8 * i);
    checkFloat(std::bit_cast<float>(bits));
  }
}

// ---- key decoder

namespace {

bool isKnownScan(char scan) {
  // The view ends before the literal's closing zero byte, so a scan code of zero is not found.
  static constexpr std::string_view kScans = {
      "\x3b\x3c\x3d\x3e\x3f\x40\x41\x42\x43\x44"  // F1-F10
      "GHIKMOPQRS"                                // cursor block
      "\x78\x79\x7a\x7b\x7c\x7d\x7e\x7f\x80\x81"};  // Escape and a digit
  return kScans.find(scan) != std::string_view::npos;
}

void checkKey(const std::string& key, std::size_t step) {
  // A key is either one byte other than zero, or a zero byte followed by a known scan code. An
  // empty key, a lone zero byte and anything longer are refused.
  const bool valid = (key.size() == 1 && key[0] != '\0') ||
                     (key.size() == 2 && key[0] == '\0' && isKnownScan(key[1]));
  if (!valid) fail("byte " + std::to_string(step) + ": key " + quoted(key) + " is no key code");
}

}  // namespace

// Reads the input in pairs: a byte that controls the timing, then the byte the terminal sends. A
// last byte without a partner is not fed. The clock is the check's own and runs only forward, so a
// failing input fails the same way each time.
void checkKeyDecoder(std::string_view input) {
  KeyDecoder decoder;
  Millis now{0};
  std::size_t fed = 0;
  std::size_t keysOut = 0;

  const auto take = [&](std::size_t step) {
    // Takes keys until none is ready at this time, before the deadline is looked at.
    while (auto key = decoder.next(now)) {
      checkKey(*key, step);
      // Every key is made of at least one byte the terminal sent.
      if (++keysOut > fed)
        fail("byte " + std::to_string(step) + ": " + std::to_string(keysOut) + " keys from " +
             std::to_string(fed) + " bytes");
    }
    if (const auto due = decoder.deadline()) {
      // A deadline already past would make the key wait spin; one further
      // off than the Escape time-out would hold a key back.
      if (*due <= now || *due > now + KeyDecoder::kEscapeTimeout)
        fail("byte " + std::to_string(step) + ": deadline " + std::to_string(due->count()) +
             " at time " + std::to_string(now.count()));
    }
  };

  for (std::size_t at = 0; at + 1 < input.size(); at += 2) {
    const auto timing = static_cast<std::uint8_t>(input[at]);
    const char byte = input[at + 1];
    const std::size_t step = at / 2;
    if (timing & kWaitForDeadline) {
      if (const auto due = decoder.deadline()) {
        // The deadline can already lie in the past when earlier steps took no keys; the maximum
        // keeps the clock from running back.
        now = std::max(now, *due);
        take(step);
        // Reaching the deadline must be enough: at that very time the decoder has to settle what
        // it held back.
        if (decoder.deadline())
          fail("byte " + std::to_string(step) + ": still waiting after its deadline");
      }
    }
    // The low three bits choose the silence before this byte, so a sequence can arrive whole or be
    // broken by a pause.
    now += Millis{kGaps[timing & 0x07]};
    decoder.feed(byte, now);
    ++fed;
    // Without this flag the bytes pile up, so the decoder must also cope with several fed before a
    // key is asked for.
    if (timing & kTakeKeys) take(step);
  }
  // The program waits at most until the deadline; after it nothing waits.
  const std::size_t last = input.size() / 2;
  take(last);
  if (const auto due = decoder.deadline()) {
    now = *due;
    take(last);
    if (decoder.deadline()) fail("still waiting after the last deadline");
  }
}

// ---- trucknum.dat

void checkTruckFile(std::string_view input) {
  constexpr std::size_t kSize = TruckRecord::kSize;
  {
    // A record shorter than its full size decodes as if zero bytes followed, and bytes beyond it
    // are ignored; the expected encoding is built to match.
    std::string first(input.substr(0, kSize));
    first.resize(kSize, '\0');
    const std::string again = TruckRecord::decode(input).encode();
    if (again != first)
      fail("encode(decode(b)) " + quoted(again) + " is not b " + quoted(first));
  }

  MemoryFileSystem files;
  files.put(kTruckFileName, std::string(input));
  // Whatever the bytes are, no step here may raise an error, apart from the reading of record 0.
  try {
    TruckFile file(files);
    const int count = file.countTruckRecords();
    // The division drops a trailing part: two records and five bytes count as two.
    if (static_cast<std::size_t>(count) != input.size() / kSize)
      fail("countTruckRecords " + std::to_string(count) + " of " + std::to_string(input.size()) +
           " bytes");

    std::vector<TruckRecord> records;
    for (int n = 1; n <= count; ++n) {
      const std::string_view stored = input.substr(static_cast<std::size_t>(n - 1) * kSize, kSize);
      records.push_back(file.readTruckRecord(n));
      if (records.back().encode() != stored)
        fail("record " + std::to_string(n) + " " + quoted(stored) + " does not encode back");
    }
    // With two records and five bytes, reading record 3 must give those five with zeros after
    // them; with nothing left over it reads as an empty record.
    const TruckRecord beyond = file.readTruckRecord(count + 1);
    if (!(beyond == TruckRecord::decode(input.substr(static_cast<std::size_t>(count) * kSize))))
      fail("the record after the last does not read as the bytes left over");
    expectError(err::badRecordNumber, [&] { file.readTruckRecord(0); }, "readTruckRecord(0)");

    TruckIndex index;
    TruckRecord work;
    index.loadTruckIndex(file, count, work);
    if (index.size() != count) fail("index of " + std::to_string(index.size()) + " entries");
    if (count > 0 && !(work == records.back())) fail("work area is not the last record");
    // Slot 0 is unused. As the index has count entries, numbers in range without a repeat prove
    // that it holds each record once.
    std::vector<bool> seen(static_cast<std::size_t>(count) + 1, false);
    std::set<std::string> keys;
    const auto& entries = index.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const auto& entry = entries[i];
      if (entry.recordNumber < 1 || entry.recordNumber > count ||
          seen[static_cast<std::size_t>(entry.recordNumber)])
        fail("index entry " + std::to_string(i) + " has record number " +
             std::to_string(entry.recordNumber));
      seen[static_cast<std::size_t>(entry.recordNumber)] = true;
      const auto& record = records[static_cast<std::size_t>(entry.recordNumber - 1)];
      if (entry.truckKey != TruckIndex::keyOf(record.truckNumber))
        fail("index key " + quoted(entry.truckKey) + " is not that of record " +
             std::to_string(entry.recordNumber));
      // Equal keys may stand side by side, since arbitrary bytes can give two trucks the same
      // number.
      if (i > 0 && entries[i - 1].truckKey > entry.truckKey)
        fail("index out of order at " + std::to_string(i) + ": " + quoted(entries[i - 1].truckKey) +
             " before " + quoted(entry.truckKey));
      keys.insert(entry.truckKey);
    }
    for (const auto& key : keys) {
      // Cleared for each search, so a record left from the one before cannot pass for a result.
      work = TruckRecord{};
      const auto found = index.findTruck(key, file, work);
      if (!found || *found < 1 || *found > count)
        fail("findTruck " + quoted(key) + " finds no record");
      // With duplicate keys any of their records will do, so the test compares the key and the
      // work area with the record that was found.
      const auto& record = records[static_cast<std::size_t>(*found - 1)];
      if (TruckIndex::keyOf(record.truckNumber) != key || !(work == record))
        fail("findTruck " + quoted(key) + " gives record " + std::to_string(*found) +
             ", which is another truck");
    }
    // A number stored nowhere is not found, and leaves the work area alone;
    // the same with blanks after it is found exactly when it is stored.
    std::string absent;
    // Counts up until the text is not among the keys; the set is finite, so the loop ends.
    for (int n = 0; absent.empty() || keys.count(absent) != 0; ++n) absent = "\x01" + std::to_string(n);
    work = TruckRecord{};
    work.truckNumber = "untouched";
    if (index.findTruck(absent, file, work) || work.truckNumber != "untouched")
      fail("findTruck " + quoted(absent) + " finds a truck or touches the work area");
    for (const auto& key : keys) {
      // A key of full length has no room for blanks behind it.
      if (key.size() >= TruckRecord::kNumberLength) continue;
      if (index.findTruck(key + "  ", file, work) != index.findTruck(key, file, work))
        fail("findTruck " + quoted(key + "  ") + " is not the truck " + quoted(key));
    }

    // Rewriting a record with what it holds changes no byte; appending
    // replaces a trailing part of a record and counts one more.
    if (count > 0) {
      file.writeTruckRecord(records.front(), 1);
      if (files.content(kTruckFileName) != input) fail("rewriting record 1 as read changes the file");
    }
    // When the file holds a full record this copies truck 1, so its key is in the index twice from
    // here on.
    const TruckRecord added = TruckRecord::decode(input);
    file.writeTruckRecord(added, count + 1);
    const std::string& now = files.content(kTruckFileName);
    // The part of a record at the end must be overwritten, not kept: two records and five bytes
    // grow to exactly three records, with the first two unchanged.
    if (file.countTruckRecords() != count + 1 ||
        now.size() != static_cast<std::size_t>(count + 1) * kSize ||
        now.compare(0, static_cast<std::size_t>(count) * kSize, input.substr(0, static_cast<std::size_t>(count) * kSize)) != 0)
      fail("appending record " + std::to_string(count + 1) + " leaves the file wrong");
    // The record is in the file before its entry joins the index, because findTruck reads it from
    // there. The keys are compared rather than the record numbers, as an earlier truck with the
    // same key may be the one found.
    index.addTruckIndexEntry(added, count + 1);
    work = TruckRecord{};
    const auto found = index.findTruck(TruckIndex::keyOf(added.truckNumber), file, work);
    if (!found || TruckIndex::keyOf(work.truckNumber) != TruckIndex::keyOf(added.truckNumber))
      fail("the appended truck " + quoted(added.truckNumber) + " is not found");
  } catch (const ProgramError& error) {
    failUnexpected(error, "trucknum.dat " + quoted(input.substr(0, 64)));
  }
}

// ---- config.dat

void checkColourFile(std::string_view input) {
  MemoryFileSystem files;
  files.put(kColourFileName, std::string(input));
  try {
    ColourFile file(files);
    ColourScheme scheme;
    file.readColourScheme(scheme);
    const ColourScheme defaults = defaultColourScheme();
    for (int i = 0; i < ColourScheme::kEntries; ++i) {
      const int value = scheme.entry(i);
      const auto where = [&] {
        return "config.dat " + quoted(input.substr(0, 24)) + " entry " + std::to_string(i) + " = " +
               std::to_string(value);
      };
      if (value < 0 || value > ColourScheme::highestColour(i)) fail(where() + ": out of its range");
      // Each entry is a signed 16-bit number, low byte first, so entry i begins at byte 2 * i.
      const auto at = static_cast<std::size_t>(2 * i);
      // An entry cut short by the end of the file has its low byte only.
      int stored = -1;
      if (at < input.size()) {
        const unsigned high = at + 1 < input.size() ? static_cast<unsigned char>(input[at + 1]) : 0u;
        // Bytes 07 00 give 7 and FF FF gives -1. An entry wholly beyond the end keeps the -1 set
        // above, and both kinds of -1 call for the default.
        stored = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned char>(input[at]) | high << 8));
      }
      const bool usable = stored >= 0 && stored <= ColourScheme::highestColour(i);
      if (value != (usable ? stored : defaults.entry(i)))
        fail(where() + ": neither the stored colour nor the default");
    }

    file.writeColourScheme(scheme);
    const std::string& now = files.content(kColourFileName);
    // A short file grows to the size of the scheme; a longer one keeps its length and the bytes
    // behind the scheme.
    if (now.size() != std::max(input.size(), ColourScheme::kSize) ||
        (input.size() > ColourScheme::kSize &&
         now.compare(ColourScheme::kSize, std::string::npos, input.substr(ColourScheme::kSize)) != 0))
      fail("writing the scheme changes config.dat beyond its record");
    ColourScheme again;
    file.readColourScheme(again);
    if (!(again == scheme)) fail("the scheme written does not read back");
  } catch (const ProgramError& error) {
    failUnexpected(error, "config.dat " + quoted(input.substr(0, 24)));
  }
}

// ---- count.dat

void checkNumberFile(std::string_view input) {
  constexpr std::string_view kName = "count.dat";
  MemoryFileSystem files;
  files.put(kName, std::string(input));
  std::vector<double> numbers;
  try {
    FileNumberReader reader(piecesOf(files.open(kName, OpenMode::readOnly)));
    // Asks atEnd before each read, so an error other than the overflow is never due inside the
    // loop.
    while (!reader.atEnd()) {
      // Each number takes at least one byte of the file.
      if (numbers.size() >= input.size()) fail("more numbers than bytes: the reader does not move on");
      const auto raised = errorOf([&] { numbers.push_back(reader.readFileNumber()); });
      if (raised == err::overflow) return;  // a number beyond any double: the readers stop there
      if (raised) fail("readFileNumber before the end raised error " + std::to_string(*raised));
      if (!std::isfinite(numbers.back())) fail("readFileNumber gave no finite number");
      // Both readers take the numbers as whole ones: record numbers, counts.
      checkRounding(numbers.back());
    }
    // Asked twice because the end must hold: a further read may not give a number or a different
    // error.
    expectError(err::inputPastEndOfFile, [&] { reader.readFileNumber(); }, "readFileNumber at the end");
    expectError(err::inputPastEndOfFile, [&] { reader.readFileNumber(); }, "readFileNumber again at the end");
  } catch (const ProgramError& error) {
    failUnexpected(error, "count.dat " + quoted(input.substr(0, 64)));
  }

  // The numbers as the program writes them, one a line, read back the same.
  std::string written;
  std::vector<float> amounts;
  for (const double value : numbers) {
    // Amounts are written as floats, and a double beyond their range cannot be converted.
    if (std::fabs(value) > FLT_MAX) continue;
    amounts.push_back(static_cast<float>(value));
    written += formatFileNumber(amounts.back()) + "\r\n";
  }
  try {
    FileNumberReader reader(written);
    for (const float amount : amounts) {
      if (reader.atEnd()) fail("written numbers " + quoted(written) + " end too soon");
      // The file text is read by the reader this time, not by parseNumber, and must meet the same
      // rules as in checkFloat.
      checkReadBack(amount, formatDisplayNumber(amount), formatFileNumber(amount), reader.readFileNumber());
    }
    // The line end after the last number must not count as one more number.
    if (!reader.atEnd()) fail("written numbers " + quoted(written) + " are not at the end after the last");
  } catch (const ProgramError& error) {
    failUnexpected(error, "written numbers " + quoted(written));
  }
}

// ---- del.dat and the purge

namespace {

// Record n of the made-up trucknum.dat: every byte tells which record it is.
std::string madeUpRecord(int n) {
  TruckRecord record;
  record.setTruckNumber("R" + std::to_string(n));
  // Record 2 holds 2000, 2001 and so on, so a record moved, repeated or mixed with another shows
  // in the bytes.
  float value = static_cast<float>(n) * 1000.0f;
  for (const auto figure : kTruckFigures) record.*figure = value++;
  record.annualFuelCost = -static_cast<float>(n);
  return record.encode();
}

// Whether `amount` is the number read, stored as a single-precision amount:
// rounded to the nearest, or beyond single precision far beyond any record
// number (never a NaN).
bool asAmount(double number, float amount) {
  // The test keeps the conversion within a float's range. A number such as 1E+39 may instead come
  // back as the largest float or as infinity, with its sign kept.
  if (std::fabs(number) <= FLT_MAX) return amount == static_cast<float>(number);
  return !std::isnan(amount) && std::fabs(amount) >= FLT_MAX && (amount < 0) == (number < 0);
}

// Every mark of the list, in order.
std::vector<float> readDeletionMarks(FileSystem& files) {
  std::vector<float> marks;
  DeletionMarkReader reader(files);
  while (const auto mark = reader.next()) marks.push_back(*mark);
  return marks;
}

}  // namespace

void checkDeletionList(std::string_view input) {
  // The first byte sets how many whole records the truck file has, the second how many bytes of a
  // broken one follow them, and the rest is the deletion list. Inputs of under two bytes give an
  // empty list.
  const int records = input.empty() ? 0 : static_cast<unsigned char>(input[0]) % kMostPurgeRecords;
  const std::size_t cutShort = input.size() < 2 ? 0 : static_cast<unsigned char>(input[1]) % TruckRecord::kSize;
  const std::string list(input.substr(std::min<std::size_t>(input.size(), 2)));
  std::string trucks;
  for (int n = 1; n <= records; ++n) trucks += madeUpRecord(n);
  trucks += std::string(cutShort, static_cast<char>(0xEE));

  // What the list holds, read as the shared reader reads it.
  std::vector<double> numbers;
  // An overflow ends the reading, and numbers keeps what came before it; the later steps are
  // judged by both.
  bool overflows = false;
  {
    FileNumberReader reader(list);
    while (!reader.atEnd()) {
      if (numbers.size() > list.size()) fail("del.dat " + quoted(list) + ": the reader does not move on");
      try {
        numbers.push_back(reader.readFileNumber());
      } catch (const ProgramError& error) {
        if (error.number() != err::overflow) failUnexpected(error, "del.dat " + quoted(list));
        overflows = true;
        break;
      }
    }
  }
  const auto what = [&] { return "del.dat " + quoted(list.substr(0, 80)); };
  // Whether the marks name record n: only the whole number n itself does.
  std::vector<float> marks;
  // Looks at marks when it is called, not when it is made, so it answers no for every record until
  // the marks are read below. A mark of 2.5, 0 or -1 names no record.
  const auto listed = [&](int n) {
    return std::any_of(marks.begin(), marks.end(), [&](float m) { return m == static_cast<float>(n); });
  };

  MemoryFileSystem files;
  files.put(kTruckFileName, trucks);
  files.put(kDeletionListName, list);

  float first = 0;
  try {
    first = firstDeletionMark(files);
  } catch (const ProgramError& error) {
    failUnexpected(error, "firstDeletionMark of " + what());
  }
  // An empty list gives 0, and so does one whose very first number overflows: firstDeletionMark
  // may not raise there. An overflow further on must not disturb the first mark either.
  if (!(numbers.empty() ? first == 0 : asAmount(numbers[0], first)))
    fail("firstDeletionMark of " + what() + " is " + floatText(first));

  // If the reading raises, the assignment never happens and marks stays empty.
  const auto raised = errorOf([&] { marks = readDeletionMarks(files); });
  if (overflows) {
    if (raised != err::overflow) fail("readDeletionMarks of " + what() + " does not raise the overflow");
  } else {
    if (raised) fail("readDeletionMarks of " + what() + " raised error " + std::to_string(*raised));
    if (marks.size() != numbers.size())
      fail("readDeletionMarks of " + what() + " gives " + std::to_string(marks.size()) + " marks, not " +
           std::to_string(numbers.size()));
    for (std::size_t i = 0; i < marks.size(); ++i)
      if (!asAmount(numbers[i], marks[i]))
        fail("readDeletionMarks of " + what() + ": mark " + std::to_string(i + 1) + " is " + floatText(marks[i]));

    const std::vector<bool> marked = markedRecords(marks, records);
    // The vector is indexed by record number, so it has one slot more than there are records, and
    // slot 0 stays unmarked.
    if (marked.size() != static_cast<std::size_t>(records) + 1 || marked[0])
      fail("markedRecords of " + what() + " has the wrong shape");
    for (int n = 1; n <= records; ++n) {
      if (marked[static_cast<std::size_t>(n)] != listed(n))
        fail("markedRecords of " + what() + ": record " + std::to_string(n) +
             (listed(n) ? " listed but not marked" : " marked but not listed"));
    }

    // A mark added to a damaged list is read back after what was there.
    MemoryFileSystem appended;
    appended.put(kDeletionListName, list);
    const int added = records + 1;
    try {
      // The list may end in the middle of a line. With three records and a list of "12", the new
      // mark 4 must read back as 12 and 4, not as 124.
      appendDeletionMark(appended, added);
      const std::vector<float> after = readDeletionMarks(appended);
      std::vector<float> expected = marks;
      expected.push_back(static_cast<float>(added));
      // Comparing bits rather than values also notices a 0 that turned into -0.
      if (after.size() != expected.size() ||
          !std::equal(after.begin(), after.end(), expected.begin(),
                      [](float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }))
        fail("appending " + std::to_string(added) + " to " + what() + " reads back as " +
             std::to_string(after.size()) + " marks, not the old " + std::to_string(marks.size()) + " and the new one");
    } catch (const ProgramError& error) {
      failUnexpected(error, "appending to " + what());
    }
  }

  // The purge: the records not marked, in their order, whole records only.
  // It lives below the screens, the keyboard and the printer, so it cannot
  // reach them.
  TruckFile truckFile(files);
  // Called on the spot; the result is empty only when the purge stopped at an overflow that the
  // list really contains.
  const auto purged = [&]() -> std::optional<PurgeResult> {
    try {
      return purgeMarkedRecords(files, truckFile);
    } catch (const ProgramError& error) {
      if (!overflows || error.number() != err::overflow) failUnexpected(error, "purge with " + what());
    }
    return std::nullopt;
  }();
  if (!purged) {
    // A purge that stops must be all or nothing: both files keep their bytes and no work file
    // stays.
    if (files.content(kTruckFileName) != trucks || files.content(kDeletionListName) != list ||
        files.exists(kPurgeWorkFileName))
      fail("a purge that failed with " + what() + " changed the files");
    return;
  }
  // With three records and a mark on 2, records 1 and 3 remain and the result reports 3 before and
  // 2 after. The broken record at the end is not expected back.
  std::string expected;
  int kept = 0;
  for (int n = 1; n <= records; ++n) {
    if (listed(n)) continue;
    expected += madeUpRecord(n);
    ++kept;
  }
  if (files.content(kTruckFileName) != expected)
    fail("the purge with " + what() + " over " + std::to_string(records) + " records leaves " +
         std::to_string(files.content(kTruckFileName).size()) + " bytes, not the " + std::to_string(kept) + " records kept");
  if (purged->recordsBefore != records || purged->recordsAfter != kept)
    fail("the purge with " + what() + " reports " + std::to_string(purged->recordsBefore) + " -> " +
         std::to_string(purged->recordsAfter) + " records");
  if (files.exists(kDeletionListName) || files.exists(kSetAsideListName) || files.exists(kPurgeWorkFileName))
    fail("the purge with " + what() + " leaves a work file or the list behind");
  try {
    // The TruckFile was made before the purge, so this shows that it now reads the file put in
    // place and not the former one.
    if (truckFile.countTruckRecords() != kept) fail("after the purge the truck file is not the new one");
  } catch (const ProgramError& error) {
    failUnexpected(error, "the truck file after the purge");
  }
}

std::span<const NamedCheck> allChecks() {
  // Static storage keeps the span valid after the return. The size must match the entries: a
  // larger one would add entries without a function to call.
  static constexpr std::array<NamedCheck, 8> kChecks{{
      {"number_text", checkNumberText},
      {"key_decoder", checkKeyDecoder},
      {"truck_file", checkTruckFile},
      {"colour_file", checkColourFile},
      {"number_file", checkNumberFile},
      {"deletion_list", checkDeletionList},
      {"csv_reader", checkCsvReader},
      {"command_line", checkCommandLine},
  }};
  return kChecks;
}

int runFuzzCheck(void (*check)(std::string_view), const std::uint8_t* data, std::size_t size) {
  try {
    check(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const CheckFailure& failure) {
    std::fprintf(stderr, "check failed: %s\n", failure.what());
    // libFuzzer treats the abort as a crash and reports the input. An exception of another type is
    // not caught here, so it does not count as a passed check either.
    std::abort();
  }
  return 0;
}

}  // namespace lodewise::fuzz
