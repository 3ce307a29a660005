// The scans of one search window against a byte-by-byte reference, each
// scan forced in turn: windows dense with near misses (the tag's first byte,
// its last byte, both at the right distance around a wrong middle, tags cut
// short) around the 16-, 32- and 128-offset blocks and the overlapping tail.
// Each window is a vector of exactly its size, so a scan that reads past it
// fails under the sanitizers.
#include "clone/window_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "clone/clone.h"

namespace {

std::ptrdiff_t Reference(const std::vector<std::uint8_t>& w, const std::vector<std::uint8_t>& tag) {
  if (tag.empty() || w.size() < tag.size()) return -1;
  for (std::size_t k = 0; k + tag.size() <= w.size(); ++k)
    if (std::equal(tag.begin(), tag.end(), w.begin() + static_cast<std::ptrdiff_t>(k)))
      return static_cast<std::ptrdiff_t>(k);
  return -1;
}

std::vector<CloneScan> AvailableScans() {
  std::vector<CloneScan> scans;
  for (CloneScan s : {CloneScan::Plain, CloneScan::Sse2, CloneScan::Avx2})
    if (CloneScanAvailable(s)) scans.push_back(s);
  return scans;
}

const char* Name(CloneScan s) {
  return s == CloneScan::Plain ? "plain" : s == CloneScan::Sse2 ? "sse2" : "avx2";
}

TEST(CloneScan, EveryScanIsTheReferenceOnWindowsOfNearMisses) {
#if defined(__x86_64__)
  EXPECT_TRUE(CloneScanAvailable(CloneScan::Sse2)) << "the x86-64 baseline";
#endif
  std::mt19937 random(20261222);
  const std::size_t counts[] = {0,   1,   5,   6,    15,   16,   21,   31,  32,  37,
                                47,  48,  63,  64,   127,  128,  133,  134, 139, 200,
                                255, 256, 383, 4089, 4090, 4091, 4095, 4096};
  for (std::size_t length : {1, 2, 3, 6, 17, 40}) {
    std::vector<std::uint8_t> tag(length);
    for (std::uint8_t& b : tag) b = static_cast<std::uint8_t>('a' + random() % 3);
    tag.front() = 'K';
    if (length > 1) tag.back() = 'r';
    for (std::size_t count : counts) {
      for (int round = 0; round < 40; ++round) {
        std::vector<std::uint8_t> w(count);
        for (std::uint8_t& b : w) {
          const auto pick = static_cast<unsigned>(random() % 8);
          b = pick < 2   ? tag.front()
              : pick < 4 ? tag.back()
              : pick < 6 ? tag[random() % length]
                         : static_cast<std::uint8_t>('a' + random() % 26);
        }
        // Now and then a whole tag, or all but one byte of it, somewhere.
        for (int put = static_cast<int>(random() % 3); put > 0 && count >= length; --put) {
          const std::size_t at = random() % (count - length + 1);
          std::copy(tag.begin(), tag.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
          if (random() % 2) w[at + random() % length] ^= 1;
        }
        const std::ptrdiff_t expected = Reference(w, tag);
        for (CloneScan scan : AvailableScans()) {
          ASSERT_EQ(CloneFindInWindow(scan, w.data(), count, tag.data(), length), expected)
              << Name(scan) << ", tag length " << length << ", window " << count << ", round "
              << round;
        }
      }
    }
  }
}

// One tag at every offset of a full window whose other bytes are all first
// and last bytes of the tag: each block and the tail must report the offset.
TEST(CloneScan, TagAtEveryOffsetOfAWindow) {
  const std::vector<std::uint8_t> tag = {'K', 'V', 'R', 'k', 'v', 'r'};
  for (std::size_t count : {std::size_t{150}, CloneWindowSize}) {
    for (std::size_t at = 0; at + tag.size() <= count; ++at) {
      std::vector<std::uint8_t> w(count);
      for (std::size_t i = 0; i < count; ++i) w[i] = i % 2 ? 'K' : 'r';
      std::copy(tag.begin(), tag.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
      const std::ptrdiff_t expected = Reference(w, tag);
      for (CloneScan scan : AvailableScans())
        ASSERT_EQ(CloneFindInWindow(scan, w.data(), count, tag.data(), tag.size()), expected)
            << Name(scan) << ", window " << count << ", tag at " << at;
    }
  }
}

}  // namespace
