// The row routines in SSE2, which every x86-64 processor has: four 32-bit or eight 16-bit pixels
// a register, the remainder of a row in the portable coding.

#include <emmintrin.h>

#include <cstring>

#include "graphics/dibx_rows.h"
#include "graphics/dibx_rows_simd.h"

namespace orvi {

namespace {

struct TSSE2 {
  using T = __m128i;
  static constexpr int kBytes = 16;

  static T Zero() { return _mm_setzero_si128(); }
  static T Set16(std::uint16_t v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static T Set32(std::uint32_t v) { return _mm_set1_epi32(static_cast<int>(v)); }
  static T Load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const T*>(p)); }
  static void Store(std::uint8_t* p, T v) { _mm_storeu_si128(reinterpret_cast<T*>(p), v); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  // ~a & b.
  static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
  static T Add16(T a, T b) { return _mm_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm_sub_epi16(a, b); }
  static T Mul16(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T Srl16(T a, int n) { return _mm_srli_epi16(a, n); }
  static T Sll16(T a, int n) { return _mm_slli_epi16(a, n); }
  static T Sll32(T a, int n) { return _mm_slli_epi32(a, n); }
  // Signed, which the lanes' small channel values never notice.
  static T Min16(T a, T b) { return _mm_min_epi16(a, b); }
  static T Eq16(T a, T b) { return _mm_cmpeq_epi16(a, b); }
  static T Eq32(T a, T b) { return _mm_cmpeq_epi32(a, b); }
  static T AddsU8(T a, T b) { return _mm_adds_epu8(a, b); }
  static T SubsU8(T a, T b) { return _mm_subs_epu8(a, b); }
  static T SubsU16(T a, T b) { return _mm_subs_epu16(a, b); }
  static T Lo8(T a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  static T Hi8(T a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
  static T Pack16(T lo, T hi) { return _mm_packus_epi16(lo, hi); }
  static T Lo32(T a, T b) { return _mm_unpacklo_epi32(a, b); }
  static T Hi32(T a, T b) { return _mm_unpackhi_epi32(a, b); }
  // The 32-bit (16-bit) lanes in the opposite order.
  static T Reverse32(T a) { return _mm_shuffle_epi32(a, _MM_SHUFFLE(0, 1, 2, 3)); }
  static T Reverse16(T a) {
    const T halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, _MM_SHUFFLE(0, 1, 2, 3)),
                                         _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(halves, _MM_SHUFFLE(1, 0, 3, 2));
  }
  // Four coverage bytes, one to each 32-bit lane.
  static T Coverage32(const std::uint8_t* m) {
    std::int32_t v;
    std::memcpy(&v, m, sizeof v);
    const T z = _mm_setzero_si128();
    return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), z), z);
  }
  // Eight coverage bytes, one to each 16-bit lane.
  static T Coverage16(const std::uint8_t* m) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const T*>(m)), _mm_setzero_si128());
  }
  static T Add32(T a, T b) { return _mm_add_epi32(a, b); }
  static T Sub32(T a, T b) { return _mm_sub_epi32(a, b); }
  static T Srl32(T a, int n) { return _mm_srli_epi32(a, n); }
  // SSE2 has no gather: the pixels are fetched lane by lane.
  static constexpr bool kGather32 = false;
  static T Gather32(const std::uint8_t*, T, T, std::ptrdiff_t) { return Zero(); }
  static std::uint32_t Lanes32(T) { return 0; }
  static void Rest(const TRowJob& job, std::uint8_t* d, const std::uint8_t* s,
                   const std::uint8_t* m, std::int32_t n) {
    PortableRow(job, d, s, m, n);
  }
};

}  // namespace

void SSE2Row(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
             const std::uint8_t* mask, std::int32_t count) {
  VectorRow<TSSE2>(job, dest, source, mask, count);
}

void SSE2Gather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                std::int32_t count) {
  VectorGather<TSSE2>(job, pixels, coverage, count);
}

}  // namespace orvi
