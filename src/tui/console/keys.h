#pragma once
// Key codes as the console delivers them: an ordinary key is one byte, an
// extended key is the byte 0 followed by its scan code.

#include <optional>
#include <string>
#include <string_view>

namespace lodewise::keys {

inline constexpr char kEnter = 13;
inline constexpr char kBackspace = 8;
inline constexpr char kEscape = 27;

// Scan codes of the extended keys the program knows.
inline constexpr char kF1Scan = ';';
inline constexpr char kF2Scan = '<';
inline constexpr char kF3Scan = '=';
inline constexpr char kF4Scan = '>';
inline constexpr char kF5Scan = '?';
inline constexpr char kF6Scan = '@';
inline constexpr char kF7Scan = 'A';
inline constexpr char kF8Scan = 'B';
inline constexpr char kF9Scan = 'C';
inline constexpr char kF10Scan = 'D';
inline constexpr char kHomeScan = 'G';
inline constexpr char kUpScan = 'H';
inline constexpr char kPageUpScan = 'I';
inline constexpr char kLeftScan = 'K';
inline constexpr char kRightScan = 'M';
inline constexpr char kEndScan = 'O';
inline constexpr char kDownScan = 'P';
inline constexpr char kPageDownScan = 'Q';
inline constexpr char kInsertScan = 'R';
inline constexpr char kDeleteScan = 'S';

inline std::string extended(char scan) { return std::string{'\0', scan}; }

// Escape followed by a digit, and Alt with a digit, which terminals send as
// the same two bytes, arrive as one key of its own: the scan codes a PC
// keyboard gives Alt-1 to Alt-9 (0x78-0x80) and Alt-0 (0x81). Whether it is
// the digit's function key or the digit depends on where it is typed
// (ActionKeys, tui/console/action_keys.h); no screen ever sees this code.
inline constexpr unsigned char kAlt1Scan = 0x78;
inline constexpr unsigned char kAlt0Scan = 0x81;
inline std::string escapeDigit(char digit) {
  const int scan = digit == '0' ? kAlt0Scan : kAlt1Scan + (digit - '1');
  return extended(static_cast<char>(scan));
}
// The digit of an Escape-digit key; nothing for any other key.
inline std::optional<char> escapedDigit(std::string_view key) {
  if (key.size() != 2 || key[0] != '\0') return std::nullopt;
  const int scan = static_cast<unsigned char>(key[1]);
  if (scan < kAlt1Scan || scan > kAlt0Scan) return std::nullopt;
  return scan == kAlt0Scan ? '0' : static_cast<char>('1' + (scan - kAlt1Scan));
}
// Function key n (1-10): F1 is 0 and ';', F10 is 0 and 'D'.
inline std::string functionKey(int n) { return extended(static_cast<char>(kF1Scan + (n - 1))); }

inline const std::string enter{kEnter};
inline const std::string backspace{kBackspace};
inline const std::string f1 = extended(kF1Scan);
inline const std::string f2 = extended(kF2Scan);
inline const std::string f4 = extended(kF4Scan);
inline const std::string f6 = extended(kF6Scan);
inline const std::string f7 = extended(kF7Scan);
inline const std::string f8 = extended(kF8Scan);
inline const std::string f9 = extended(kF9Scan);
inline const std::string f10 = extended(kF10Scan);
inline const std::string up = extended(kUpScan);
inline const std::string down = extended(kDownScan);
inline const std::string left = extended(kLeftScan);
inline const std::string right = extended(kRightScan);
inline const std::string del = extended(kDeleteScan);

// The character with code 1 that the answer-field editor appends to an
// answer ended with F1.
inline constexpr char kEndMark = 1;

}  // namespace lodewise::keys
