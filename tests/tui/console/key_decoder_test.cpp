/*
 * Feeds terminal byte sequences, with made-up times, to a KeyDecoder and compares the key codes
 * that come out. The table suites go through decode(), which feeds everything at time 0 and drains
 * twice. The timing tests call feed(), next() and deadline() directly to pin the 50 ms Escape
 * time-out and the longer window in which a digit still joins an Escape already delivered. The
 * last test sends random bytes through one decoder and checks only the form of each key.
 */
#include "tui/console/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tui/console/keys.h"

namespace lodewise {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::string>;

std::string ext(char scan) { return keys::extended(scan); }
std::string one(char c) { return std::string{c}; }

// The extended keys are two bytes, a zero and a scan code; kEsc is the exception, a single byte.
const std::string kF1 = ext(keys::kF1Scan), kF2 = ext(keys::kF2Scan), kF3 = ext(keys::kF3Scan),
                  kF4 = ext(keys::kF4Scan), kF5 = ext(keys::kF5Scan), kF6 = ext(keys::kF6Scan),
                  kF7 = ext(keys::kF7Scan), kF8 = ext(keys::kF8Scan), kF9 = ext(keys::kF9Scan),
                  kF10 = ext(keys::kF10Scan), kUp = ext(keys::kUpScan),
                  kDown = ext(keys::kDownScan), kLeft = ext(keys::kLeftScan),
                  kRight = ext(keys::kRightScan), kHome = ext(keys::kHomeScan),
                  kEnd = ext(keys::kEndScan), kPgUp = ext(keys::kPageUpScan),
                  kPgDn = ext(keys::kPageDownScan), kIns = ext(keys::kInsertScan),
                  kDel = ext(keys::kDeleteScan), kEsc = one(keys::kEscape);
// Escape and a digit: one key, which the place it is typed at takes as the
// function key or as the digit.
std::string escDigit(char digit) { return keys::escapeDigit(digit); }

// Takes keys until none is ready at this moment. The clock stands still during the loop, so an
// Escape still inside its time-out stays in the decoder.
Keys drain(KeyDecoder& decoder, Millis now) {
  Keys keys;
  while (auto key = decoder.next(now)) keys.push_back(*key);
  return keys;
}

// All bytes arrive at once, as a terminal writes a sequence; then the clock
// is moved well past every time-out so a trailing lone Escape is delivered.
Keys decode(const std::string& bytes) {
  KeyDecoder decoder;
  for (char b : bytes) decoder.feed(b, 0ms);
  // Keys that are complete at once come out here. For a lone "\x1b" this drain is empty and the
  // later one gives kEsc.
  Keys keys = drain(decoder, 0ms);
  for (const auto& key : drain(decoder, 5000ms)) keys.push_back(key);
  return keys;
}

struct Case {
  const char* name;
  std::string bytes;
  Keys expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DecodesTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecodesTable, GivesTheKeyCodes) {
  const Case& c = GetParam();
  EXPECT_EQ(decode(c.bytes), c.expected) << c.name;
}

// The name becomes part of the test name, so it may hold only letters, digits and underscores and
// must be unique within its suite.
std::string nameOf(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// Several bytes share one key: "\r" and "\n" are both Enter, "\x7f" and "\b" both Backspace. The
// zero byte is dropped, since on its own it would look like the first half of an extended key; its
// case needs the explicit length 3 to get past the zero.
INSTANTIATE_TEST_SUITE_P(
    OrdinaryKeys, DecodesTable,
    ::testing::Values(
        Case{"Letters", "aZ", {"a", "Z"}}, Case{"Printables", " ~09", {" ", "~", "0", "9"}},
        Case{"EnterFromCarriageReturn", "\r", {one(keys::kEnter)}},
        Case{"EnterFromLineFeed", "\n", {one(keys::kEnter)}},
        Case{"BackspaceFromDel", "\x7f", {one(keys::kBackspace)}},
        Case{"BackspaceFromCtrlH", "\b", {one(keys::kBackspace)}},
        Case{"TabAsItself", "\t", {"\t"}}, Case{"CtrlCAsItself", "\x03", {"\x03"}},
        Case{"NulDropped", std::string{"a\0b", 3}, {"a", "b"}},
        Case{"LoneEscapeAfterTimeOut", "\x1b", {kEsc}}),
    nameOf);

// Modifier parameters do not change the key: "\x1b[1;5A" is plain Up. The swallowed cases end in z
// to show where the sequence stopped: a byte too few would leak out as a key, a byte too many
// would eat the z.
INSTANTIATE_TEST_SUITE_P(
    Xterm, DecodesTable,
    ::testing::Values(
        Case{"CursorNormalMode", "\x1b[A\x1b[B\x1b[D\x1b[C", {kUp, kDown, kLeft, kRight}},
        Case{"CursorApplicationMode", "\x1bOA\x1bOB\x1bOD\x1bOC", {kUp, kDown, kLeft, kRight}},
        Case{"HomeEnd", "\x1b[H\x1b[F\x1bOH\x1bOF", {kHome, kEnd, kHome, kEnd}},
        Case{"F1ToF4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {kF1, kF2, kF3, kF4}},
        Case{"F5ToF10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
             {kF5, kF6, kF7, kF8, kF9, kF10}},
        Case{"EditingBlock", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {kIns, kDel, kPgUp, kPgDn}},
        Case{"ShiftF1", "\x1b[1;2P", {kF1}}, Case{"CtrlUp", "\x1b[1;5A", {kUp}},
        Case{"AltShiftLeft", "\x1b[1;4D", {kLeft}}, Case{"CtrlDelete", "\x1b[3;5~", {kDel}},
        Case{"ShiftF10", "\x1b[21;2~", {kF10}},
        Case{"OldStyleModifiedF1", "\x1bO2P", {kF1}},
        Case{"F11F12Swallowed", "\x1b[23~\x1b[24~z", {"z"}},
        Case{"BackTabSwallowed", "\x1b[Zz", {"z"}},
        Case{"KeypadBeginSwallowed", "\x1b[Ez", {"z"}},
        Case{"MouseReportSwallowed", "\x1b[<0;10;5Mz", {"z"}},
        Case{"DeviceReplySwallowed", "\x1b[?1;2cz", {"z"}},
        Case{"BracketedPasteMarksSwallowed", "\x1b[200~ab\x1b[201~", {"a", "b"}},
        Case{"OverlongParametersSwallowed",
             "\x1b[" + std::string(40, '1') + "~z", {"z"}}),
    nameOf);

INSTANTIATE_TEST_SUITE_P(
    TmuxAndScreen, DecodesTable,
    ::testing::Values(
        Case{"FunctionKeys", "\x1bOP\x1bOS\x1b[15~\x1b[21~", {kF1, kF4, kF5, kF10}},
        Case{"HomeEndAsVt220", "\x1b[1~\x1b[4~", {kHome, kEnd}},
        Case{"CursorApplicationMode", "\x1bOA\x1bOB", {kUp, kDown}},
        Case{"InsertDelete", "\x1b[2~\x1b[3~", {kIns, kDel}},
        Case{"ExtendedKeysWithModifiers", "\x1b[1;5D\x1b[1;2S\x1b[19;5~", {kLeft, kF4, kF8}},
        Case{"AltPrefixedArrow", "\x1b\x1b[A", {kUp}}),
    nameOf);

// In "\x1b[[A" the second bracket must not be taken as the end of the sequence, or the A would
// come out as a letter.
INSTANTIATE_TEST_SUITE_P(
    LinuxConsole, DecodesTable,
    ::testing::Values(
        Case{"F1ToF5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {kF1, kF2, kF3, kF4, kF5}},
        Case{"F6ToF10", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {kF6, kF7, kF8, kF9, kF10}},
        Case{"HomeEnd", "\x1b[1~\x1b[4~", {kHome, kEnd}},
        Case{"CursorKeys", "\x1b[A\x1b[D", {kUp, kLeft}},
        Case{"KeypadFiveSwallowed", "\x1b[Gz", {"z"}},
        Case{"UnknownBracketKeySwallowed", "\x1b[[Fz", {"z"}}),
    nameOf);

// Here the last byte carries the modifier: '$', '^' and '@' end a sequence just as '~' does, and
// arrows may end in small letters. The keypad letters p to y stand for 0 to 9.
INSTANTIATE_TEST_SUITE_P(
    Rxvt, DecodesTable,
    ::testing::Values(
        Case{"F1ToF4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {kF1, kF2, kF3, kF4}},
        Case{"HomeEnd", "\x1b[7~\x1b[8~", {kHome, kEnd}},
        Case{"ShiftInsert", "\x1b[2$", {kIns}}, Case{"CtrlF1", "\x1b[11^", {kF1}},
        Case{"CtrlShiftDelete", "\x1b[3@", {kDel}},
        Case{"ShiftArrows", "\x1b[a\x1b[b\x1b[c\x1b[d", {kUp, kDown, kRight, kLeft}},
        Case{"CtrlArrows", "\x1bOa\x1bOd", {kUp, kLeft}},
        Case{"KeypadApplicationMode", "\x1bOp\x1bOy\x1bOn\x1bOM", {"0", "9", ".", one(keys::kEnter)}}),
    nameOf);

// The literals are split after \x1b because a hexadecimal escape takes in every hex digit that
// follows, so "\x1b1" would not be Escape and 1.
INSTANTIATE_TEST_SUITE_P(
    EscapeDigit, DecodesTable,
    ::testing::Values(Case{"OneToNine", "\x1b" "1\x1b" "5\x1b" "9", {escDigit('1'), escDigit('5'), escDigit('9')}},
                      Case{"Zero", "\x1b" "0", {escDigit('0')}},
                      Case{"AltLetterSwallowed", "\x1bxz", {"z"}},
                      Case{"AltEnterSwallowed", "\x1b\rz", {"z"}}),
    nameOf);

// Characters come out as their code page 437 byte, so the two bytes of U+00E9 give "\x82". The
// smiley's place in that page is 1, a control byte, so it yields no key. A character cut short is
// dropped, but the byte that cut it is decoded afresh.
INSTANTIATE_TEST_SUITE_P(
    Utf8, DecodesTable,
    ::testing::Values(Case{"LatinLetter", "\xc3\xa9", {"\x82"}},
                      Case{"BoxDrawing", "\xe2\x95\x90", {"\xcd"}},
                      Case{"NoBreakSpace", "\xc2\xa0", {"\xff"}},
                      Case{"NotInCodePageIgnored", "\xe2\x82\xac" "a", {"a"}},
                      Case{"FourByteIgnored", "\xf0\x9f\x98\x80" "a", {"a"}},
                      Case{"StrayContinuationIgnored", "\x80\xbf" "a", {"a"}},
                      Case{"CutShortCharacterDropped", "\xc3" "a", {"a"}},
                      Case{"AltWithCharacterSwallowed", "\x1b\xc3\xa9z", {"z"}},
                      Case{"SmileyNotAControlByte", "\xe2\x98\xba" "a", {"a"}}),
    nameOf);

INSTANTIATE_TEST_SUITE_P(
    CutShort, DecodesTable,
    ::testing::Values(Case{"ControlByteEndsSequence", "\x1b[1\r", {one(keys::kEnter)}},
                      Case{"NewEscapeRestarts", "\x1b[1\x1b[B", {kDown}},
                      Case{"EscapeInsideSs3", "\x1bO\x1bOP", {kF1}}),
    nameOf);

// The Escape time-out, pinned on both sides of its boundary.
TEST(KeyDecoderTiming, LoneEscapeIsAKeyOnlyOnceTheTimeOutHasPassed) {
  KeyDecoder decoder;
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.feed('\x1b', 1000ms);
  // The deadline is the time of the Escape plus 50 ms, and the boundary itself counts as passed:
  // nothing at 1049, the key at 1050.
  EXPECT_EQ(decoder.deadline(), 1050ms);
  EXPECT_EQ(decoder.next(1049ms), std::nullopt);
  EXPECT_EQ(decoder.next(1050ms), kEsc);
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  EXPECT_EQ(decoder.next(5000ms), std::nullopt);
}

TEST(KeyDecoderTiming, SequenceBytesJustInsideTheTimeOutStillMakeTheKey) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  decoder.feed('[', 49ms);
  decoder.feed('A', 49ms);
  EXPECT_EQ(drain(decoder, 49ms), Keys{kUp});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
}

TEST(KeyDecoderTiming, ByteAtTheTimeOutFollowsAnEscapeKey) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  // No next() call comes between, so feed() itself has to settle the expired Escape before it
  // takes this byte. Otherwise the three bytes would join into Up.
  decoder.feed('[', 50ms);
  decoder.feed('A', 50ms);
  EXPECT_EQ(drain(decoder, 50ms), (Keys{kEsc, "[", "A"}));
}

TEST(KeyDecoderTiming, LetterJustInsideTheTimeOutIsAnAltKeyAndSwallowed) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  decoder.feed('a', 49ms);
  EXPECT_EQ(drain(decoder, 49ms), Keys{});
  decoder.feed('\x1b', 100ms);
  decoder.feed('a', 150ms);
  EXPECT_EQ(drain(decoder, 150ms), (Keys{kEsc, "a"}));
}

TEST(KeyDecoderTiming, UnfinishedSequenceIsDroppedAtTheTimeOut) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  decoder.feed('[', 0ms);
  decoder.feed('1', 0ms);
  EXPECT_EQ(decoder.deadline(), 50ms);
  // A sequence that has begun gives nothing when it expires: neither Escape nor the "[" and "1"
  // already taken in.
  EXPECT_EQ(drain(decoder, 50ms), Keys{});
  EXPECT_EQ(decoder.deadline(), std::nullopt);
  decoder.feed('~', 60ms);  // too late to finish it: an ordinary key now
  EXPECT_EQ(drain(decoder, 60ms), Keys{"~"});
}

TEST(KeyDecoderTiming, DigitSoonAfterADeliveredEscapeMakesAnEscapeDigitKey) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  EXPECT_EQ(drain(decoder, 50ms), Keys{kEsc});
  // The Escape has been handed out and cannot be taken back, so the reader gets kEsc first and the
  // Escape-digit key after it.
  decoder.feed('0', 999ms);
  EXPECT_EQ(drain(decoder, 999ms), Keys{escDigit('0')});
  // Only the first byte after the Escape counts.
  decoder.feed('1', 999ms);
  EXPECT_EQ(drain(decoder, 999ms), Keys{"1"});
}

