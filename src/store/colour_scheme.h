#pragma once
// The ten screen colours in five pairs, the one record of config.dat.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "store/data_file.h"
#include "store/file_system.h"

namespace lodewise {

inline constexpr std::string_view kColourFileName = "config.dat";

struct ColourScheme {
  // In file order: the first pair background first, the others foreground first.
  std::int16_t background = 0;
  std::int16_t foreground = 0;
  std::int16_t selectionBarForeground = 0;
  std::int16_t selectionBarBackground = 0;
  std::int16_t optionBarForeground = 0;
  std::int16_t optionBarBackground = 0;
  std::int16_t letterHighlightForeground = 0;
  std::int16_t letterHighlightBackground = 0;
  std::int16_t answerFieldForeground = 0;
  std::int16_t answerFieldBackground = 0;

  static constexpr std::size_t kSize = 20;
  static constexpr int kEntries = 10;
  std::int16_t& entry(int i);  // 0-9 in file order
  std::int16_t entry(int i) const;
  static bool isBackgroundEntry(int i);
  // The highest colour an entry may hold: 7 for a background, 15 for a foreground.
  static int highestColour(int i) { return isBackgroundEntry(i) ? 7 : 15; }

  bool operator==(const ColourScheme&) const = default;
};

// The scheme used for what config.dat does not hold: white on blue, a cyan
// selection bar, black on white prompts, yellow change codes, bright white answers.
ColourScheme defaultColourScheme();

// config.dat, open for the whole run.
class ColourFile {
 public:
  // Opens the file, creating it empty when missing. A file that exists but
  // may not be written is opened read-only (the colours can still be read;
  // writing then raises 70); a missing one that cannot be created raises 70.
  explicit ColourFile(FileSystem& files, std::string name = std::string{kColourFileName});
  // The same over a data file already taken.
  explicit ColourFile(std::unique_ptr<DataFile> file);

  // Record 1 into the scheme, all ten entries. Entries the file does not hold
  // come from the default scheme, and so do entries outside their range
  // (altered outside the program). An entry whose low byte is the file's
  // last byte takes that byte, its high byte read as 0.
  void readColourScheme(ColourScheme& scheme);
  // Writes the ten entries as record 1 (20 bytes at offset 0) in place, under
  // the data file's journal: all or nothing, attributes kept, the file named
  // in the error when it may not be written or was replaced (see DataFile).
  void writeColourScheme(const ColourScheme& scheme);
  // While closed, reading and writing raise 52.
  void close();

  DataFile& dataFile() { return *file_; }

 private:
  std::unique_ptr<DataFile> file_;
};

}  // namespace lodewise
