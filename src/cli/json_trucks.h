#pragma once
// Reads the document that export --format json writes, {"trucks": [...]},
// a truck at a time from a text that comes in pieces: no more than a piece
// and one truck is held, and a truck (or the text between two) longer than
// the reader's limit ends the reading at once.

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "cli/json.h"

namespace lodewise::command {

// One element of "trucks": its members as they stand, in order, with the
// line its opening brace is on.
struct JsonTruck {
  int line = 0;
  std::vector<std::pair<std::string, Json>> members;
};

// A text that is not such a document, at the line where that shows.
class JsonTrucksError : public std::runtime_error {
 public:
  JsonTrucksError(int line, const std::string& reason) : std::runtime_error(reason), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// Gives each truck to `take` in turn; `take` returns false to end the
// reading there. Raises JsonTrucksError.
void readJsonTrucks(std::function<std::string()> nextPiece, std::size_t longestTruck,
                    const std::function<bool(JsonTruck&&)>& take);

}  // namespace lodewise::command
