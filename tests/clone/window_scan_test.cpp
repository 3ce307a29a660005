// The scans of one search window against a byte-by-byte reference, each
// scan forced in turn: windows dense with near misses (the tag's first byte,
// its last byte, its first two or three bytes at odd and even offsets, tags
// with one byte wrong or cut short) around the 16-, 32- and 128-byte blocks
// and the overlapping tail.
// Each window is a vector of exactly its size, so a scan that reads past it
// fails under the sanitizers.
#include "clone/window_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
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
        // And the tag's beginnings, which pass the filters' first test.
        for (int put = static_cast<int>(random() % 8); put > 0 && count >= length; --put) {
          const std::size_t at = random() % (count - length + 1);
          const std::size_t cut = 1 + random() % length;
          std::copy(tag.begin(), tag.begin() + static_cast<std::ptrdiff_t>(cut),
                    w.begin() + static_cast<std::ptrdiff_t>(at));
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

// One tag at every offset of a full window whose other bytes are the tag's
// first and last bytes, or its first three over and over (pairs that pass
// the filters' first test all along): each block and the tail must report
// the offset. In 133 bytes the last offset, 127, is the last of a step of
// 128 bytes.
TEST(CloneScan, TagAtEveryOffsetOfAWindow) {
  const std::vector<std::uint8_t> tag = {'K', 'V', 'R', 'k', 'v', 'r'};
  const std::string fillers[] = {"rK", "KVR"};
  for (const std::string& filler : fillers) {
    for (std::size_t count : {std::size_t{133}, std::size_t{150}, CloneWindowSize}) {
      for (std::size_t at = 0; at + tag.size() <= count; ++at) {
        std::vector<std::uint8_t> w(count);
        for (std::size_t i = 0; i < count; ++i)
          w[i] = static_cast<std::uint8_t>(filler[i % filler.size()]);
        std::copy(tag.begin(), tag.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
        const std::ptrdiff_t expected = Reference(w, tag);
        for (CloneScan scan : AvailableScans())
          ASSERT_EQ(CloneFindInWindow(scan, w.data(), count, tag.data(), tag.size()), expected)
              << Name(scan) << ", filler " << filler << ", window " << count << ", tag at " << at;
      }
    }
  }
}

// Windows cut out of a longer run of bytes, with a tag cut by either end:
// at the start the tag's second and third bytes at offset 0 pass the
// filters' first test for offset -1, and at the end the pairs run on past
// the last offset a tag can begin at. Neither cut tag is in the window, and
// no byte outside it may be read as if it were; a tag wholly inside, in the
// first block, is found.
TEST(CloneScan, ATagCutByAnEndOfTheWindowIsNotInIt) {
  const std::string tag = "KVRkvr";
  for (bool inside : {true, false}) {
    for (std::size_t size : {60, 61, 140, 141, 300, 301}) {
      const std::string bytes = tag + "--" + (inside ? tag : "") + std::string(size, '-') + tag;
      const std::ptrdiff_t expected = inside ? static_cast<std::ptrdiff_t>(tag.size() + 1) : -1;
      for (std::size_t cut = 1; cut < tag.size(); ++cut) {
        const auto* window = reinterpret_cast<const std::uint8_t*>(bytes.data()) + 1;
        const std::size_t count = bytes.size() - 1 - cut;
        for (CloneScan scan : AvailableScans())
          EXPECT_EQ(
              CloneFindInWindow(scan, window, count,
                                reinterpret_cast<const std::uint8_t*>(tag.data()), tag.size()),
              expected)
              << Name(scan) << ", window " << count << ", last " << cut << " bytes cut";
      }
    }
  }
}

}  // namespace
