// A random-key soak of the whole program: thousands of keys from the key
// table and random bytes, typed through the in-process harness against real
// files in a temporary folder. Most keys come from a grammar that reads the
// screen and types what the screen asks for (truck numbers, figures in and
// out of range, change codes, colour codes, the function keys), so the run
// reaches the deep screens; the rest is noise. After every key the screen's
// frame is checked and the files are held to their rules; every exit is
// checked against the purge it should have made, and the program is started
// again over the same folder. At the end a fresh copy looks every stored
// truck up.
//
// The seed and the number of keys are printed; LODEWISE_SOAK_SEED and
// LODEWISE_SOAK_KEYS set them, to reproduce a failure or to run longer.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "tui/console/keys.h"
#include "core/truck_record.h"
#include "harness/fake_printer.h"
#include "harness/temp_folder.h"
#include "soak/checked_program.h"
#include "soak/soak_files.h"

namespace lodewise::testing {
namespace {

bool underSanitizers() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
  return true;
#endif
#endif
  return false;
}

long settingFromEnvironment(const char* name, long fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return (end != text && value >= 0) ? value : fallback;
}

struct SoakSettings {
  std::uint64_t seed;
  long keys;
};

// The sanitizers make every key slower: the bounded run of the suite types
// fewer keys there.
SoakSettings settingsFor(std::uint64_t seed, long keys) {
  const long scaled = underSanitizers() ? keys / 2 : keys;
  return {static_cast<std::uint64_t>(settingFromEnvironment("LODEWISE_SOAK_SEED", static_cast<long>(seed))),
          settingFromEnvironment("LODEWISE_SOAK_KEYS", scaled)};
}

// The 26 figure prompts with the values they take.
struct FigurePrompt {
  std::string_view prompt;
  TruckFigure field;
  bool positive;  // 0 is refused
  double bound;   // inclusive
};
constexpr FigurePrompt kFigurePrompts[] = {
    {"Enter miles per week:", &TruckRecord::milesPerWeek, true, 9999},
    {"Enter average fuel price per gallon i.e. 1.07:", &TruckRecord::fuelPrice, true, 99},
    {"Enter the average fuel mileage i.e 5.3:", &TruckRecord::fuelMileage, true, 99},
    {"Enter any additional fuel tax (per mile):", &TruckRecord::addlFuelTaxPerMile, false, 999},
    {"Enter maintenance expense (per mile) ex. .21:", &TruckRecord::maintenancePerMile, false, 999},
    {"Enter tire expense (per mile) ex. .21:", &TruckRecord::tirePerMile, false, 999},
    {"Enter workers comp. expense (per mile) ex. .21:", &TruckRecord::workersCompPerMile, false, 999},
    {"Enter meal expense (per week) ex. 128.17:", &TruckRecord::mealPerWeek, false, 9999},
    {"Enter co-driver pay per week:", &TruckRecord::coDriverPayPerWeek, false, 99999},
    {"Enter helper expense per week:", &TruckRecord::helperPerWeek, false, 99999},
    {"Enter lodging cost per week:", &TruckRecord::lodgingPerWeek, false, 99999},
    {"Enter miscelaneous expense per week:", &TruckRecord::miscPerWeek, false, 99999},
    {"Enter monthly tractor payment:", &TruckRecord::tractorPaymentPerMonth, false, 99999},
    {"Enter tractor insurance per month:", &TruckRecord::tractorInsurancePerMonth, false, 99999},
    {"Enter base plates and permit expenses per annum:", &TruckRecord::basePlatesPerYear, false, 99999},
    {"Enter hi-way use tax per annum:", &TruckRecord::highwayTaxPerYear, false, 999999},
    {"Enter miscelaneous other expenses per month:", &TruckRecord::miscOtherPerMonth, false, 99999},
    {"Enter stop charges per week:", &TruckRecord::stopChargesPerWeek, false, 99999},
    {"Enter loaded miles per week:", &TruckRecord::loadedMilesPerWeek, false, 9999},
    {"Enter empty miles per week:", &TruckRecord::emptyMilesPerWeek, false, 9999},
    {"Enter fuel surcharge per annum:", &TruckRecord::fuelSurchargePerYear, false, 999999},
    {"Enter handling charge per 100 pounds:", &TruckRecord::handlingPer100Lb, false, 9999},
    {"Enter accessorials paid per week:", &TruckRecord::accessorialsPerWeek, false, 99999},
    {"Enter average loaded pay per mile:", &TruckRecord::loadedPayPerMile, false, 9999},
    {"Enter average empty pay per mile:", &TruckRecord::emptyPayPerMile, false, 9999},
    {"Enter pounds of freight handled per week:", &TruckRecord::poundsPerWeek, false, 2999999},
};

constexpr std::string_view kChangeCodes[] = {"M", "P",  "F",  "A",  "i",  "T",  "W",  "l",  "o",
                                             "H", "g",  "c",  "r",  "n",  "B",  "u",  "e",  "S",
                                             "d", "Lo", "Em", "mp", "Ha", "Fu", "Fr", "Ac"};
constexpr std::string_view kColourCodes[] = {"A", "U", "N",  "Y",  "R",  "M",  "W",  "T",
                                             "G", "B", "IG", "HT", "ED", "TA", "LL", "TE"};

constexpr std::string_view kTruckPrompt = "Enter a truck number or F10 to quit:";

// How the keys are mixed: single noise keys among the grammar's, bursts of
// noise, or noise alone.
struct KeyMix {
  double noiseShare = 0.06;
  double burstChance = 0.004;
  int burstShortest = 5;
  int burstLongest = 60;
  bool noiseOnly = false;
};

class Soak {
 public:
  Soak(SoakSettings settings, KeyMix mix) : settings_(settings), mix_(mix), random_(settings.seed) {}

