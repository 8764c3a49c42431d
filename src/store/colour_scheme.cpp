#include "store/colour_scheme.h"

#include <array>

#include "core/error.h"

namespace lodewise {

namespace {

using ColourEntry = std::int16_t ColourScheme::*;

// File order.
constexpr std::array<ColourEntry, ColourScheme::kEntries> kEntriesInFileOrder{
    &ColourScheme::background,
    &ColourScheme::foreground,
    &ColourScheme::selectionBarForeground,
    &ColourScheme::selectionBarBackground,
    &ColourScheme::optionBarForeground,
    &ColourScheme::optionBarBackground,
    &ColourScheme::letterHighlightForeground,
    &ColourScheme::letterHighlightBackground,
    &ColourScheme::answerFieldForeground,
    &ColourScheme::answerFieldBackground,
};

ColourEntry entryAt(int i) {
  if (i < 0 || i >= ColourScheme::kEntries) raiseError(err::subscriptOutOfRange);
  return kEntriesInFileOrder[static_cast<std::size_t>(i)];
}

}  // namespace

std::int16_t& ColourScheme::entry(int i) { return this->*entryAt(i); }
std::int16_t ColourScheme::entry(int i) const { return this->*entryAt(i); }

bool ColourScheme::isBackgroundEntry(int i) {
  // The first pair is stored background first, the other four foreground first.
  return i == 0 || (i >= 3 && i % 2 == 1);
}

ColourScheme defaultColourScheme() {
  ColourScheme scheme;
  scheme.foreground = 7;  // White on Blue
  scheme.background = 1;
  scheme.selectionBarForeground = 0;  // Black on Cyan
  scheme.selectionBarBackground = 3;
  scheme.optionBarForeground = 0;  // Black on White
  scheme.optionBarBackground = 7;
  scheme.letterHighlightForeground = 14;  // Yellow on Blue
  scheme.letterHighlightBackground = 1;
  scheme.answerFieldForeground = 15;  // Bright white on Black
  scheme.answerFieldBackground = 0;
  return scheme;
}

ColourFile::ColourFile(FileSystem& files, std::string name)
    : file_(std::make_unique<DataFile>(files, std::move(name))) {}

ColourFile::ColourFile(std::unique_ptr<DataFile> file) : file_(std::move(file)) {}

void ColourFile::readColourScheme(ColourScheme& scheme) {
  const std::string bytes = file_->readAt(0, ColourScheme::kSize);
  scheme = defaultColourScheme();
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    const auto at = static_cast<std::size_t>(2 * i);
    if (at >= bytes.size()) break;
    // A file of odd length ends in the low byte of an entry: that entry is
    // read as stored data is, the missing high byte as 0.
    const auto low = static_cast<unsigned char>(bytes[at]);
    const auto high = at + 1 < bytes.size() ? static_cast<unsigned char>(bytes[at + 1]) : 0u;
    const auto value = static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
    if (value >= 0 && value <= ColourScheme::highestColour(i)) scheme.entry(i) = value;
  }
}

void ColourFile::writeColourScheme(const ColourScheme& scheme) {
  std::string bytes(ColourScheme::kSize, '\0');
  for (int i = 0; i < ColourScheme::kEntries; ++i) {
    const auto value = static_cast<std::uint16_t>(scheme.entry(i));
    const auto at = static_cast<std::size_t>(2 * i);
    bytes[at] = static_cast<char>(value & 0xFFu);
    bytes[at + 1] = static_cast<char>(value >> 8);
  }
  file_->write(0, bytes);
}

void ColourFile::close() { file_->close(); }

}  // namespace lodewise
