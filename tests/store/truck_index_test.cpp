/*
 * Tests the sorted list of keys that leads from a typed truck number to its record in
 * trucknum.dat. A typical case writes encoded records, loads the index from them, and compares the
 * entries or a look-up with the list the records came from. Record numbers count from 1, and a
 * generated fuelPrice equal to the record number shows which record was really read. The work
 * record is shared state: loading and a successful look-up overwrite it, while a failed look-up
 * must leave it alone. Random numbers come from fixed seeds, so a failure repeats.
 */
#include "store/truck_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "data_fixture.h"

namespace lodewise::testing {
namespace {

// file is null until a load creates it, so a test must load before it dereferences file. index and
// work live for the whole test: a second load goes into the same index, and the checks after it
// also fail if old entries remain.
class TruckIndexTest : public DataFolderTest {
 protected:
  // Writes trucknum.dat with these numbers (record i + 1 has fuelPrice i + 1)
  // and loads the index from it.
  void loadNumbers(const std::vector<std::string>& numbers) {
    std::string bytes;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      TruckRecord record;
      record.truckNumber = numbers[i];
      record.fuelPrice = static_cast<float>(i + 1);
      bytes += record.encode();
    }
    // The bytes must be on disk before countTruckRecords runs, because its result tells
    // loadTruckIndex how many records to take.
    folder.writeFile("trucknum.dat", bytes);
    file = std::make_unique<TruckFile>(files);
    index.loadTruckIndex(*file, file->countTruckRecords(), work);
  }

  std::vector<std::string> keysInOrder() const {
    std::vector<std::string> keys;
    for (const auto& entry : index.entries()) keys.push_back(entry.truckKey);
    return keys;
  }

