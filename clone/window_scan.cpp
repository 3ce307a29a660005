/*
 * Picks a search method for the processor at start-up and runs the one the caller names over a
 * window. CloneFindInWindow does not read CloneScanInUse itself; the scan arrives as an argument.
 * It rejects impossible lengths first, then sends windows too small for a filter to FindPlain, so
 * the filters' preconditions hold on every path.
 */
#include "clone/window_scan.h"

#include <cstring>
#include <initializer_list>

#include "clone/window_filter.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// Needs 1 <= length <= count, which CloneFindInWindow checks; otherwise count - length would wrap.
std::ptrdiff_t FindPlain(const std::uint8_t* window, std::size_t count, const std::uint8_t* tag,
                         std::size_t length) {
  const std::uint8_t* at = window;
  const std::uint8_t* last = window + (count - length);  // last place a tag can begin
  while (at <= last) {
    // The + 1 counts last itself: with count 10 and length 3, last is offset 7 and the first call
    // covers 8 bytes.
    const void* hit = std::memchr(at, tag[0], static_cast<std::size_t>(last - at) + 1);
    if (hit == nullptr) return -1;
    at = static_cast<const std::uint8_t*>(hit);
    if (std::memcmp(at + 1, tag + 1, length - 1) == 0) return at - window;
    ++at;
  }
  return -1;
}

#if defined(__x86_64__)
struct Sse2 {
  static constexpr std::size_t kWidth = 16;
  using Vec = __m128i;
  static Vec Splat16(std::uint16_t pair) { return _mm_set1_epi16(static_cast<short>(pair)); }
  static Vec Load(const std::uint8_t* p) {
    Vec v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // The empty asm claims to modify v, so the compiler must keep the loaded value in a register.
    __asm__("" : "+x"(v));  // one load for both compares
    return v;
  }
  static Vec Equal16(Vec a, Vec b) { return _mm_cmpeq_epi16(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm_or_si128(a, b); }
  static std::uint32_t Mask(Vec v) { return static_cast<std::uint32_t>(_mm_movemask_epi8(v)); }
};
#endif

}  // namespace

bool CloneScanAvailable(CloneScan scan) {
  switch (scan) {
    case CloneScan::Plain:
      return true;
#if defined(__x86_64__)
    case CloneScan::Sse2:
      return true;
    case CloneScan::Avx2:
      __builtin_cpu_init();  // may run before the runtime's own set-up
      return __builtin_cpu_supports("avx2");
#endif
    default:
      return false;
  }
}

CloneScan CloneScanBest() {
  // Fastest first, since the first available scan wins.
  for (CloneScan scan : {CloneScan::Avx2, CloneScan::Sse2})
    if (CloneScanAvailable(scan)) return scan;
  return CloneScan::Plain;
}

// Until this initializer runs the value is zero, which is Plain.
CloneScan CloneScanInUse = CloneScanBest();

std::ptrdiff_t CloneFindInWindow(CloneScan scan, const std::uint8_t* window, std::size_t count,
                                 const std::uint8_t* tag, std::size_t length) {
  if (length == 0 || count < length) return -1;
  // The filters need the tag's first three bytes and a whole block beyond
  // them; for fewer the plain scan is as quick.
  switch (scan) {
#if defined(__x86_64__)
    case CloneScan::Avx2:
      // With a 3-byte tag, 35 bytes reach the filter and 34 go to FindPlain.
      if (length >= 3 && count >= length + 32) return FindInWindowAvx2(window, count, tag, length);
      break;
    case CloneScan::Sse2:
      if (length >= 3 && count >= length + 16) return FilterScan<Sse2>(window, count, tag, length);
      break;
#endif
    default:
      break;
  }
  return FindPlain(window, count, tag, length);
}