TEST(KeyDecoderTiming, DigitOnceTheWindowHasClosedIsADigit) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  EXPECT_EQ(drain(decoder, 60ms), Keys{kEsc});
  // The window is counted from the arrival of the Escape at 0, not from its delivery at 60: 999 is
  // inside it and 1000 is not. Counted from delivery it would still be open here.
  decoder.feed('1', 1000ms);
  EXPECT_EQ(drain(decoder, 1000ms), Keys{"1"});
}

TEST(KeyDecoderTiming, OtherKeyAfterTheEscapeClosesTheDigitWindow) {
  KeyDecoder decoder;
  decoder.feed('\x1b', 0ms);
  EXPECT_EQ(drain(decoder, 60ms), Keys{kEsc});
  decoder.feed('a', 100ms);
  decoder.feed('1', 110ms);
  EXPECT_EQ(drain(decoder, 110ms), (Keys{"a", "1"}));
}

TEST(KeyDecoderTiming, KeysWaitInOrderBehindOneAnother) {
  KeyDecoder decoder;
  for (char b : std::string{"x\x1b[Ay"}) decoder.feed(b, 0ms);
  EXPECT_EQ(decoder.next(0ms), "x");
  EXPECT_EQ(decoder.next(0ms), kUp);
  EXPECT_EQ(decoder.next(0ms), "y");
  EXPECT_EQ(decoder.next(0ms), std::nullopt);
}

