#pragma once
// The one answer field through which every answer is typed: row 2,
// columns 69-78, an overtype editor of at most 10 characters.

#include <string>

#include "data/session.h"

namespace lodewise {

inline constexpr int answerFieldRow = 2;
inline constexpr int answerFieldColumn = 69;
inline constexpr int answerFieldWidth = 10;

// Lets the user type an answer. On return `answer` holds the typed text;
// the F10 key code if F10 ended editing; or the text followed by
// keys::kEndMark if F1 ended it. `lastKey` is the key that ended editing.
void editAnswer(Session& session, std::string& answer, std::string& lastKey);

// The same, for callers that only want the answer.
std::string editAnswer(Session& session);

// True when the answer is what F10 gives.
bool isF10Answer(const std::string& answer);

// A truck number as an answer: an answer ended with F1 counts as ended with
// Enter, so the end mark never becomes part of a truck number.
std::string withoutEndMark(std::string answer);

}  // namespace lodewise
