#include "store/truck_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "core/number_text.h"

namespace lodewise {

namespace {
int halfRounded(int value) { return static_cast<int>(roundToWhole(value / 2.0)); }

// A key of at most 10 bytes as two integers that order as the key does: its
// bytes from the first, padded with zero bytes, then its length, which puts
// a key before every longer key it begins (as a blank-free padding of zeros
// alone could not tell "A" from "A\0"). Equal packs are equal keys.
struct PackedKey {
  std::uint64_t high = 0;
  std::uint32_t low = 0;
  std::uint32_t entry = 0;

  // key: at most 10 bytes.
  static PackedKey of(std::string_view key, std::size_t entry) {
    std::array<unsigned char, 16> bytes{};
    std::memcpy(bytes.data(), key.data(), key.size());
    PackedKey packed;
    packed.high = bigEndian(bytes.data());
    packed.low = static_cast<std::uint32_t>(bytes[8]) << 16 | static_cast<std::uint32_t>(bytes[9]) << 8 |
                 static_cast<std::uint32_t>(key.size());
    packed.entry = static_cast<std::uint32_t>(entry);
    return packed;
  }
  static std::uint64_t bigEndian(const unsigned char* bytes) {
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
    return value;
  }
  bool sameKey(const PackedKey& other) const { return high == other.high && low == other.low; }
  bool operator<(const PackedKey& other) const {
    return high != other.high ? high < other.high : low < other.low;
  }
};

// Sorts the entries and says so when no two keys are equal; otherwise leaves
// them as they were.
bool sortDistinctKeys(std::vector<TruckIndexEntry>& entries) {
  std::vector<PackedKey> order;
  order.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].truckKey.size() > TruckRecord::kNumberLength) return false;
    order.push_back(PackedKey::of(entries[i].truckKey, i));
  }
  // Integers compared in place of strings: the sort is most of what the
  // index costs at start-up.
  std::sort(order.begin(), order.end());
  for (std::size_t i = 1; i < order.size(); ++i)
    if (order[i - 1].sameKey(order[i])) return false;
  // Each entry moved to its place along the cycles of the order, in the
  // vector itself: a second vector of the entries would be as many fresh
  // pages of memory again, each a page fault, at every start.
  for (std::size_t at = 0; at < order.size(); ++at) {
    if (order[at].entry == at) continue;
    TruckIndexEntry held = std::move(entries[at]);
    std::size_t to = at;
    while (order[to].entry != at) {
      const std::size_t from = order[to].entry;
      entries[to] = std::move(entries[from]);
      order[to].entry = static_cast<std::uint32_t>(to);
      to = from;
    }
    entries[to] = std::move(held);
    order[to].entry = static_cast<std::uint32_t>(to);
  }
  return true;
}
}  // namespace

std::vector<int> TruckIndex::sortGaps(int count) {
  std::vector<int> gaps;
  for (int gap = halfRounded(count); gap > 0; gap = halfRounded(gap)) gaps.push_back(gap);
  return gaps;
}

void TruckIndex::loadTruckIndex(TruckFile& file, int recordCount, TruckRecord& workArea) {
  entries_.clear();
  entries_.reserve(recordCount > 0 ? static_cast<std::size_t>(recordCount) : 0);
  // Only the numbers are taken from the bytes; the one record the work area
  // needs is the only one decoded whole.
  for (int done = 0; done < recordCount;) {
    const int count = std::min(kRecordsPerRead, recordCount - done);
    const std::string bytes = file.readRecordBytes(done + 1, count);
    const std::string_view all(bytes);
    for (int i = 0; i < count; ++i) {
      const std::size_t at = static_cast<std::size_t>(i) * TruckRecord::kSize;
      const std::string_view record = at < all.size() ? all.substr(at, TruckRecord::kSize) : std::string_view{};
      entries_.push_back({done + 1 + i, truckNumberKeyOfRecord(record)});
    }
    done += count;
    if (done == recordCount) {
      const std::size_t last = static_cast<std::size_t>(count - 1) * TruckRecord::kSize;
      workArea = TruckRecord::decode(last < all.size() ? all.substr(last) : std::string_view{});
    }
  }
  sortTruckIndex();
}

void TruckIndex::sortTruckIndex() {
  // std::string compares through char_traits<char>, which orders by unsigned
  // character code: the order of the keys.
  //
  // Equal keys end in the order these passes give them, which decides which
  // of two trucks of one number a look-up finds. Keys that all differ have
  // one order only, and std::sort finds it in a fraction of the time (a
  // quarter of a millisecond less at start-up with 1000 trucks).
  if (sortDistinctKeys(entries_)) return;
  const int count = size();
  for (const int gap : sortGaps(count)) {
    int limit = count - gap;
    int lastSwap;
    do {
      lastSwap = 0;
      for (int row = 1; row <= limit; ++row) {
        auto& here = entries_[static_cast<std::size_t>(row - 1)];
        auto& there = entries_[static_cast<std::size_t>(row - 1 + gap)];
        if (here.truckKey > there.truckKey) {
          std::swap(here, there);
          lastSwap = row;
        }
      }
      limit = lastSwap;
    } while (lastSwap != 0);
  }
}

std::optional<int> TruckIndex::findTruck(std::string_view typed, TruckFile& file,
                                         TruckRecord& workArea) const {
  const std::string key = truckNumberKey(typed);
  int low = 1;
  int high = size();
  while (low <= high) {
    const int mid = static_cast<int>(roundToWhole((low + high) / 2.0));
    const auto& entry = entries_[static_cast<std::size_t>(mid - 1)];
    const int order = key.compare(entry.truckKey);
    if (order == 0) {
      workArea = file.readTruckRecord(entry.recordNumber);
      return entry.recordNumber;
    }
    if (order > 0)
      low = mid + 1;
    else
      high = mid - 1;
  }
  return std::nullopt;
}

void TruckIndex::addTruckIndexEntry(const TruckRecord& record, int recordNumber) {
  entries_.push_back({recordNumber, keyOf(record.truckNumber)});
  sortTruckIndex();
}

}  // namespace lodewise