// Whatever arrives, only well-formed key codes come out: never a lone 0,
// never a line feed or Delete byte, never 0 with an unknown scan code.
TEST(KeyDecoderRobustness, RandomBytesGiveOnlyWellFormedKeys) {
  // The second bytes allowed in a two-byte key: scan codes of the function, cursor and editing
  // keys, then the ten codes 0x78 to 0x81 for Escape and a digit.
  const std::string scans = std::string{";<=>?@ABCDGHIKMOPQRS"} + "\x78\x79\x7a\x7b\x7c\x7d\x7e\x7f\x80\x81";
  // The fixed seed makes a failure repeatable. The distributions are left to the implementation,
  // so another standard library may give other bytes.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> gap(0, 80);
  std::uniform_int_distribution<int> pick(0, 9);
  // Bytes that start, continue or end sequences and characters. Evenly random bytes alone would
  // seldom complete one.
  const std::string interesting = "\x1b[O;0123~$^@ABCDPQRSH\xc3\xa9\xe2\x95";
  KeyDecoder decoder;
  Millis now{0};
  int keysSeen = 0;
  for (int i = 0; i < 200000; ++i) {
    const int choice = pick(random);
    const char b = choice < 6 ? interesting[static_cast<std::size_t>(byte(random)) % interesting.size()]
                              : static_cast<char>(byte(random));
    // About one byte in ten comes after a pause of 0 to 80 ms, which falls on both sides of the 50
    // ms time-out.
    if (choice == 9) now += Millis{gap(random)};
    decoder.feed(b, now);
    while (auto key = decoder.next(now)) {
      ++keysSeen;
      ASSERT_FALSE(key->empty());
      if (key->size() == 2) {
        ASSERT_EQ((*key)[0], '\0');
        ASSERT_NE(scans.find((*key)[1]), std::string::npos) << int((*key)[1]);
      } else {
        ASSERT_EQ(key->size(), 1u);
        ASSERT_NE((*key)[0], '\0');
        ASSERT_NE((*key)[0], '\n');
        ASSERT_NE((*key)[0], '\x7f');
      }
    }
  }
  // Without this a decoder that swallowed everything would pass.
  EXPECT_GT(keysSeen, 1000);
}

}  // namespace
}  // namespace lodewise
