// The AVX2 form of the row compositions: eight 32-bit or sixteen 16-bit pixels a step, with the
// lane arithmetic of the SSE2 form. Unpacking and packing both work within each 128-bit half, so
// the pixels of a half keep their order. Runs of mask values that are all 0 or all 255 are plain
// copies. The rest of each row goes to the scalar reference.

#include <immintrin.h>

#include <cstring>

#include "graphics/wipe_compose.h"

// Enables AVX2 for the marked functions only, so they may run only on a processor that has it. The
// helpers carry it too, since they use the same intrinsics.
#define ORVI_AVX2 __attribute__((target("avx2")))

namespace orvi::compose_detail {

namespace {

// The blend looks at the top bit of each byte, so the condition must be all ones or all zeros per
// lane, as the compare intrinsics produce.
ORVI_AVX2 inline __m256i Select(__m256i condition, __m256i whenSet, __m256i otherwise) {
  return _mm256_blendv_epi8(otherwise, whenSet, condition);
}

// With t, f and w within 0..255 the sum is at most 255 * 255 = 65025, which fits an unsigned
// 16-bit lane. The shift must be logical, because sums above 32767 have the top bit set.
ORVI_AVX2 inline __m256i Weigh(__m256i t, __m256i f, __m256i w) {
  const __m256i inverse = _mm256_sub_epi16(_mm256_set1_epi16(255), w);
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(t, w), _mm256_mullo_epi16(f, inverse)), 8);
}

ORVI_AVX2 inline __m256i Load(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

ORVI_AVX2 inline void Store(std::uint8_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

}  // namespace

ORVI_AVX2 void AVX2Row32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                         const std::uint8_t* mask, std::int32_t count, bool hard) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i full = _mm256_set1_epi32(255);
  std::int32_t x = 0;
  for (; x + 8 <= count; x += 8) {
    std::uint64_t bytes;
    std::memcpy(&bytes, mask + x, sizeof bytes);
    if (bytes == 0) {
      Store(dest + 4 * x, Load(from + 4 * x));
      continue;
    }
    if (bytes == ~std::uint64_t{0}) {
      Store(dest + 4 * x, Load(to + 4 * x));
      continue;
    }
    const __m256i t = Load(to + 4 * x), f = Load(from + 4 * x);
    // Widens the eight mask bytes to one 32-bit lane per pixel, in pixel order across both halves.
    const __m256i m = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
    __m256i r = t;
    if (!hard) {
      // Copies m into both 16-bit halves, so 0x80 becomes 0x00800080; the 32-bit unpacks below
      // then repeat it over all four bytes of a pixel.
      const __m256i w = _mm256_or_si256(m, _mm256_slli_epi32(m, 16));
      const __m256i lo = Weigh(_mm256_unpacklo_epi8(t, zero), _mm256_unpacklo_epi8(f, zero),
                               _mm256_unpacklo_epi32(w, w));
      const __m256i hi = Weigh(_mm256_unpackhi_epi8(t, zero), _mm256_unpackhi_epi8(f, zero),
                               _mm256_unpackhi_epi32(w, w));
      // Weighing at m = 255 would turn 200 into 199, so t is put back there. The pack never
      // saturates, as a weighed lane is at most 254.
      r = Select(_mm256_cmpeq_epi32(m, full), t, _mm256_packus_epi16(lo, hi));
    }
    // Comes last because both modes need f at mask 0, and hard mode has started from plain t.
    r = Select(_mm256_cmpeq_epi32(m, zero), f, r);
    Store(dest + 4 * x, r);
  }
  // Takes the last 0 to 7 pixels, or the whole row when it is shorter than eight.
  ScalarRow32(dest + 4 * x, to + 4 * x, from + 4 * x, mask + x, count - x, hard);
}

ORVI_AVX2 void AVX2Row16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                         const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks) {
  std::array<TChannelRun, 3> runs;
  std::int32_t x = 0;
  // When the masks are refused, x stays 0 and the scalar call at the end composes the entire row.
  if (ChannelRuns(masks, runs)) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i full = _mm256_set1_epi16(255);
    __m128i shifts[3];
    __m256i maxima[3];
    for (int c = 0; c < 3; ++c) {
      // The shift intrinsics used below read a run-time count from a 128-bit register.
      shifts[c] = _mm_cvtsi32_si128(runs[c].Shift);
      maxima[c] = _mm256_set1_epi16(static_cast<short>(runs[c].Max));
    }
    for (; x + 16 <= count; x += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + x));
      // One result bit per mask byte, so 0xFFFF means all sixteen matched.
      const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
      if (zeros == 0xFFFF) {
        Store(dest + 2 * x, Load(from + 2 * x));
        continue;
      }
      const int fulls = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(-1)));
      if (fulls == 0xFFFF) {
        Store(dest + 2 * x, Load(to + 2 * x));
        continue;
      }
      const __m256i m = _mm256_cvtepu8_epi16(bytes);
      const __m256i t = Load(to + 2 * x), f = Load(from + 2 * x);
      __m256i r = zero;
      for (int c = 0; c < 3; ++c) {
        // The AND removes higher channels that the shift brought down along with this one.
        const __m256i tc = _mm256_and_si256(_mm256_srl_epi16(t, shifts[c]), maxima[c]);
        const __m256i fc = _mm256_and_si256(_mm256_srl_epi16(f, shifts[c]), maxima[c]);
        // A weighed value never exceeds the channel's maximum, so shifting it back cannot spill
        // into a neighbour. For shift 5, values 63 and 0 at m = 128 give 8064 >> 8 = 31, then
        // 0x3E0, the same as the scalar form.
        r = _mm256_or_si256(r, _mm256_sll_epi16(Weigh(tc, fc, m), shifts[c]));
      }
      // These two selections also bring back pixel bits outside the channels, which the loop above
      // leaves at 0.
      r = Select(_mm256_cmpeq_epi16(m, full), t, r);
      r = Select(_mm256_cmpeq_epi16(m, zero), f, r);
      Store(dest + 2 * x, r);
    }
  }
  ScalarRow16(dest + 2 * x, to + 2 * x, from + 2 * x, mask + x, count - x, masks);
}

}  // namespace orvi::compose_detail
