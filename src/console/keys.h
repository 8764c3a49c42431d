#pragma once
// Key codes as the console delivers them: an ordinary key is one byte, an
// extended key is the byte 0 followed by its scan code.

#include <string>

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

inline const std::string enter{kEnter};
inline const std::string backspace{kBackspace};
inline const std::string f1 = extended(kF1Scan);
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