  std::unique_ptr<TruckFile> file;
  TruckIndex index;
  TruckRecord work;
};

// The first gap is half the count and each later one half the gap before, with a half rounded to
// the even neighbour: 7 gives 3.5, so 4, but 5 gives 2.5, so 2. The list ends once the result is
// 0, which for one entry happens at once (0.5 becomes 0). The exact gaps matter because they
// decide how equal keys end up.
TEST(TruckIndexGaps, HalvedWithHalvesToEven) {
  const struct {
    int count;
    std::vector<int> gaps;
  } cases[] = {
      {0, {}},
      {1, {}},  // a single entry is not touched
      {2, {1}},
      {3, {2, 1}},
      {5, {2, 1}},
      {7, {4, 2, 1}},
      {10, {5, 2, 1}},
      {100, {50, 25, 12, 6, 3, 2, 1}},
      {999, {500, 250, 125, 62, 31, 16, 8, 4, 2, 1}},
      {1000, {500, 250, 125, 62, 31, 16, 8, 4, 2, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(TruckIndex::sortGaps(c.count), c.gaps) << c.count << " entries";
}

TEST_F(TruckIndexTest, KeysSortByCharacterCode) {
  // The literal is split after \x80 because the A would otherwise be read as another hex digit.
  // Bytes compare as unsigned values, so 0x80 comes after '~' (0x7E); a signed comparison would
  // put it first.
  loadNumbers({"zed", "abc", "~x", "AB1", "\x80" "A", "ABC", "123", "AB", "Zed", "AB"});
  const std::vector<std::string> expected{"123", "AB", "AB", "AB1", "ABC", "Zed", "abc", "zed", "~x", "\x80" "A"};
  EXPECT_EQ(keysInOrder(), expected);
}

// Keys that all differ take another way to their order than keys with
// equals among them: the same order, whatever their bytes and lengths.
TEST_F(TruckIndexTest, DistinctKeysOfAnyBytesSortByCharacterCode) {
  // Strings holding a NUL are built with an explicit length, since a plain literal would stop
  // there. Several keys differ only by length or in their ninth or tenth character, so a
  // comparison of just the first eight would misplace them.
  const std::vector<std::string> tricky{"AB", "A", std::string("AB\0", 3), std::string("A\0B", 3), "AB1",
                                        "1234567890", "123456789", "12345678\xff", "\xff", "\x80" "A",
                                        "~x", std::string("\0", 1), "zed", "Zed", "123456789\x01"};
  std::mt19937 random(7);
  std::vector<std::vector<std::string>> sets{tricky};
  for (const int count : {2, 50, 1000}) {
    std::vector<std::string> numbers;
    while (static_cast<int>(numbers.size()) < count) {
      std::string number;
      const auto length = 1 + random() % 10;
      for (unsigned j = 0; j < length; ++j) number += static_cast<char>(random() % 256);
      // A trailing blank would be dropped from the key, which then would not match the number in
      // the expected list.
      if (number.back() == ' ' || number.find_first_not_of(' ') == std::string::npos) continue;
      // Repeats are skipped to keep the set free of equal keys, so the loop runs until enough
      // different numbers are found rather than a fixed number of times.
      if (std::find(numbers.begin(), numbers.end(), number) == numbers.end()) numbers.push_back(number);
    }
    sets.push_back(numbers);
  }
  for (const auto& numbers : sets) {
    loadNumbers(numbers);
    std::vector<std::string> expected = numbers;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keysInOrder(), expected) << numbers.size() << " keys";
    // Right keys in the right order are not enough: the record number must have moved together
    // with its key.
    for (const auto& entry : index.entries())
      EXPECT_EQ(entry.truckKey, numbers[static_cast<std::size_t>(entry.recordNumber - 1)]);
  }
}

TEST_F(TruckIndexTest, EqualKeysEndInTheOrderOfTheShellSortPasses) {
  // The gap-2 pass exchanges records 1 and 3 over record 2, which has the
  // same key as record 1: the two Bs end the other way round, and a look-up
  // of B finds record 2 where a stable sort would give record 1.
  loadNumbers({"B", "B", "A"});
  std::vector<int> records;
  for (const auto& entry : index.entries()) records.push_back(entry.recordNumber);
  EXPECT_EQ(records, (std::vector<int>{3, 2, 1}));
  EXPECT_EQ(index.findTruck("B", *file, work), 2);

  // One pair of equal keys among many distinct ones takes the same passes.
  std::vector<std::string> numbers{"B", "B", "A"};
  // The Z keys sort after A and B, so with 53 entries the gaps 26, 13, 6 and 3 leave the first
  // three entries in place. Gap 2 then exchanges records 1 and 3 just as in the short list.
  for (int i = 0; i < 50; ++i) numbers.push_back("Z" + std::to_string(100 - i));
  loadNumbers(numbers);
  records.clear();
  for (const auto& entry : index.entries()) records.push_back(entry.recordNumber);
  // Stops the test before the fixed positions below could reach past the end.
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(records[0], 3);
  EXPECT_EQ(std::vector<int>(records.begin() + 1, records.begin() + 3), (std::vector<int>{2, 1}));
}

// Only trailing blanks are padding; inner blanks and NULs belong to the key. A blank number and a
// number of zero bytes therefore give different keys.
TEST_F(TruckIndexTest, KeyIsTheWholeNumberWithoutTrailingBlanks) {
  EXPECT_EQ(TruckIndex::keyOf("1234567890"), "1234567890");
  EXPECT_EQ(TruckIndex::keyOf("AB C      "), "AB C");
  EXPECT_EQ(TruckIndex::keyOf("   "), "");
  EXPECT_EQ(TruckIndex::keyOf(std::string(10, '\0')), std::string(10, '\0'));  // a record of zeros
}

TEST_F(TruckIndexTest, SortsAnyNumberOfEntriesIntoOrder) {
  std::mt19937 random(2024);
  for (const int count : {1, 2, 3, 7, 10, 100, 1000}) {
    std::vector<std::string> numbers;
    for (int i = 0; i < count; ++i) {
      // Short numbers from a small alphabet, so that many repeat.
      std::string number;
      const auto length = 1 + random() % 4;
      // Five characters in lengths of 1 to 4 allow 5 + 25 + 125 + 625 = 780 different numbers, so
      // the set of 1000 is certain to contain repeats.
      for (unsigned j = 0; j < length; ++j) number += "0A9az"[random() % 5];
      numbers.push_back(number);
    }
    loadNumbers(numbers);
    ASSERT_EQ(index.size(), count);
    EXPECT_TRUE(std::is_sorted(index.entries().begin(), index.entries().end(),
                               [](const auto& a, const auto& b) { return a.truckKey < b.truckKey; }))
        << count << " entries";
    // Whole entries move: every record number still has its own key.
    std::vector<bool> seen(static_cast<std::size_t>(count) + 1, false);
    for (const auto& entry : index.entries()) {
      // The two range checks are fatal because the record number is used as a subscript right
      // after them.
      ASSERT_GE(entry.recordNumber, 1);
      ASSERT_LE(entry.recordNumber, count);
      EXPECT_FALSE(seen[entry.recordNumber]);
      seen[entry.recordNumber] = true;
      EXPECT_EQ(entry.truckKey, numbers[entry.recordNumber - 1]);
    }
  }
}

TEST_F(TruckIndexTest, FindsExactlyTheTypedNumber) {
  const std::vector<std::string> stored{"1234567", "12345678", "123456789", "1234567890", "ABCDEFG1",
                                        "ABCDEFG2", "abc",      "ABC",       "X",          "AB CD"};
  loadNumbers(stored);
  const struct {
    const char* typed;
    int record;  // 0: not found
  } cases[] = {
      {"1234567", 1},    {"12345678", 2},   {"123456789", 3},  {"1234567890", 4},
      {"ABCDEFG1", 5},   {"ABCDEFG2", 6},   {"ABCDEFG", 0},    // shares 7 characters with two
      {"abc", 7},        {"ABC", 8},        {"Abc", 0},
      {"ABC ", 8},       {"X   ", 9},       {"AB CD ", 10},    // trailing blanks are the padding
      {" ABC", 0},       {"X", 9},          {"AB CD", 10},     {"", 0},   {"   ", 0},
      {"AB  CD", 0},     {"12345678901", 4},  // what a record keeps of it: its first 10
      {"123456", 0},
  };
  for (const auto& c : cases) {
    // A marker in the work area shows whether a miss wrote to it, and the reset keeps the previous
    // case's record from passing for this one's.
    work = TruckRecord{};
    work.truckNumber = "untouched";
    const auto found = index.findTruck(c.typed, *file, work);
    if (c.record == 0) {
      EXPECT_FALSE(found.has_value()) << '"' << c.typed << '"';
      EXPECT_EQ(work.truckNumber, "untouched") << '"' << c.typed << '"';
    } else {
      ASSERT_TRUE(found.has_value()) << '"' << c.typed << '"';
      EXPECT_EQ(*found, c.record) << '"' << c.typed << '"';
      EXPECT_EQ(work.truckNumber, stored[static_cast<std::size_t>(c.record - 1)]);
      EXPECT_EQ(work.fuelPrice, static_cast<float>(c.record));
    }
  }
}

TEST_F(TruckIndexTest, EmptyIndexFindsNothingAndReadsNothing) {
  loadNumbers({});
  // Counting restarts after the load, so what is counted belongs to the look-ups alone.
  files.resetCounts();
  work.truckNumber = "untouched";
  EXPECT_FALSE(index.findTruck("", *file, work).has_value());
  EXPECT_FALSE(index.findTruck("A", *file, work).has_value());
  EXPECT_EQ(work.truckNumber, "untouched");
  EXPECT_EQ(files.count(FileOp::readAt), 0);
}

TEST_F(TruckIndexTest, LoadingLeavesTheLastRecordInTheWorkArea) {
  loadNumbers({"B", "A", "C"});
  EXPECT_EQ(work.truckNumber, "C");
  EXPECT_EQ(work.fuelPrice, 3.0f);
}

TEST_F(TruckIndexTest, LoadsInLargeReadsWithEveryRecordAndTheLastInTheWorkArea) {
  constexpr int kRun = TruckIndex::kRecordsPerRead;
  // These counts lie on both sides of a full read, where a lost or doubled record would show.
  for (const int count : {1, kRun - 1, kRun, kRun + 1, 3 * kRun + 7}) {
    std::vector<std::string> numbers;
    // Numbers run downwards, so the last record in the file is N1, the smallest key. The work area
    // must follow file order, not key order.
    for (int i = 0; i < count; ++i) numbers.push_back("N" + std::to_string(count - i));
    files.resetCounts();
    loadNumbers(numbers);
    // This is the division rounded up: kRun records take 1 read, kRun + 1 take 2. The count
    // includes whatever opening the file and counting its records read, so those steps must not
    // use readAt.
    EXPECT_EQ(files.count(FileOp::readAt), (count + kRun - 1) / kRun) << count << " records";
    ASSERT_EQ(index.size(), count);
    for (const auto& entry : index.entries())
      EXPECT_EQ(entry.truckKey, numbers[static_cast<std::size_t>(entry.recordNumber - 1)])
          << "record " << entry.recordNumber << " of " << count;
    EXPECT_EQ(work.truckNumber, "N1") << count << " records";
    EXPECT_EQ(work.fuelPrice, static_cast<float>(count)) << count << " records";
  }
}

TEST_F(TruckIndexTest, KeysAreTheNumbersTheRecordsDecodeToWhateverTheirBytes) {
  // Numbers of blanks, NULs and the upper half of code page 437 as another
  // program may have stored them, and a count beyond the file's end (the
  // file cut short since it was counted): the missing record's number is
  // its zero bytes, and the record cut short is the one the work area gets.
  const std::vector<std::string> fields{std::string("T1        "), std::string("  T1      "),
                                        std::string("T1\0\0\0\0\0\0\0\0", 10), std::string("\xFF\xFE        "),
                                        std::string("          "), std::string("ABCDEFGHIJ")};
  std::string bytes;
  for (const std::string& number : fields) {
    TruckRecord record;
    record.fuelPrice = static_cast<float>(bytes.size() / TruckRecord::kSize + 1);
    std::string one = record.encode();
    // The number is written over the encoded bytes so that it reaches the file exactly as listed.
    // Each field is 10 characters, which keeps the record length and the offsets of later records
    // unchanged.
    one.replace(0, TruckRecord::kNumberLength, number);
    bytes += one;
  }
  // Three whole records and 40 bytes more: a count of 3 stays within the whole records, while 4
  // and 5 ask for more than the file holds.
  const std::string cut = bytes.substr(0, 3 * TruckRecord::kSize + 40);
  for (const int extra : {0, 1, 2}) {
    folder.writeFile("trucknum.dat", cut);
    file = std::make_unique<TruckFile>(files);
    const int count = 3 + extra;
    index.loadTruckIndex(*file, count, work);
    ASSERT_EQ(index.size(), count);
    const std::string_view all(cut);
    for (const auto& entry : index.entries()) {
      const std::size_t at = static_cast<std::size_t>(entry.recordNumber - 1) * TruckRecord::kSize;
      // substr throws when its start lies past the end, so a record wholly beyond the file is
      // decoded from an empty view instead.
      const std::string_view record = at < all.size() ? all.substr(at, TruckRecord::kSize) : std::string_view{};
      EXPECT_EQ(entry.truckKey, TruckRecord::decode(record).truckNumber) << "record " << entry.recordNumber;
    }
    const std::size_t last = static_cast<std::size_t>(count - 1) * TruckRecord::kSize;
    EXPECT_EQ(work, TruckRecord::decode(last < all.size() ? all.substr(last) : std::string_view{})) << count;
  }
  folder.writeFile("trucknum.dat", bytes);
  file = std::make_unique<TruckFile>(files);
  index.loadTruckIndex(*file, file->countTruckRecords(), work);
  EXPECT_EQ(keysInOrder(), (std::vector<std::string>{"", "  T1", "ABCDEFGHIJ", "T1", std::string("T1\0\0\0\0\0\0\0\0", 10),
                                                   "\xFF\xFE"}));
}

TEST_F(TruckIndexTest, FileOfMoreThanACapacityIsIndexedWhole) {
  // Made outside the program: 1500 records, numbers in no particular order.
  std::vector<std::string> numbers;
  // 100003 is prime and i stays below it, so the numbers are all different and each look-up has
  // one right answer. They jump about: i = 12 gives T95028, i = 13 gives T2944.
  for (int i = 0; i < 1500; ++i) numbers.push_back("T" + std::to_string((i * 7919) % 100003));
  loadNumbers(numbers);
  ASSERT_EQ(index.size(), 1500);
  for (int i = 0; i < 1500; ++i) {
    const auto found = index.findTruck(numbers[static_cast<std::size_t>(i)], *file, work);
    ASSERT_TRUE(found.has_value()) << numbers[static_cast<std::size_t>(i)];
    EXPECT_EQ(*found, i + 1);
    EXPECT_EQ(work.fuelPrice, static_cast<float>(i + 1));
  }
}

TEST_F(TruckIndexTest, NewTruckIsFoundAfterItsEntryIsAdded) {
  loadNumbers({"M", "C", "X"});
  TruckRecord added;
  added.setTruckNumber("D ");  // typed with a blank: the key is without it
  added.fuelPrice = 42.0f;
  // The index entry only leads to record 4; the look-up below takes fuelPrice from the file, so
  // the record has to be written there too.
  file->writeTruckRecord(added, 4);
  index.addTruckIndexEntry(added, 4);
  EXPECT_EQ(keysInOrder(), (std::vector<std::string>{"C", "D", "M", "X"}));
  const auto found = index.findTruck("D", *file, work);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(*found, 4);
  EXPECT_EQ(work.fuelPrice, 42.0f);
  EXPECT_EQ(index.findTruck("D ", *file, work), 4);
  EXPECT_FALSE(index.findTruck(" D", *file, work).has_value());
}

}  // namespace
}  // namespace lodewise::testing