  TempFolder folder;
  FakePrinter& printer() { return printer_; }

  void run() {
    std::printf("[soak] %s: seed %llu, %ld keys%s\n", testName().c_str(),
                static_cast<unsigned long long>(settings_.seed), settings_.keys,
                underSanitizers() ? " (scaled down under the sanitizers)" : "");
    program_ = std::make_unique<CheckedProgram>(folder.path(), printer_);
    if (!program_->start()) return failed();
    startOfRun();
    const std::vector<std::string> first = numbersOfRun_;
    initialNumbers_.insert(first.begin(), first.end());
    while (program_->keysPressed() < settings_.keys) {
      const std::vector<std::string> action = nextAction();
      for (const std::string& key : action) {
        noteScreenBefore();
        if (!program_->press(key)) return failed();
        afterKey(key);
        if (program_->faulty()) return failed();
        if (program_->ended()) {
          if (!program_->restart()) return failed();
          startOfRun();
          break;
        }
        if (program_->keysPressed() >= settings_.keys) break;
      }
    }
    lookUpEveryStoredTruck();
    if (program_->faulty()) return failed();
    printSummary();
  }

  // The grammar reached the screens deep in the program: a soak that only
  // typed at the first prompts would say little.
  void expectDeepScreensReached() const {
    if (settings_.keys < 4000) return;
    for (const char* screen : {"finished analysis", "truck screen", "change code prompt", "colour prompt",
                               "deletion prompt", "truck list"}) {
      const auto found = reached_.find(screen);
      EXPECT_TRUE(found != reached_.end() && found->second > 0) << "the soak never reached the " << screen;
    }
    EXPECT_GT(exits_, 0) << "the soak never left the program";
  }

