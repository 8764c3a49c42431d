/*
 * Runs a keyboard loop that edits an answer in the one-line field and keeps text and screen in
 * step. editField reads a key, puts the cursor back in the field, then either ends with a result
 * or hands the key to a helper. The helpers find the character by FieldState's position but the
 * column by the console's cursor, so the two must move together. The functions at the end run this
 * loop and shape its result for callers.
 */
#include "tui/answer/answer_editor.h"

#include "core/error.h"
#include "tui/console/keys.h"

namespace lodewise {

namespace {

// Editing state of one call. position is the 1-based index of the character
// under the cursor; 11 stands for the place after the 10th character, where
// the cursor rests in column 79.
struct FieldState {
  std::string& answer;
  // Stays 0 until the first key arrives, when editField makes it 1. From then on it is at most one
  // past the end of the text, which the insert in overtype relies on.
  int position = 0;
  // Taken from the text again before a key is acted on, so the helpers change the text without
  // updating it.
  int length = 0;
};

constexpr int kRestingColumn = answerFieldColumn + answerFieldWidth;  // 79

// Moves right by writing the character under the cursor again, which advances the screen cursor.
// Past the end there is nothing to rewrite: with 3 characters typed, position 4 beeps.
void cursorRight(Console& console, FieldState& field) {
  if (field.length < field.position) {
    console.beep();
    return;
  }
  const char under = field.answer[static_cast<std::size_t>(field.position - 1)];
  ++field.position;
  console.writeText(std::string(1, under));
}

void cursorLeft(Console& console, FieldState& field) {
  // On the first cell the cursor stays where it is.
  if (console.cursorColumn() == answerFieldColumn) return;
  console.moveCursor(console.cursorRow(), console.cursorColumn() - 1);
  // In a full field the position can be 11 while editField has put the cursor on column 78, the
  // 10th cell. Counting 11 as 10 first gives position 9, which matches column 77.
  if (field.position > answerFieldWidth) field.position = answerFieldWidth;
  --field.position;
}

void deleteUnderCursor(ScreenContext& context, FieldState& field) {
  Console& console = context.console;
  if (field.position > field.length) {
    console.beep();
    return;
  }
  field.answer.erase(static_cast<std::size_t>(field.position - 1), 1);
  const int row = console.cursorRow();
  const int column = console.cursorColumn();
  // The characters after the gap move left, so the whole field is blanked and rewritten with the
  // cursor hidden: 12345 at position 2 becomes 1345, and the old last cell is cleared.
  console.moveCursor(answerFieldRow, answerFieldColumn, 0);
  console.writeText(std::string(answerFieldWidth, ' '));
  console.moveCursor(answerFieldRow, answerFieldColumn);
  console.writeText(field.answer);
  console.moveCursor(row, column, 1, 7);
}

void overtype(Console& console, FieldState& field, char c) {
  const auto p = static_cast<std::size_t>(field.position);
  if (p <= field.answer.size()) field.answer.erase(p - 1, 1);
  field.answer.insert(p - 1, 1, c);
  console.writeText(std::string(1, c));
  // Typing at position 11 makes 11 characters. Keeping the first 9 and the new one replaces the
  // 10th, as the screen already shows.
  if (field.answer.size() > static_cast<std::size_t>(answerFieldWidth))
    field.answer = field.answer.substr(0, answerFieldWidth - 1) + field.answer.back();
  ++field.position;
  // Without this, typing over the last cell again would take the position from 11 to 12.
  if (console.screen().rawCursorColumn() == kRestingColumn) field.position = answerFieldWidth + 1;
}

bool isExtended(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

const PromptKey* promptKeyFor(const PromptKeys& promptKeys, const std::string& key) {
  for (const PromptKey& promptKey : promptKeys.keys)
    if (promptKey.key == key) return &promptKey;
  return nullptr;
}

// An answer a prompt key gave, in the field as if it had been typed.
void showInField(ScreenContext& context, const std::string& answer) {
  Console& console = context.console;
  context.useAnswerFieldColours();
  console.moveCursor(answerFieldRow, answerFieldColumn);
  console.writeText(std::string(answerFieldWidth, ' '));
  console.moveCursor(answerFieldRow, answerFieldColumn);
  console.writeText(answer.substr(0, answerFieldWidth));
}

void editField(ScreenContext& context, std::string& answer, std::string& lastKey, const ActionKeys& actions,
               const PromptKeys& promptKeys) {
  Console& console = context.console;
  context.readColourScheme();
  answer.clear();
  FieldState field{answer};

  console.moveCursor(answerFieldRow, answerFieldColumn);
  context.useAnswerFieldColours();
  console.writeText(std::string(answerFieldWidth, ' '), true);
  console.moveCursor(answerFieldRow, answerFieldColumn, 1, 7);

  for (;;) {
    lastKey = console.nextKey(actions);
    if (field.position == 0) field.position = 1;
    int column = console.screen().rawCursorColumn();
    // After the 10th character the cursor rests outside the field; the next key must act on the
    // last cell instead.
    if (column == kRestingColumn) column = kRestingColumn - 1;
    const int row = console.screen().rawCursorRow();

    // The first key of an answer wipes any message the caller left inside
    // the rule on row 4.
    console.moveCursor(4, 2);
    context.useNormalColours();
    console.writeUtf8("────────────────────────────────────────────", true);
    context.useAnswerFieldColours();
    // The helpers read the cursor from the console, so it has to be back in the field before they
    // run.
    console.moveCursor(row, column);
    field.length = static_cast<int>(answer.size());

    if (lastKey == keys::enter) return;
    // Looked up before the action keys, so a key in both sets acts here. Enter has already
    // returned and cannot serve as a prompt key.
    if (const PromptKey* promptKey = promptKeyFor(promptKeys, lastKey)) {
      if (std::optional<std::string> given = promptKey->act()) {
        // The answer is handed back whole even when it is longer than the field, which shows its
        // first 10 characters.
        answer = std::move(*given);
        showInField(context, answer);
        lastKey = keys::enter;
        return;
      }
      console.moveCursor(row, column);
      context.useAnswerFieldColours();
      continue;
    }
    // F10 ends the editing even when the set does not name it.
    if (lastKey == keys::f10 || actions.contains(lastKey)) {
      answer = lastKey;
      return;
    }
    // Reached when F1 is neither a prompt key nor an action key. The mark is added to the text, so
    // a full field gives 11 characters.
    if (lastKey == keys::f1) {
      answer.push_back(keys::kEndMark);
      console.setTextWindow(1, 25);
      return;
    }
    if (lastKey == keys::right) {
      cursorRight(console, field);
    } else if (lastKey == keys::left || lastKey == keys::backspace) {
      cursorLeft(console, field);
    } else if (lastKey == keys::del) {
      deleteUnderCursor(context, field);
    } else if (lastKey.size() == 1 && lastKey[0] >= 32 && lastKey[0] <= 126) {
      overtype(console, field, lastKey[0]);
    } else if (isExtended(lastKey) && promptKeys.otherExtendedKey) {
      promptKeys.otherExtendedKey();
      console.moveCursor(row, column);
      context.useAnswerFieldColours();
    }
  }
}

}  // namespace

void editAnswer(ScreenContext& context, std::string& answer, std::string& lastKey, const ActionKeys& actions,
                const PromptKeys& promptKeys) {
  inModule("TEXTEDIT", [&] { editField(context, answer, lastKey, actions, promptKeys); });
}

std::string editAnswer(ScreenContext& context, const ActionKeys& actions, const PromptKeys& promptKeys) {
  std::string answer;
  std::string lastKey;
  editAnswer(context, answer, lastKey, actions, promptKeys);
  return answer;
}

bool isF10Answer(const std::string& answer) { return answer == keys::f10; }

std::string withoutEndMark(std::string answer) {
  if (!answer.empty() && answer.back() == keys::kEndMark) answer.pop_back();
  return answer;
}

std::string editTruckNumber(ScreenContext& context, const ActionKeys& actions, const PromptKeys& promptKeys) {
  // The mark has to go first: blanks in front of it would not count as trailing ones.
  return truckNumberKey(withoutEndMark(editAnswer(context, actions, promptKeys)));
}

}  // namespace lodewise
