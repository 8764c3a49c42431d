#include "tui/console/key_decoder.h"

#include "core/cp437.h"
#include "tui/console/keys.h"

namespace lodewise {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// No key sends more parameter bytes than this; a longer sequence is not a key.
constexpr std::size_t kMaxParams = 16;

// The scan code of function key n (1-10).
char functionKeyScan(int n) { return static_cast<char>(keys::kF1Scan + (n - 1)); }

// The key of a "CSI n ~" sequence (vt220, xterm, tmux/screen, Linux console,
// rxvt; rxvt ends the shifted and control forms with '$', '^' or '@').
std::optional<char> tildeKeyScan(int n) {
  switch (n) {
    case 1: case 7: return keys::kHomeScan;
    case 2: return keys::kInsertScan;
    case 3: return keys::kDeleteScan;
    case 4: case 8: return keys::kEndScan;
    case 5: return keys::kPageUpScan;
    case 6: return keys::kPageDownScan;
    case 11: case 12: case 13: case 14: case 15: return functionKeyScan(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKeyScan(n - 11);
    default: return std::nullopt;
  }
}

// Finals shared by the CSI and SS3 forms: the cursor block and F1-F4.
std::optional<char> cursorOrPfScan(std::uint8_t final) {
  switch (final) {
    case 'A': return keys::kUpScan;
    case 'B': return keys::kDownScan;
    case 'C': return keys::kRightScan;
    case 'D': return keys::kLeftScan;
    case 'H': return keys::kHomeScan;
    case 'F': return keys::kEndScan;
    case 'P': case 'Q': case 'R': case 'S': return functionKeyScan(final - 'P' + 1);
    default: return std::nullopt;
  }
}

// rxvt's shifted (CSI) and control (SS3) arrows end in a lower-case letter.
std::optional<char> rxvtArrowScan(std::uint8_t final) {
  switch (final) {
    case 'a': return keys::kUpScan;
    case 'b': return keys::kDownScan;
    case 'c': return keys::kRightScan;
    case 'd': return keys::kLeftScan;
    default: return std::nullopt;
  }
}

bool isDigit(std::uint8_t byte) { return byte >= '0' && byte <= '9'; }

}  // namespace

void KeyDecoder::feed(char byte, Millis now) {
  expire(now);
  const auto b = static_cast<std::uint8_t>(byte);
  switch (state_) {
    case State::ground: ground(b, now); break;
    case State::escape: escape(b, now); break;
    case State::csi:
    case State::ss3:
    case State::linuxF: sequence(b, now); break;
    case State::utf8: utf8(b, now); break;
  }
}

std::optional<std::string> KeyDecoder::next(Millis now) {
  expire(now);
  if (ready_.empty()) return std::nullopt;
  std::string key = std::move(ready_.front());
  ready_.pop_front();
  return key;
}

std::optional<Millis> KeyDecoder::deadline() const {
  switch (state_) {
    case State::escape:
    case State::csi:
    case State::ss3:
    case State::linuxF: return started_ + kEscapeTimeout;
    default: return std::nullopt;
  }
}

void KeyDecoder::expire(Millis now) {
  if (loneEscapeAt_ && now - *loneEscapeAt_ >= kEscapeDigitWindow) loneEscapeAt_.reset();
  const auto due = deadline();
  if (!due || now < *due) return;
  if (state_ == State::escape) {
    emit(std::string{keys::kEscape});
    loneEscapeAt_ = started_;
  }
  // An unfinished sequence that went quiet is dropped with what it held.
  reset();
}

void KeyDecoder::ground(std::uint8_t byte, Millis now) {
  if (loneEscapeAt_) {
    const bool digit = isDigit(byte);
    loneEscapeAt_.reset();
    if (digit) {
      emit(keys::escapeDigit(static_cast<char>(byte)));
      return;
    }
  }
  if (byte == kEsc) {
    state_ = State::escape;
    started_ = now;
  } else if (byte == 0) {
    // Ctrl-@ / Ctrl-Space: a lone 0 would read as half an extended key.
  } else if (byte == '\r' || byte == '\n') {
    emit(std::string{keys::kEnter});
  } else if (byte == 0x7F || byte == 0x08) {
    emit(std::string{keys::kBackspace});
  } else if (byte < 0x80) {
    emit(std::string{static_cast<char>(byte)});
  } else if (byte >= 0xC2 && byte <= 0xF4) {
    state_ = State::utf8;
    discardCharacter_ = false;
    continuations_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    codePoint_ = byte & (byte >= 0xF0 ? 0x07u : byte >= 0xE0 ? 0x0Fu : 0x1Fu);
  }
  // Any other byte cannot start a UTF-8 character: dropped.
}

void KeyDecoder::escape(std::uint8_t byte, Millis now) {
  if (byte == '[') {
    state_ = State::csi;
  } else if (byte == 'O') {
    state_ = State::ss3;
  } else if (isDigit(byte)) {
    emit(keys::escapeDigit(static_cast<char>(byte)));
    reset();
  } else if (byte == kEsc) {
    // Escape before a sequence is the Alt prefix of some terminals: the
    // sequence that follows is the key.
    started_ = now;
  } else if (byte >= 0x80) {
    // Alt with a non-ASCII character: swallow the whole character.
    reset();
    ground(byte, now);
    if (state_ == State::utf8) discardCharacter_ = true;
  } else {
    // Alt with an ordinary key: not a key of this program.
    reset();
  }
  params_.clear();
  overlong_ = false;
}

void KeyDecoder::sequence(std::uint8_t byte, Millis now) {
  if (byte < 0x20 || byte >= 0x7F) {
    // A control byte cannot be part of a key sequence: the sequence was cut
    // short. Drop it and take the byte on its own.
    reset();
    ground(byte, now);
    return;
  }
  if (state_ == State::linuxF) {
    if (byte >= 'A' && byte <= 'E') emitExtended(functionKeyScan(byte - 'A' + 1));
    reset();
    return;
  }
  if (state_ == State::csi && params_.empty() && byte == '[') {
    state_ = State::linuxF;
    return;
  }
  const bool rxvtShiftFinal = state_ == State::csi && byte == '$' && !params_.empty() &&
                              isDigit(static_cast<std::uint8_t>(params_.back()));
  if (byte >= 0x40 || rxvtShiftFinal) {
    if (!overlong_) {
      if (state_ == State::csi)
        finishCsi(byte);
      else
        finishSs3(byte);
    }
    reset();
    return;
  }
  if (params_.size() < kMaxParams)
    params_.push_back(static_cast<char>(byte));
  else
    overlong_ = true;
}

void KeyDecoder::finishCsi(std::uint8_t final) {
  // Only digits and ';' make the parameters of a key; '<', '?', '>' and the
  // like mark reports (mouse, replies) that are no keys.
  int first = 0;
  bool firstSeen = false;
  bool inFirst = true;
  for (char c : params_) {
    if (c == ';') {
      inFirst = false;
    } else if (c >= '0' && c <= '9') {
      if (inFirst && first < 1000) {
        first = first * 10 + (c - '0');
        firstSeen = true;
      }
    } else {
      return;
    }
  }
  std::optional<char> scan;
  if (final == '~' || final == '$' || final == '^' || final == '@') {
    if (firstSeen) scan = tildeKeyScan(first);
  } else if (auto shared = cursorOrPfScan(final)) {
    scan = shared;
  } else if (params_.empty()) {
    scan = rxvtArrowScan(final);
  }
  if (scan) emitExtended(*scan);
}

void KeyDecoder::finishSs3(std::uint8_t final) {
  for (char c : params_)
    if (!(c == ';' || (c >= '0' && c <= '9'))) return;
  if (auto scan = cursorOrPfScan(final)) {
    emitExtended(*scan);
  } else if (auto arrow = rxvtArrowScan(final)) {
    emitExtended(*arrow);
  } else if (final == 'M') {
    emit(std::string{keys::kEnter});  // keypad Enter in application mode
  } else if (final >= 'p' && final <= 'y') {
    emit(std::string{static_cast<char>('0' + (final - 'p'))});  // keypad digits
  } else {
    // The rest of the application keypad: * + , - . / =
    static constexpr std::string_view kFrom = "jklmnoX";
    static constexpr std::string_view kTo = "*+,-./=";
    const auto at = kFrom.find(static_cast<char>(final));
    if (at != std::string_view::npos) emit(std::string{kTo[at]});
  }
}

void KeyDecoder::utf8(std::uint8_t byte, Millis now) {
  if (byte < 0x80 || byte > 0xBF) {
    // The character was cut short: drop it and take the byte on its own.
    reset();
    ground(byte, now);
    return;
  }
  codePoint_ = (codePoint_ << 6) | (byte & 0x3Fu);
  if (--continuations_ > 0) return;
  reset();
  if (discardCharacter_) return;
  if (const std::uint8_t b = cp437::highByteFor(codePoint_); b != 0) emit(std::string{static_cast<char>(b)});
}

}  // namespace lodewise
