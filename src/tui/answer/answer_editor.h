#pragma once
// The one answer field through which every answer is typed: row 2,
// columns 69-78, an overtype editor of at most 10 characters.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tui/screen_context.h"

namespace lodewise {

inline constexpr int answerFieldRow = 2;
inline constexpr int answerFieldColumn = 69;
inline constexpr int answerFieldWidth = 10;

// A key that one prompt acts on while its answer is typed, beside the keys
// that end every answer. `act` runs with the field as it stands and may draw
// anywhere: an answer it gives ends the editing as if it had been typed and
// ended with Enter (the field shows it); with none, editing goes on where it
// was, the field's cursor and colours put back.
struct PromptKey {
  std::string key;
  std::function<std::optional<std::string>()> act;
};

struct PromptKeys {
  std::vector<PromptKey> keys;
  // Runs for every other extended key, which the field ignores (to hint at
  // the prompt's own keys, say); editing then goes on as after `act`.
  std::function<void()> otherExtendedKey;
};

// Lets the user type an answer. On return `answer` holds the typed text;
// the F10 key code if F10 ended editing; or the text followed by
// keys::kEndMark if F1 ended it. `lastKey` is the key that ended editing
// (Enter for an answer given by a prompt key).
//
// `actions` are the function keys at which the prompt does something other
// than take the answer (F10 that leaves a truck-number prompt, F9 that
// leaves a figure prompt): each of them ends editing too, and the answer is
// then that key's code, the typed text being discarded. Escape and a digit
// is such a key where it is in the set, and the typed digit everywhere else
// (tui/console/action_keys.h).
//
// `promptKeys` act without ending the answer unless they give one; a key of
// theirs that is also in `actions` (as it must be for Escape and its digit to
// give it) acts as the prompt key.
void editAnswer(ScreenContext& context, std::string& answer, std::string& lastKey, const ActionKeys& actions = {},
                const PromptKeys& promptKeys = {});

// The same, for callers that only want the answer.
std::string editAnswer(ScreenContext& context, const ActionKeys& actions = {}, const PromptKeys& promptKeys = {});

// True when the answer is what F10 gives.
bool isF10Answer(const std::string& answer);

// A truck number as an answer: an answer ended with F1 counts as ended with
// Enter, so the end mark never becomes part of a truck number.
std::string withoutEndMark(std::string answer);

// The answer of a truck-number prompt: ended with F1 counts as ended with
// Enter, and the number is taken as the record stores it (truckNumberKey:
// trailing blanks do not count, blanks only is the empty answer, no number).
// An action key comes back as its code.
std::string editTruckNumber(ScreenContext& context, const ActionKeys& actions, const PromptKeys& promptKeys = {});

}  // namespace lodewise
