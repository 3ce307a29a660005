// The AVX2 scan; this file alone is compiled with -mavx2 and is reached only
// where the processor has AVX2 (CloneScanAvailable).
#include "clone/window_filter.h"

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

struct Avx2 {
  static constexpr std::size_t kWidth = 32;
  using Vec = __m256i;
  static Vec Splat16(std::uint16_t pair) { return _mm256_set1_epi16(static_cast<short>(pair)); }
  static Vec Load(const std::uint8_t* p) {
    Vec v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __asm__("" : "+x"(v));  // one load for both compares
    return v;
  }
  static Vec Equal16(Vec a, Vec b) { return _mm256_cmpeq_epi16(a, b); }
  static Vec Or(Vec a, Vec b) { return _mm256_or_si256(a, b); }
  static std::uint32_t Mask(Vec v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }
};

}  // namespace

std::ptrdiff_t FindInWindowAvx2(const std::uint8_t* window, std::size_t count,
                                const std::uint8_t* tag, std::size_t length) {
  return FilterScan<Avx2>(window, count, tag, length);
}
#endif
