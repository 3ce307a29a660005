#include "clone/window_scan.h"

#include <cstring>
#include <initializer_list>

#include "clone/window_filter.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

std::ptrdiff_t FindPlain(const std::uint8_t* window, std::size_t count, const std::uint8_t* tag,
                         std::size_t length) {
  const std::uint8_t* at = window;
  const std::uint8_t* last = window + (count - length);  // last place a tag can begin
  while (at <= last) {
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
  static Vec Splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
  static Vec Load(const std::uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  }
  static Vec Hits(Vec a, Vec b, Vec first, Vec last) {
    return _mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last));
  }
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
  for (CloneScan scan : {CloneScan::Avx2, CloneScan::Sse2})
    if (CloneScanAvailable(scan)) return scan;
  return CloneScan::Plain;
}

CloneScan CloneScanInUse = CloneScanBest();

std::ptrdiff_t CloneFindInWindow(CloneScan scan, const std::uint8_t* window, std::size_t count,
                                 const std::uint8_t* tag, std::size_t length) {
  if (length == 0 || count < length) return -1;
  // The filters need two distinct tag ends and a whole block of offsets;
  // for fewer the plain scan is as quick.
  const std::size_t offsets = count - length + 1;
  switch (scan) {
#if defined(__x86_64__)
    case CloneScan::Avx2:
      if (length >= 2 && offsets >= 32) return FindInWindowAvx2(window, count, tag, length);
      break;
    case CloneScan::Sse2:
      if (length >= 2 && offsets >= 16) return FilterScan<Sse2>(window, count, tag, length);
      break;
#endif
    default:
      break;
  }
  return FindPlain(window, count, tag, length);
}
