// Private to the clone library: the filter behind the Sse2 and Avx2 scans
// of window_scan.h, written once over a vector width. Each file that
// instantiates it compiles it for its own instruction set, so it has
// internal linkage: no copy built for AVX2 may stand in for another.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// V supplies: kWidth (bytes per block), Vec, Splat(byte), Load(p),
// Hits(block at p, block at p + L - 1, first, last) -> Vec with 0xFF where
// both bytes match, Or(a, b), Mask(v) -> one bit per byte, bit i for byte i.
//
// Pre: length >= 2 and count >= length + V::kWidth - 1 (at least one block
// of candidate offsets). Reads only window[0, count).
template <class V>
std::ptrdiff_t FilterScan(const std::uint8_t* window, std::size_t count, const std::uint8_t* tag,
                          std::size_t length) {
  constexpr std::size_t kWidth = V::kWidth;
  constexpr std::size_t kBlocks = 128 / kWidth;  // blocks per step of 128 offsets
  const std::size_t last = count - length;       // the last offset a tag can begin at
  const std::size_t tail = length - 1;           // from the tag's first byte to its last
  const typename V::Vec first = V::Splat(tag[0]);
  const typename V::Vec final = V::Splat(tag[tail]);
  auto hits = [&](std::size_t at) {
    return V::Hits(V::Load(window + at), V::Load(window + at + tail), first, final);
  };
  // The lowest offset from base whose bit is set in mask and where the
  // middle of the tag matches too, or -1.
  auto confirm = [&](std::size_t base, std::uint32_t mask) -> std::ptrdiff_t {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t offset = base + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(window + offset + 1, tag + 1, length - 2) == 0)
        return static_cast<std::ptrdiff_t>(offset);
    }
    return -1;
  };

  // Invariant: no tag begins at an offset below at.
  std::size_t at = 0;
  for (; at + 128 - 1 <= last; at += 128) {
    // One test for the whole step; the blocks' masks are worked out again
    // only where it hits, which keeps them in registers here.
    typename V::Vec any = hits(at);
#pragma GCC unroll 8
    for (std::size_t i = 1; i < kBlocks; ++i) any = V::Or(any, hits(at + i * kWidth));
    if (V::Mask(any) == 0) continue;
    for (std::size_t i = 0; i < kBlocks; ++i) {
      const std::ptrdiff_t found = confirm(at + i * kWidth, V::Mask(hits(at + i * kWidth)));
      if (found >= 0) return found;
    }
  }
  for (; at + kWidth - 1 <= last; at += kWidth) {
    const std::ptrdiff_t found = confirm(at, V::Mask(hits(at)));
    if (found >= 0) return found;
  }
  if (at > last) return -1;
  // The rest as one block that ends at the last offset and overlaps offsets
  // already done; their bits are dropped. Here last + 1 - kWidth < at <= last.
  const std::size_t from = last + 1 - kWidth;
  return confirm(from, V::Mask(hits(from)) & (~std::uint32_t{0} << (at - from)));
}

}  // namespace

#if defined(__x86_64__)
// In window_scan_avx2.cpp, built for AVX2. Pre as FilterScan.
std::ptrdiff_t FindInWindowAvx2(const std::uint8_t* window, std::size_t count,
                                const std::uint8_t* tag, std::size_t length);
#endif
