// Private to the clone library: the filter behind the Sse2 and Avx2 scans
// of window_scan.h, written once over a vector width. Each file that
// instantiates it compiles it for its own instruction set, so it has
// internal linkage: no copy built for AVX2 may stand in for another.
//
// The filter reads the window as 16-bit pairs at even offsets. A tag that
// begins at an even offset o has its first two bytes in the pair at o; one
// that begins at an odd offset has its second and third bytes in the pair
// at o + 1. So one load and two compares test two candidate offsets per
// pair, and every byte of the window is loaded once, from where it lies.
#pragma once

#include <cstddef>
#include <cstdint>

namespace {

// V supplies: kWidth (bytes per block), Vec, Splat16(pair), Load(p) (a
// value the compiler cannot fold into the compares, so each block is loaded
// once),
// Equal16(a, b) -> Vec with 0xFFFF in each 16-bit lane where a and b are
// equal, Or(a, b), Mask(v) -> one bit per byte, bit i for byte i.
//
// Pre: length >= 3 and count >= length + V::kWidth. Reads only
// window[0, count).
template <class V>
std::ptrdiff_t FilterScan(const std::uint8_t* window, std::size_t count, const std::uint8_t* tag,
                          std::size_t length) {
  constexpr std::size_t kWidth = V::kWidth;
  constexpr std::size_t kStep = 128;  // bytes tested at once
  constexpr std::size_t kBlocks = kStep / kWidth;
  const std::size_t last = count - length;  // the last offset a tag can begin at
  const typename V::Vec even = V::Splat16(static_cast<std::uint16_t>(tag[0] | tag[1] << 8));
  const typename V::Vec odd = V::Splat16(static_cast<std::uint16_t>(tag[1] | tag[2] << 8));

  // The block at base holds the candidates base - 1 ... base + kWidth - 2:
  // bit i of a block's mask stands for offset base - 1 + i, so the bits run
  // in the order of the offsets. A pair's two mask bits are equal; the odd
  // tag's candidate takes the pair's low bit, the even one its high bit.
  auto candidates = [&](std::size_t base) {
    const typename V::Vec block = V::Load(window + base);
    return (V::Mask(V::Equal16(block, odd)) & 0x55555555u) |
           (V::Mask(V::Equal16(block, even)) & 0xAAAAAAAAu);
  };
  // The bits of the block at base whose offsets lie in [low - 1, high - 1].
  auto within = [](std::size_t base, std::size_t low, std::size_t high) -> std::uint32_t {
    if (high < base || low >= base + kWidth) return 0;
    const std::size_t from = low > base ? low - base : 0;
    const std::size_t to = high - base < kWidth - 1 ? high - base : kWidth - 1;
    return static_cast<std::uint32_t>(((std::uint64_t{2} << to) - 1) >> from << from);
  };
  // The lowest candidate of the block at base whose bit is set in mask and
  // where the whole tag matches, or -1. Offset -1 (at base 0) is no
  // candidate. The compare is a loop, not memcmp: a call would clobber the
  // vector registers, and the test below would load its pairs from memory.
  auto confirm = [&](std::size_t base, std::uint32_t mask) -> std::ptrdiff_t {
    for (; mask != 0; mask &= mask - 1) {
      const std::size_t next = base + static_cast<std::size_t>(__builtin_ctz(mask));
      if (next == 0) continue;
      const std::uint8_t* at = window + next - 1;
      std::size_t k = 0;
      while (k < length && at[k] == tag[k]) ++k;
      if (k == length) return static_cast<std::ptrdiff_t>(next - 1);
    }
    return -1;
  };
  // Where a pair in the step at from matches, and whether one does at all:
  // one test for the whole step, which keeps it in registers.
  auto stepAny = [&](std::size_t from) {
    auto hits = [&](std::size_t base) {
      const typename V::Vec block = V::Load(window + base);
      return V::Or(V::Equal16(block, even), V::Equal16(block, odd));
    };
    typename V::Vec any = hits(from);
#pragma GCC unroll 8
    for (std::size_t i = 1; i < kBlocks; ++i) any = V::Or(any, hits(from + i * kWidth));
    return any;
  };
  auto stepHits = [&](std::size_t from) { return V::Mask(stepAny(from)) != 0; };
  // The lowest tag at an offset in [low - 1, high - 1] among the step at
  // from, or -1.
  auto examine = [&](std::size_t from, std::size_t low, std::size_t high) -> std::ptrdiff_t {
    for (std::size_t i = 0; i < kBlocks; ++i) {
      const std::size_t base = from + i * kWidth;
      const std::ptrdiff_t found = confirm(base, candidates(base) & within(base, low, high));
      if (found >= 0) return found;
    }
    return -1;
  };

  // The pairs the candidates need end with the one at the last even offset
  // up to last + 1; end is one past it.
  const std::size_t end = ((last + 1) & ~std::size_t{1}) + 2;
  // Most windows hold no matching pair at all. One pass over the whole
  // window, with no branch but the loop's, tells; only where some pair
  // matches is the window gone through again step by step.
  if (end >= kStep) {
    typename V::Vec any = stepAny(end - kStep);
    for (std::size_t from = 0; from + kStep <= end; from += kStep) any = V::Or(any, stepAny(from));
    if (V::Mask(any) == 0) [[likely]]
      return -1;
  }

  // Invariant: no tag begins at an offset below at - 1.
  std::size_t at = 0;
  for (; at + kStep - 2 <= last; at += kStep) {
    if (!stepHits(at)) continue;
    const std::ptrdiff_t found = examine(at, at, last + 1);
    if (found >= 0) return found;
  }
  if (at > last + 1) return -1;
  if (end >= kStep) {
    // One step that ends there and overlaps pairs already done.
    return stepHits(end - kStep) ? examine(end - kStep, at, last + 1) : -1;
  }
  // A window of less than a step: block by block, the last one ending at
  // end (here end >= kWidth + 2).
  for (std::size_t base = at;; base += kWidth) {
    if (base + kWidth > end) base = end - kWidth;
    const std::ptrdiff_t found = confirm(base, candidates(base) & within(base, at, last + 1));
    if (found >= 0 || base + kWidth == end) return found;
  }
}

}  // namespace

#if defined(__x86_64__)
// In window_scan_avx2.cpp, built for AVX2. Pre as FilterScan.
std::ptrdiff_t FindInWindowAvx2(const std::uint8_t* window, std::size_t count,
                                const std::uint8_t* tag, std::size_t length);
#endif
