#pragma once
// The colour options screen: the ten entries of the colour scheme as ten
// options, each changed by typing the highlighted letters of a colour. Each
// accepted change is stored in config.dat at once; F10 leaves keeping the
// changes, F9 puts back config.dat as the visit found it, from CONFIG.BAK.
// count.dat counts the colour prompts of a visit, which are limited to ten.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/colour_scheme.h"
#include "tui/screen_context.h"

namespace lodewise {

inline constexpr std::string_view kChangeCountFileName = "count.dat";
inline constexpr std::string_view kColourBackupFileName = "CONFIG.BAK";

// The message for a colour an option does not take, and how many blanks wipe it.
struct RefusedColourMessage {
  std::string_view text;
  int row;
  int column;
  int blanks;
};

struct ColourOption {
  char key;  // "1" to "9", "0"
  int row;   // the text stands at this row from column 25
  std::string_view text;
  std::int16_t ColourScheme::*entry;
  int limit;  // the highest colour number it takes: 15 foreground, 7 background
  const RefusedColourMessage* refused;
};

// What colourCodeToNumber gives for an answer that is no code: above both
// limits, so it is always refused.
inline constexpr int kUnknownColour = 67;

// What one visit of the screen knows besides the screen itself.
struct ColourVisit {
  // config.dat's record and length as the visit found them, when they could
  // be read: the program changes nothing else of the file, so F9 can put
  // them back when CONFIG.BAK was not made or cannot be read.
  std::optional<std::string> startRecord;
  std::uint64_t startSize = 0;
  bool backupMade = false;
  // The count of colour prompts, kept here as well as in count.dat, so that
  // a count.dat that cannot be written does not lift the limit.
  int changeCount = 1;
  // False once count.dat could not be written in this visit: from then on
  // it is not read (it may be stale) and the count above is used.
  bool countFileCurrent = true;
};

// What the main menu does before it opens the screen: count.dat holds 1.
void resetColourChangeCount(ScreenContext& context);

// Draws the screen, makes the backup and runs the selection loop; returns
// when F9 or F10 has left the screen, with the shared scheme read afresh.
// However the visit ends (a signal that ends the run included), count.dat
// and CONFIG.BAK are gone after it, and config.dat holds the colours last
// saved.
void showColourOptions(ScreenContext& context);

// At start-up: the work files of a visit that a crash cut short (count.dat,
// CONFIG.BAK and their own work files) go; config.dat holds what was saved.
// With `listedHere`, the names of the program's folder listed just now:
// only those of them are looked at (a name it lacks is not there).
void removeColourWorkFiles(ScreenContext& context, const std::vector<std::string>* listedHere = nullptr);

// The selection loop of a drawn screen; returns when F9 or F10 has left it.
void runColourOptions(ScreenContext& context, ColourVisit& visit);

// Shows the colour prompt on row 2, lets the user type the answer and gives
// its first two characters, the code; the prompt is wiped again.
std::string askColourLetter(ScreenContext& context);

// The colour number of a code compared upper-cased; kUnknownColour for
// anything that is not one of the sixteen codes.
int colourCodeToNumber(std::string_view code);

}  // namespace lodewise
