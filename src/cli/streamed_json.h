#pragma once
// A JSON document written byte for byte as jsonText writes it, with one of
// its top-level members an array given an element at a time: the trucks of
// a large fleet go out as they are made, and the document is never held
// whole in memory.

#include <string>
#include <string_view>

#include "cli/command_support.h"
#include "cli/json.h"

namespace lodewise::command {

class StreamedJsonArray {
 public:
  // `document` is the whole document but for the array, whose place is its
  // top-level member `key` (whatever value it has there is not written).
  // Writes the document up to the array.
  StreamedJsonArray(CommandOutput& output, Json document, std::string_view key);

  void add(const Json& element);
  // Ends the array and writes the rest of the document.
  void finish();
  // The same with the rest taken from `document`, the document as given at
  // the start but for the values of members after the array, which were not
  // known until its elements were made (sums over them, say).
  void finish(Json document);

 private:
  CommandOutput& output_;
  std::string key_;
  std::string rest_;
  bool empty_ = true;
};

}  // namespace lodewise::command