 private:
  static std::string testName() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->test_suite_name()) + "." + info->name();
  }

  void failed() {
    ADD_FAILURE() << "soak " << testName() << " seed " << settings_.seed << ", " << settings_.keys
                  << " keys; to reproduce: LODEWISE_SOAK_SEED=" << settings_.seed
                  << " LODEWISE_SOAK_KEYS=" << settings_.keys << " soak_tests --gtest_filter=" << testName() << "\n"
                  << program_->report();
  }

  // --- the rules of the files -------------------------------------------

  void startOfRun() {
    trucksBefore_ = readOrEmpty("trucknum.dat");
    marksBefore_ = readOrEmpty("del.dat");
    coloursBefore_ = readOrEmpty("config.dat");
    numbersOfRun_ = truckNumbersOf(trucksBefore_);
    if (const std::string bad = storedFigureFault(trucksBefore_, {}); !bad.empty()) program_->noteFault(bad);
    if (trucksBefore_.size() % TruckRecord::kSize != 0)
      program_->noteFault("trucknum.dat is " + std::to_string(trucksBefore_.size()) +
                          " bytes at the start of a run");
  }

  std::string readOrEmpty(std::string_view name) const { return readWhole(folder.pathOf(name)); }

  void afterKey(const std::string& key) {
    ++screensSeen_[program_->ended() ? ScreenKind::cleared : program_->kind()];
    const std::string trucks = readOrEmpty("trucknum.dat");
    const std::string marks = readOrEmpty("del.dat");
    if (program_->ended()) {
      checkExit(key, trucks);
    } else {
      checkDuringRun(key, trucks, marks);
    }
    trucksBefore_ = trucks;
    marksBefore_ = marks;
    coloursBefore_ = readOrEmpty("config.dat");
  }

  // What the screen offered before a key: which files that key may write.
  void noteScreenBefore() {
    shownBefore_ = shownTruckNumber();
    kindBefore_ = program_->kind();
    if (kindBefore_ != ScreenKind::truckList) kindUnderList_ = kindBefore_;
    canSaveBefore_ = kindBefore_ == ScreenKind::analysisForm &&
                     (program_->shows(2, 28, "Select a choice from below") ||
                      program_->shows(2, 27, "Press F6 to change a field"));
  }

  // Only a save writes trucknum.dat, only a marking del.dat, only the colour
  // options screen config.dat; and each writes what the screen showed.
  void checkWriters(const std::string& key, const std::string& trucks, const std::string& marks) {
    if (trucks != trucksBefore_) {
      if (!canSaveBefore_ || (key != keys::f8 && key != keys::f10))
        return program_->noteFault("trucknum.dat written on key " + keyName(key) + " where no save was offered");
      int rewritten = 0;
      for (std::size_t at = 0; at + TruckRecord::kSize <= trucksBefore_.size(); at += TruckRecord::kSize) {
        if (trucks.compare(at, TruckRecord::kSize, trucksBefore_, at, TruckRecord::kSize) == 0) continue;
        ++rewritten;
        const std::string number = truckNumbersOf(trucks.substr(at, TruckRecord::kSize)).front();
        if (number != shownBefore_)
          return program_->noteFault("record " + std::to_string(at / TruckRecord::kSize + 1) + " (\"" +
                                     printable(number) + "\") rewritten while the screen showed \"" +
                                     printable(shownBefore_) + "\"");
      }
      if (rewritten > 1 || (rewritten == 1 && trucks.size() != trucksBefore_.size()))
        return program_->noteFault("one save changed " + std::to_string(rewritten) + " records");
    }
    if (marks != marksBefore_) {
      // A truck taken from the list opened at the deletion prompt is marked.
      const ScreenKind marking = kindBefore_ == ScreenKind::truckList ? kindUnderList_ : kindBefore_;
      if (marking != ScreenKind::deletionWarning || marks.compare(0, marksBefore_.size(), marksBefore_) != 0)
        return program_->noteFault("del.dat changed on key " + keyName(key) + " other than by a marking");
      const std::string line = marks.substr(marksBefore_.size());
      const std::set<int> marked = markedRecords(line);
      const std::vector<std::string> numbers = truckNumbersOf(trucks);
      std::string typed = cp437::toUtf8(program_->screen().text(6, 13, 10));
      typed.erase(typed.find_last_not_of(' ') + 1);
      if (marked.size() != 1 || *marked.begin() < 1 || *marked.begin() > static_cast<int>(numbers.size()) ||
          numbers[static_cast<std::size_t>(*marked.begin() - 1)] != typed)
        return program_->noteFault("del.dat got \"" + printable(line) + "\" for truck \"" + printable(typed) + "\"");
      ++marksMade_;
    }
    if (kindBefore_ != ScreenKind::colourOptions && readOrEmpty("config.dat") != coloursBefore_)
      return program_->noteFault("config.dat written on key " + keyName(key) + " outside the colour options");
  }

  void checkDuringRun(const std::string& key, const std::string& trucks, const std::string& marks) {
    checkWriters(key, trucks, marks);
    if (program_->faulty()) return;
    if (trucks.size() % TruckRecord::kSize != 0)
      return program_->noteFault("trucknum.dat is " + std::to_string(trucks.size()) +
                                 " bytes, not a whole number of records");
    // Records are only appended or rewritten in place under their own number
    // while the program runs: the numbers stored so far stay where they are.
    const std::vector<std::string> numbers = truckNumbersOf(trucks);
    for (std::size_t i = 0; i < numbersOfRun_.size(); ++i) {
      if (i >= numbers.size() || numbers[i] != numbersOfRun_[i])
        return program_->noteFault("record " + std::to_string(i + 1) + " (\"" + numbersOfRun_[i] +
                                   "\") lost or renamed during the run");
    }
    if (numbers.size() > numbersOfRun_.size()) {
      // One key saves one truck at most: the one on the screen.
      if (numbers.size() > numbersOfRun_.size() + 1)
        return program_->noteFault("one key added " + std::to_string(numbers.size() - numbersOfRun_.size()) +
                                   " records");
      if (numbers.back() != shownBefore_)
        return program_->noteFault("saved \"" + printable(numbers.back()) + "\" while the form showed truck \"" +
                                   printable(shownBefore_) + "\"");
      ++trucksSaved_;
    }
    numbersOfRun_ = numbers;
    if (const std::string bad = storedFigureFault(trucks, trucksBefore_); !bad.empty())
      return program_->noteFault(bad);
    if (const std::string bad = deletionListFault(marks, static_cast<int>(numbers.size())); !bad.empty())
      return program_->noteFault("del.dat: " + bad);
    const std::size_t colours = readOrEmpty("config.dat").size();
    if (colours != 0 && colours != 20)
      return program_->noteFault("config.dat is " + std::to_string(colours) + " bytes");
    if (folder.exists("trucknum.bak")) return program_->noteFault("trucknum.bak outside the exit");
    // count.dat and CONFIG.BAK live exactly as long as a visit of the colour
    // options screen.
    const bool visiting = program_->kind() == ScreenKind::colourOptions;
    for (std::string_view work : {"count.dat", "CONFIG.BAK"}) {
      if (!visiting && program_->kind() == ScreenKind::mainMenu && folder.exists(work))
        return program_->noteFault(std::string(work) + " left behind on the main menu");
      if (visiting && !folder.exists(work))
        return program_->noteFault(std::string(work) + " missing on the colour options screen");
    }
  }

  // Every figure in the file is one the program accepts: all records come
  // from the program or are made with figures in range. Only records that
  // differ from the file as it was before are looked at again.
  static std::string storedFigureFault(const std::string& trucks, const std::string& before) {
    for (std::size_t at = 0; at + TruckRecord::kSize <= trucks.size(); at += TruckRecord::kSize) {
      if (at + TruckRecord::kSize <= before.size() &&
          trucks.compare(at, TruckRecord::kSize, before, at, TruckRecord::kSize) == 0)
        continue;
      const TruckRecord record = TruckRecord::decode(std::string_view(trucks).substr(at, TruckRecord::kSize));
      for (const FigurePrompt& figure : kFigurePrompts) {
        const float value = record.*figure.field;
        if (!(value >= 0) || (figure.positive && value == 0) || value > static_cast<float>(figure.bound))
          return "record " + std::to_string(at / TruckRecord::kSize + 1) + " holds " + std::to_string(value) +
                 " for \"" + std::string(figure.prompt) + "\"";
      }
    }
    return {};
  }

  // The truck number on row 3 of the form, trailing blanks taken off.
  std::string shownTruckNumber() const {
    if (program_->ended() || program_->kind() != ScreenKind::analysisForm || !program_->shows(3, 7, "Truck Number:"))
      return {};
    std::string number = cp437::toUtf8(program_->screen().text(3, 20, 10));
    number.erase(number.find_last_not_of(' ') + 1);
    return number;
  }

  // The run ended with the last key: through Y the marked trucks are gone,
  // through N or without a question the file is as it was; del.dat is gone.
  void checkExit(const std::string& key, const std::string& trucks) {
    ++exits_;
    if (folder.exists("del.dat")) return program_->noteFault("del.dat kept after the exit");
    if (folder.exists("trucknum.bak")) return program_->noteFault("trucknum.bak left after the exit");
    const bool purge = (key == "y" || key == "Y") && !marksBefore_.empty();
    std::string expected = trucksBefore_;
    if (purge) {
      expected = withoutMarked(trucksBefore_, markedRecords(marksBefore_));
      ++purges_;
    }
    if (trucks != expected)
      program_->noteFault(std::string(purge ? "the purge" : "the exit without a purge") + " left " +
                          std::to_string(trucks.size() / TruckRecord::kSize) + " records, expected " +
                          std::to_string(expected.size() / TruckRecord::kSize) + " (del.dat held \"" +
                          printable(marksBefore_) + "\")");
  }

  // A fresh copy of the program finds every truck in the file by its number
  // (of a large file: every truck the soak saved, and a sample of the others).
  void lookUpEveryStoredTruck() {
    if (program_->faulty()) return;
    program_->stop();
    if (!program_->restart()) return;
    const std::string trucks = readOrEmpty("trucknum.dat");
    std::set<std::string> numbers;
    int sample = 0;
    for (const std::string& number : truckNumbersOf(trucks)) {
      if (number.find_first_not_of(' ') == std::string::npos) continue;
      if (initialNumbers_.size() > 150 && initialNumbers_.count(number) != 0 && sample++ % 25 != 0) continue;
      numbers.insert(number);
    }
    for (const std::string& number : numbers) {
      if (!program_->pressKeys("2<Enter>") || !program_->typeText(number) || !program_->press(keys::enter))
        return;
      if (!program_->shows(2, 27, "Press F6 to change a field") || !program_->shows(3, 7, "Truck Number:") ||
          !program_->shows(3, 20, number))
        return program_->noteFault("stored truck \"" + number + "\" not found by a fresh copy of the program");
      if (!program_->press(keys::f9)) return;
      ++trucksLookedUp_;
    }
  }

  void printSummary() const {
    std::printf("[soak] %ld keys, %d runs, %d exits (%d with a purge), %d trucks marked, %d new records seen, %d "
                "trucks at the end, %d looked up\n",
                program_->keysPressed(), program_->runs(), exits_, purges_, marksMade_, trucksSaved_,
                static_cast<int>(numbersOfRun_.size()), trucksLookedUp_);
    std::string screens = "[soak] keys per screen:";
    for (const auto& [kind, count] : screensSeen_) screens += std::string(" ") + nameOf(kind) + " " + std::to_string(count);
    std::printf("%s\n", screens.c_str());
    std::string deep = "[soak] deep screens reached:";
    for (const auto& [name, count] : reached_) deep += " " + name + " " + std::to_string(count);
    std::printf("%s\n", deep.c_str());
  }

  // --- the keys ------------------------------------------------------------

  // Drawn straight from the engine, whose sequence the standard fixes, so
  // that a seed gives the same keys with every standard library (the
  // library's distributions are free to differ).
  double unit() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  bool chance(double p) { return unit() < p; }
  int between(int low, int high) {
    return low + static_cast<int>(random_() % static_cast<std::uint64_t>(high - low + 1));
  }
  template <class T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[static_cast<std::size_t>(between(0, static_cast<int>(N) - 1))];
  }
  // Picks an index by weight.
  std::size_t weighted(std::initializer_list<double> weights) {
    double total = 0;
    for (double w : weights) total += w;
    double point = unit() * total;
    std::size_t i = 0;
    for (double w : weights) {
      if (point < w) return i;
      point -= w;
      ++i;
    }
    return weights.size() - 1;
  }

  // Any key of the key table, or random bytes.
  std::string noiseKey() {
    static const std::string otherExtended[] = {
        keys::extended('<'), keys::extended('='), keys::extended('>'), keys::extended('?'),
        keys::extended('G'), keys::extended('O'), keys::extended('R'), keys::extended('I'),
        keys::extended('Q'), keys::extended('\x85'), keys::extended('\x86')};
    static const std::string functionKeys[] = {keys::f6, keys::f7, keys::f8, keys::f9, keys::f10};
    static const std::string arrows[] = {keys::up, keys::down, keys::left, keys::right};
    switch (weighted({15, 12, 10, 4, 4, 15, 8, 3, 3, 5, 2, 8, 4, 2, 2})) {
      case 0: return std::string(1, static_cast<char>('0' + between(0, 9)));
      case 1: return std::string(1, static_cast<char>(chance(0.5) ? 'A' + between(0, 25) : 'a' + between(0, 25)));
      case 2: return keys::enter;
      case 3: return keys::backspace;
      case 4: return keys::f1;
      case 5: return pick(functionKeys);
      case 6: return pick(arrows);
      case 7: return keys::del;
      case 8: return "\x1b";
      case 9: return pick(otherExtended);
      case 10: return "\t";
      case 11: return std::string(1, static_cast<char>(between(32, 126)));
      case 12: {
        const int byte = between(1, 32);
        return std::string(1, static_cast<char>(byte == 32 ? 127 : byte));
      }
      case 13: return std::string(1, static_cast<char>(between(128, 255)));
      default: return keys::extended(static_cast<char>(between(1, 255)));
    }
  }

  std::vector<std::string> nextAction() {
    if (mix_.noiseOnly) return {noiseKey()};
    if (noiseBurst_ > 0) {
      --noiseBurst_;
      return {noiseKey()};
    }
    if (chance(mix_.burstChance)) noiseBurst_ = between(mix_.burstShortest, mix_.burstLongest);
    if (chance(mix_.noiseShare)) return {noiseKey()};
    switch (program_->kind()) {
      case ScreenKind::mainMenu: return menuAction();
      case ScreenKind::analysisForm: return formAction();
      case ScreenKind::colourOptions: return colourAction();
      case ScreenKind::deletionWarning: return deletionAction();
      case ScreenKind::truckList: return listAction();
      default: return {noiseKey()};
    }
  }

  static void append(std::vector<std::string>& keys, std::string_view text) {
    for (char c : text) keys.emplace_back(1, c);
  }
  // An answer typed into the answer field, ended mostly with Enter.
  std::vector<std::string> answer(std::string_view text, double f1 = 0.07, double f10 = 0.03) {
    std::vector<std::string> keys;
    append(keys, text);
    if (!text.empty() && chance(0.05)) {
      // A slip mended with the editing keys.
      keys.push_back(keys::left);
      keys.push_back(keys::del);
      keys.emplace_back(1, text.back());
    }
    const double p = unit();
    keys.push_back(p < f1 ? keys::f1 : p < f1 + f10 ? keys::f10 : keys::enter);
    return keys;
  }

  std::vector<std::string> menuAction() {
    if (program_->shows(3, 27, "Delete marked records (y/n)")) {
      reached("exit question");
      static const char* const replies[] = {"y", "Y", "n", "N"};
      if (chance(0.8)) return {replies[weighted({30, 25, 25, 20})]};
      return {noiseKey()};
    }
    const std::size_t choice = weighted({30, 30, 12, 16, 3});
    std::vector<std::string> keys;
    if (chance(0.15)) {
      // The bar moved with the arrows from option 1.
      for (std::size_t i = 0; i < choice; ++i) keys.push_back(keys::down);
    } else {
      keys.emplace_back(1, static_cast<char>('1' + choice));
    }
    keys.push_back(keys::enter);
    return keys;
  }

  std::string newTruckNumber() {
    static const char alphabet[] = "ABCDEFGHJKLMNPRSTUVWXYZ0123456789abcxyz-./# ";
    const int length = chance(0.8) ? between(1, 7) : between(8, 10);
    std::string number;
    for (int i = 0; i < length; ++i) number += pick(alphabet);
    if (number.find_first_not_of(' ') == std::string::npos || (number.back() == '\0')) number = "T1";
    return number;
  }

  std::string storedNumber() {
    if (numbersOfRun_.empty()) return newTruckNumber();
    return numbersOfRun_[static_cast<std::size_t>(between(0, static_cast<int>(numbersOfRun_.size()) - 1))];
  }

  std::vector<std::string> truckNumberAnswer(bool deleting) {
    switch (weighted({deleting ? 45.0 : 40.0, deleting ? 15.0 : 38.0, deleting ? 35.0 : 12.0, 4, 4, 4})) {
      case 0: return answer(storedNumber(), 0.05, 0);
      case 1: return answer(newTruckNumber(), 0.05, 0);
      case 2: return {keys::f10};
      case 3: return {keys::enter};
      case 5: return {keys::f2};
      default: {
        std::string number = storedNumber();
        for (char& c : number) c = static_cast<char>(std::islower(static_cast<unsigned char>(c)) ? std::toupper(c) : std::tolower(c));
        return answer(number, 0, 0);
      }
    }
  }

  // A figure printed on the form, when there is one.
  std::optional<double> figureOnForm(int row, int column, int room) const {
    const std::string text = program_->harness().textAt(row, column, room);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str() + first, &end);
    if (end == text.c_str() + first) return std::nullopt;
    return value;
  }

  static std::string whole(double value) { return std::to_string(static_cast<long>(value)); }

  std::vector<std::string> figureAnswer(const FigurePrompt& figure) {
    const std::string_view prompt = figure.prompt;
    const auto miles = figureOnForm(5, 18, 29);
    if (prompt == "Enter loaded miles per week:" && miles && chance(0.9)) {
      const auto empty = figureOnForm(14, 66, 14);
      if (empty && *empty <= *miles && chance(0.6)) return answer(whole(*miles - *empty), 0.05, 0);
      return answer(whole(between(0, static_cast<int>(*miles))), 0.05, 0);
    }
    if (prompt == "Enter empty miles per week:" && miles && chance(0.9)) {
      const auto loaded = figureOnForm(13, 67, 13);
      if (loaded && *loaded <= *miles && chance(0.85)) return answer(whole(*miles - *loaded), 0.05, 0);
      return answer(whole(between(0, static_cast<int>(*miles))), 0.05, 0);
    }
    if (prompt == "Enter miles per week:" && chance(0.9)) return answer(std::to_string(between(100, 3000)));
    if (chance(0.85)) {
      const int top = static_cast<int>(std::min(figure.bound, 5000.0));
      const int low = figure.positive ? 1 : 0;
      if (chance(0.5)) return answer(std::to_string(between(low, top)));
      return answer(std::to_string(between(low, std::min(top, 99))) + "." + std::to_string(between(0, 99)));
    }
    static const char* const odd[] = {"0", "-5", "1,250", "$4.50", "12l", "1O0", "1.2.3", ".", "", "99999999",
                                      "1e3", "  7  "};
    if (chance(0.3)) return answer(whole(figure.bound * 10 + 1));
    return answer(pick(odd));
  }

  std::vector<std::string> formAction() {
    if (program_->shows(2, 7, kTruckPrompt)) return truckNumberAnswer(false);
    for (const FigurePrompt& figure : kFigurePrompts)
      if (program_->shows(2, 7, figure.prompt)) return figureAnswer(figure);
    if (program_->shows(2, 7, "Type the hilighted leter of the field to change:")) {
      reached("change code prompt");
      if (chance(0.85)) {
        std::string code{pick(kChangeCodes)};
        for (char& c : code)
          if (chance(0.3)) c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
        return answer(code, 0.03, 0.02);
      }
      static const char* const wrong[] = {"Mi", " M", "M ", "", "Q", "mpx"};
      return answer(pick(wrong), 0.1, 0.05);
    }
    if (program_->shows(2, 27, "Press F6 to change a field")) {
      reached("truck screen");
      static const std::string choices[] = {keys::f6, keys::f7, keys::f8, keys::f9, keys::f10};
      if (chance(0.95)) return {choices[weighted({40, 8, 20, 12, 15})]};
      return {noiseKey()};
    }
    if (program_->shows(2, 28, "Select a choice from below")) {
      reached("finished analysis");
      static const std::string choices[] = {keys::f7, keys::f8, keys::f9, keys::f10};
      if (chance(0.95)) return {choices[weighted({10, 40, 15, 30})]};
      return {noiseKey()};
    }
    if (program_->harness().row(4).find("press any key") != std::string::npos) {
      reached("form message");
      return {chance(0.5) ? keys::enter : noiseKey()};
    }
    if (program_->harness().row(2).find("(press any key to continue)") != std::string::npos) {
      reached("printer message");
      // Escape gives the report up; any other key tries again.
      return {chance(0.3) ? std::string("\x1b") : chance(0.5) ? keys::enter : noiseKey()};
    }
    return {noiseKey()};
  }

  std::vector<std::string> colourAction() {
    if (program_->shows(2, 7, "Enter the highlighted letter of the color you prefer:")) {
      reached("colour prompt");
      if (chance(0.8)) {
        std::string code{pick(kColourCodes)};
        for (char& c : code)
          if (chance(0.4)) c = static_cast<char>(std::tolower(c));
        return answer(code, 0.03, 0.02);
      }
      static const char* const wrong[] = {"Q", "", "Light", "i", "ZZ"};
      return answer(pick(wrong), 0.1, 0.05);
    }
    if (program_->harness().row(2).find("You entered a non valid code") != std::string::npos) {
      reached("refused colour");
      return {chance(0.5) ? keys::enter : noiseKey()};
    }
    if (program_->shows(2, 2, "You have made 11 color changes")) {
      reached("colour limit");
      if (chance(0.8)) return {chance(0.5) ? keys::f9 : keys::f10};
      return {noiseKey()};
    }
    switch (weighted({40, 10, 15, 6, 6, 10, 5})) {
      case 0: return {std::string(1, static_cast<char>('0' + between(0, 9))), keys::enter};
      case 1: return {chance(0.5) ? keys::up : keys::down};
      case 2: return {keys::enter};
      case 3: return {keys::f9};
      case 4: return {keys::f10};
      case 5: return {std::string(1, static_cast<char>('0' + between(0, 9)))};
      default: return {noiseKey()};
    }
  }

  std::vector<std::string> deletionAction() {
    if (program_->shows(2, 7, kTruckPrompt)) {
      reached("deletion prompt");
      return truckNumberAnswer(true);
    }
    return {noiseKey()};
  }

  // Moving about the list, finding a stored truck by the start of its
  // number, and leaving it with a truck or without.
  std::vector<std::string> listAction() {
    reached("truck list");
    static const std::string moves[] = {keys::up,
                                        keys::down,
                                        keys::extended(keys::kPageUpScan),
                                        keys::extended(keys::kPageDownScan),
                                        keys::extended(keys::kHomeScan),
                                        keys::extended(keys::kEndScan)};
    switch (weighted({40, 15, 20, 10, 10, 5})) {
      case 0: return {pick(moves)};
      case 1: {
        const std::string number = storedNumber();
        std::vector<std::string> keys;
        append(keys, number.substr(0, static_cast<std::size_t>(between(1, 3))));
        return keys;
      }
      case 2: return {keys::enter};
      case 3: return {std::string(1, keys::kEscape)};
      case 4: return {keys::f10};
      default: return {noiseKey()};
    }
  }

  void reached(const std::string& what) { ++reached_[what]; }

  SoakSettings settings_;
  KeyMix mix_;
  std::mt19937_64 random_;
  FakePrinter printer_;
  std::unique_ptr<CheckedProgram> program_;
  int noiseBurst_ = 0;

  std::string trucksBefore_;
  std::string marksBefore_;
  std::vector<std::string> numbersOfRun_;
  std::set<std::string> initialNumbers_;
  std::string shownBefore_;
  std::string coloursBefore_;
  ScreenKind kindBefore_ = ScreenKind::unknown;
  ScreenKind kindUnderList_ = ScreenKind::unknown;
  bool canSaveBefore_ = false;
  int marksMade_ = 0;

  std::map<ScreenKind, long> screensSeen_;
  std::map<std::string, long> reached_;
  int exits_ = 0;
  int purges_ = 0;
  int trucksSaved_ = 0;
  int trucksLookedUp_ = 0;
};

