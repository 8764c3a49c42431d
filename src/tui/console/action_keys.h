#pragma once
// The function keys a screen or a prompt acts on, and what Escape followed
// by a digit means there.
//
// Escape 1 to Escape 0 are how F1 to F10 are typed on terminals that keep
// those keys for themselves. But Escape is also pressed from habit, to
// "cancel", and a digit typed after it must not then become a function key
// that changes something: at a figure prompt F10 ends the answer with the
// value 0, so Escape, 1, 2, Enter would store 0 and put the 2 into the next
// figure. The rule is therefore: Escape and a digit give that function key
// only where the key does something other than end an answer; everywhere
// else the digit counts as typed.
//
// How it works: the key decoder delivers Escape-and-digit as one key of its
// own (keys::escapeDigit). Every place that reads keys hands the console (or
// the answer editor) the set of function keys it acts on, and the console
// turns the pair into the function key when it is in the set and into the
// digit otherwise; a place that names no set gets the digit. A prompt that
// learns a new key (F2, say) adds it to its set, and Escape 2 then gives F2
// there and nowhere else.
//
//   const ActionKeys kLookUpKeys{keys::f10};
//   editAnswer(context, kLookUpKeys);        // Escape 0 leaves; Escape 5 types 5

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace lodewise {

class ActionKeys {
 public:
  ActionKeys() = default;
  // Function keys (F1-F10) by their key codes, keys::f10 and the like.
  ActionKeys(std::initializer_list<std::string_view> functionKeys);

  // True when `key` is one of the set's function keys.
  bool contains(std::string_view key) const;

  // The key as this place takes it: an Escape-digit key becomes the digit's
  // function key (Escape 1 is F1, Escape 0 is F10) when that is in the set,
  // and the digit itself otherwise. Every other key is itself.
  std::string resolve(std::string key) const;

 private:
  std::uint16_t functionKeys_ = 0;  // bit n set for Fn
};

}  // namespace lodewise
