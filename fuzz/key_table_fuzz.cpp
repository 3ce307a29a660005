// Builds key tables only through KeyCommandAdd and checks after every step
// that the table keeps its invariants; then reads keys through the table.
//
// Input: byte 0 picks the start (bit 0: default table or empty) and the
// storage size (empty tables only); then 6-byte additions (command, key
// count, two key words) up to a 0xFE separator; the rest are key words for
// KeyCommandRead.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "form/command_keys.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kGuard = 16;
constexpr std::uint8_t kGuardByte = 0xA5;

std::uint8_t gDefaults[FormKeyTableSize];
bool gHaveDefaults = false;

const std::uint8_t* gKeys = nullptr;
std::size_t gKeysLeft = 0;
int gReads = 0;

// Key words from a small alphabet of awkward keys, or as given.
std::uint16_t KeyWord(std::uint8_t selector, std::uint8_t lo, std::uint8_t hi) {
  static const std::uint16_t kAwkward[] = {0x0000, 0x00FF, 0x4900, 0x5100, 0x000B,
                                           0x0011, 0x0071, 0xFF00, 0x0004, 0x3B00};
  if (selector & 1) return static_cast<std::uint16_t>(lo | (hi << 8));
  return kAwkward[lo % (sizeof(kAwkward) / sizeof(kAwkward[0]))];
}

std::uint16_t FuzzReader() {
  ++gReads;
  if (gKeysLeft < 2) {  // run dry: any key still ends the read
    gKeysLeft = 0;
    return 0xFFFF;
  }
  std::uint16_t k = KeyWord(gKeys[0], gKeys[1], gKeysLeft > 2 ? gKeys[2] : 0);
  std::size_t step = gKeysLeft >= 3 ? 3 : gKeysLeft;
  gKeys += step;
  gKeysLeft -= step;
  return k;
}

struct Entry {
  std::size_t pos;
  std::uint8_t len;
};

void CheckInvariants(const std::uint8_t* t, std::size_t size) {
  std::vector<Entry> entries;
  std::size_t p = 0;
  while (true) {
    Check(p < size);  // the end marker lies inside the storage
    if (t[p] == 0) break;
    Check(t[p] >= 2 && t[p] <= 5);
    Check(p + t[p] < size);
    entries.push_back({p, t[p]});
    p += t[p] + 1u;
  }
  for (std::size_t i = p; i < size; ++i) Check(t[i] == 0);
  for (std::size_t a = 0; a < entries.size(); ++a) {
    const Entry& ea = entries[a];
    if (t[ea.pos + ea.len] == 0) continue;
    for (std::size_t b = a + 1; b < entries.size(); ++b) {
      const Entry& eb = entries[b];
      if (t[eb.pos + eb.len] == 0) continue;
      std::size_t n = std::min(ea.len, eb.len) - 1u;
      Check(std::memcmp(t + ea.pos + 1, t + eb.pos + 1, n) != 0);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!gHaveDefaults) {
    std::memcpy(gDefaults, FormKeyTable, FormKeyTableSize);
    gHaveDefaults = true;
  }
  if (size < 1) return 0;
  const bool fromDefaults = (data[0] & 1) == 0;
  const std::uint16_t tableSize =
      fromDefaults ? FormKeyTableSize : static_cast<std::uint16_t>(1 + (data[0] >> 1) % 210);
  std::vector<std::uint8_t> storage(tableSize + kGuard, kGuardByte);
  std::uint8_t* table = storage.data();
  if (fromDefaults) {
    std::memcpy(table, gDefaults, FormKeyTableSize);
  } else {
    std::memset(table, 0, tableSize);
  }
  ++data;
  --size;

  std::vector<std::uint8_t> before(tableSize);
  while (size >= 6 && data[0] != 0xFE) {
    const auto command = static_cast<std::uint8_t>(data[0] % 47);
    const auto keyCount = static_cast<std::uint8_t>(data[1] % 4);
    const std::uint16_t key1 = KeyWord(data[2], data[3], data[2] >> 1);
    const std::uint16_t key2 = KeyWord(data[4], data[5], data[4] >> 1);
    std::memcpy(before.data(), table, tableSize);
    if (!KeyCommandAdd(table, tableSize, command, keyCount, key1, key2)) {
      Check(std::memcmp(before.data(), table, tableSize) == 0);
    }
    for (std::size_t i = 0; i < kGuard; ++i) Check(table[tableSize + i] == kGuardByte);
    CheckInvariants(table, tableSize);
    data += 6;
    size -= 6;
  }
  if (size > 0 && data[0] == 0xFE) {
    ++data;
    --size;
  }

  gKeys = data;
  gKeysLeft = size;
  while (gKeysLeft > 0) {
    gReads = 0;
    std::uint16_t last = 0;
    const std::uint8_t command = KeyCommandRead(table, FuzzReader, last);
    Check(command <= CmdMouseSelect);
    Check(gReads >= 1 && gReads <= 6);
  }
  return 0;
}
