#pragma once
// What must hold for any input to the readers of damaged data: the number
// text, the key decoder and the readers of the data files. Each check takes
// any bytes and returns when every promise holds; a broken promise throws
// CheckFailure saying what was seen. The fuzz targets and the corpus test
// call the same functions, so an input the fuzzer once found keeps being
// checked by the ordinary test suite.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace lodewise::fuzz {

class CheckFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// parseNumber of the input as text; the display and file forms of every
// float whose bits are an aligned group of four input bytes (little-endian),
// and of the parsed value; roundToWhole of the parsed value.
void checkNumberText(std::string_view input);

// The input as pairs of bytes: a timing byte, then the byte the terminal
// sends. The timing byte's low three bits pick the gap before the byte
// (kGaps below); 0x08 takes every ready key after it; 0x10 first waits
// until the decoder's deadline, as the program's key wait does.
void checkKeyDecoder(std::string_view input);
inline constexpr int kGaps[8] = {0, 1, 20, 49, 50, 999, 1000, 5000};
inline constexpr std::uint8_t kTakeKeys = 0x08;
inline constexpr std::uint8_t kWaitForDeadline = 0x10;

// The input as trucknum.dat: counting, reading and rewriting every record,
// the index built from them and findTruck of every stored key; the input's
// first bytes as one record through decode and encode.
void checkTruckFile(std::string_view input);

// The input as config.dat: the scheme read from it, written and read back.
void checkColourFile(std::string_view input);

// The input as count.dat, or any file of numbers: numbers read with
// FileNumberReader until the file is at its end, then written in the file
// form and read again.
void checkNumberFile(std::string_view input);

// The input as del.dat over a trucknum.dat the input's first two bytes
// describe: byte 0 % 64 records (each of distinct bytes), then byte 1 % 118
// bytes of a record cut short. The rest is del.dat, read by the readers of
// the deletion marks, appended to, and purged with.
void checkDeletionList(std::string_view input);
inline constexpr int kMostPurgeRecords = 64;

// The input as a file given to import: byte 0 picks the size of the pieces
// the reader is given (1 + byte % 64), byte 1 its limit on a record
// (4 x (byte + 1)); the rest is the text. Read in pieces with the limit it
// gives the records of the whole text, or refuses a record too long before
// it has read far past it; the records written as CSV read back the same.
void checkCsvReader(std::string_view input);

// The input as the program's arguments, apart by NUL bytes: each is read or
// refused as a misuse; what is read is of the command table (options with
// their values, operands within their number), and the same arguments said
// in the plainest way are read to the same.
void checkCommandLine(std::string_view input);

struct NamedCheck {
  std::string_view target;  // the fuzz target and its corpus folder
  void (*check)(std::string_view input);
};
std::span<const NamedCheck> allChecks();

// The body of a fuzz target: a broken promise is printed and aborts, so
// libFuzzer keeps the input as a crash.
int runFuzzCheck(void (*check)(std::string_view), const std::uint8_t* data, std::size_t size);

// The bytes as C-escaped text, for messages.
std::string escaped(std::string_view bytes);

}  // namespace lodewise::fuzz