TEST(SoakTest, GrammarAndNoiseFromAnEmptyFolder) {
  Soak soak(settingsFor(20240611, 20000), KeyMix{});
  soak.run();
  soak.expectDeepScreensReached();
}

// With a printer that fails now and then: it times out, runs out of paper,
// is off line, and once fails in a way no key can cure.
TEST(SoakTest, GrammarAndNoiseOverStoredTrucksAndColours) {
  Soak soak(settingsFor(7, 20000), KeyMix{});
  soak.folder.writeFile("trucknum.dat", storedTrucks(25));
  soak.folder.writeFile("config.dat", encodedScheme(soakColours()));
  soak.printer().failAtSend(60, err::deviceTimeout, 2);
  soak.printer().failAtSend(500, err::outOfPaper);
  soak.printer().failAtSend(1100, err::deviceFault, 3);
  soak.printer().failAtSend(1700, err::deviceIoError);
  soak.printer().failAtBegin(err::deviceTimeout);
  soak.run();
  soak.expectDeepScreensReached();
}

// Long runs of noise on whichever screen the grammar has reached.
TEST(SoakTest, NoiseBurstsOnDeepScreens) {
  Soak soak(settingsFor(4242, 12000), KeyMix{.noiseShare = 0.02, .burstChance = 0.03, .burstShortest = 20,
                                             .burstLongest = 200});
  soak.folder.writeFile("trucknum.dat", storedTrucks(12));
  soak.run();
  soak.expectDeepScreensReached();
}

// Near the most trucks the file may hold: new-truck entry comes to the
// data-file-full notice, and the purges run over a thousand records.
TEST(SoakTest, GrammarAndNoiseNearAFullFile) {
  Soak soak(settingsFor(1000, 5000), KeyMix{});
  soak.folder.writeFile("trucknum.dat", storedTrucks(996));
  soak.run();
}

// Noise alone: it seldom gets far past the first screen it enters, but it
// tries every key there.
TEST(SoakTest, NoiseOnlyOverStoredTrucks) {
  Soak soak(settingsFor(99, 4000), KeyMix{.noiseOnly = true});
  soak.folder.writeFile("trucknum.dat", storedTrucks(8));
  soak.run();
}

}  // namespace
}  // namespace lodewise::testing
