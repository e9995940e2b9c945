// The SSE2 form of the row compositions: four 32-bit or eight 16-bit pixels a step, each byte or
// channel weighed in a 16-bit lane, where every product and sum stays below 2^16. The bytes are
// those of the scalar reference (graphics/wipe_compose.cpp), which also takes each row's rest.

#include <emmintrin.h>

#include <cstring>

#include "graphics/wipe_compose.h"

#define ORVI_SSE2 __attribute__((target("sse2")))

namespace orvi::compose_detail {

namespace {

ORVI_SSE2 inline __m128i Select(__m128i condition, __m128i whenSet, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(condition, whenSet), _mm_andnot_si128(condition, otherwise));
}

// (t * w + f * (255 - w)) >> 8 in every 16-bit lane, for values and weights of 0..255.
ORVI_SSE2 inline __m128i Weigh(__m128i t, __m128i f, __m128i w) {
  const __m128i inverse = _mm_sub_epi16(_mm_set1_epi16(255), w);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(t, w), _mm_mullo_epi16(f, inverse)), 8);
}

ORVI_SSE2 inline __m128i Load(const std::uint8_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

}  // namespace

ORVI_SSE2 void SSE2Row32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                         const std::uint8_t* mask, std::int32_t count, bool hard) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi32(255);
  std::int32_t x = 0;
  for (; x + 4 <= count; x += 4) {
    std::int32_t bytes;
    std::memcpy(&bytes, mask + x, sizeof bytes);
    const __m128i t = Load(to + 4 * x), f = Load(from + 4 * x);
    // The mask value of each pixel in its 32-bit lane.
    const __m128i m = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
    __m128i r = t;
    if (!hard) {
      // m in both 16-bit halves of its lane, then widened to the four bytes of its pixel.
      const __m128i w = _mm_or_si128(m, _mm_slli_epi32(m, 16));
      const __m128i lo =
          Weigh(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(f, zero), _mm_unpacklo_epi32(w, w));
      const __m128i hi =
          Weigh(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(f, zero), _mm_unpackhi_epi32(w, w));
      r = Select(_mm_cmpeq_epi32(m, full), t, _mm_packus_epi16(lo, hi));
    }
    r = Select(_mm_cmpeq_epi32(m, zero), f, r);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 4 * x), r);
  }
  ScalarRow32(dest + 4 * x, to + 4 * x, from + 4 * x, mask + x, count - x, hard);
}

ORVI_SSE2 void SSE2Row16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                         const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks) {
  std::array<TChannelRun, 3> runs;
  std::int32_t x = 0;
  if (ChannelRuns(masks, runs)) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(255);
    __m128i shifts[3], maxima[3];
    for (int c = 0; c < 3; ++c) {
      shifts[c] = _mm_cvtsi32_si128(runs[c].Shift);
      maxima[c] = _mm_set1_epi16(static_cast<short>(runs[c].Max));
    }
    for (; x + 8 <= count; x += 8) {
      const __m128i m =
          _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + x)), zero);
      const __m128i t = Load(to + 2 * x), f = Load(from + 2 * x);
      // Each channel moved down to bit 0, weighed, and moved back: ((X >> 8) & max) << shift is
      // the in-place channel formula, and X stays below 2^16 for channels of 8 bits or fewer.
      __m128i r = zero;
      for (int c = 0; c < 3; ++c) {
        const __m128i tc = _mm_and_si128(_mm_srl_epi16(t, shifts[c]), maxima[c]);
        const __m128i fc = _mm_and_si128(_mm_srl_epi16(f, shifts[c]), maxima[c]);
        r = _mm_or_si128(r, _mm_sll_epi16(Weigh(tc, fc, m), shifts[c]));
      }
      r = Select(_mm_cmpeq_epi16(m, full), t, r);
      r = Select(_mm_cmpeq_epi16(m, zero), f, r);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 2 * x), r);
    }
  }
  ScalarRow16(dest + 2 * x, to + 2 * x, from + 2 * x, mask + x, count - x, masks);
}

}  // namespace orvi::compose_detail
