#pragma once
// What the screens of one run work with, owned by the program loop and
// handed by reference to every screen: the console and the printer, the
// colour scheme and its file, and the stored trucks, reached through the
// fleet. Each screen keeps the truck it works on itself.

#include "fleet/fleet.h"
#include "store/colour_scheme.h"
#include "store/file_system.h"
#include "store/run_files.h"
#include "store/truck_file.h"
#include "tui/console/console.h"

namespace lodewise {

class PrinterDevice;

struct ScreenContext {
  // Opens the data files itself, without taking them for the run.
  ScreenContext(Console& console_, FileSystem& files_, PrinterDevice& printer_)
      : console(console_), files(files_), printer(printer_), fleet(files_, TruckFile(files_)), colourFile(files_) {}
  // Over the data files taken for the run.
  ScreenContext(Console& console_, RunFiles& run, PrinterDevice& printer_)
      : console(console_),
        files(*run.files),
        printer(printer_),
        fleet(*run.files, TruckFile(std::move(run.trucks))),
        colourFile(std::move(run.colours)) {}

  Console& console;
  FileSystem& files;
  PrinterDevice& printer;
  Fleet fleet;
  ColourFile colourFile;
  ColourScheme scheme;

  void readColourScheme() { colourFile.readColourScheme(scheme); }
  // Shorthands for the five colour pairs of the scheme.
  void useNormalColours() { console.setColours(scheme.foreground, scheme.background); }
  void useSelectionBarColours() {
    console.setColours(scheme.selectionBarForeground, scheme.selectionBarBackground);
  }
  void useOptionBarColours() { console.setColours(scheme.optionBarForeground, scheme.optionBarBackground); }
  void useLetterHighlightColours() {
    console.setColours(scheme.letterHighlightForeground, scheme.letterHighlightBackground);
  }
  void useAnswerFieldColours() {
    console.setColours(scheme.answerFieldForeground, scheme.answerFieldBackground);
  }
  // Text at a place: moveCursor then writeText (UTF-8 source text).
  void writeAt(int row, int column, std::string_view utf8, bool endLine = false) {
    console.moveCursor(row, column);
    console.writeUtf8(utf8, endLine);
  }
  void blanksAt(int row, int column, int count, bool endLine = false) {
    console.moveCursor(row, column);
    console.writeText(std::string(static_cast<std::size_t>(count), ' '), endLine);
  }
};

}  // namespace lodewise
