// The row routines in AVX2: eight 32-bit or sixteen 16-bit pixels a register, the remainder of a
// row in SSE2. Only this file's own functions carry the instruction set (the headers before the
// pragma are compiled as everywhere else), so that nothing the rest of the program shares can
// end up as AVX2 code; the routines run only where RowCodeAvailable(rcAVX2) holds.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "graphics/dibx_rows.h"

// GCC and clang (the fuzz build) name the same thing differently.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

#include "graphics/dibx_rows_simd.h"

namespace orvi {

namespace {

// The 16-bit lane operations work within each 128-bit half, as the unpacking and packing of
// the wide pixels do, so a pixel's bytes and its weights always meet in the same half.
struct TAVX2 {
  using T = __m256i;
  static constexpr int kBytes = 32;

  static T Zero() { return _mm256_setzero_si256(); }
  static T Set16(std::uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static T Set32(std::uint32_t v) { return _mm256_set1_epi32(static_cast<int>(v)); }
  static T Load(const std::uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const T*>(p)); }
  static void Store(std::uint8_t* p, T v) { _mm256_storeu_si256(reinterpret_cast<T*>(p), v); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
  static T Add16(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Sub16(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T Mul16(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T Srl16(T a, int n) { return _mm256_srli_epi16(a, n); }
  static T Sll16(T a, int n) { return _mm256_slli_epi16(a, n); }
  static T Sll32(T a, int n) { return _mm256_slli_epi32(a, n); }
  static T Min16(T a, T b) { return _mm256_min_epi16(a, b); }
  static T Eq16(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
  static T Eq32(T a, T b) { return _mm256_cmpeq_epi32(a, b); }
  static T AddsU8(T a, T b) { return _mm256_adds_epu8(a, b); }
  static T SubsU8(T a, T b) { return _mm256_subs_epu8(a, b); }
  static T SubsU16(T a, T b) { return _mm256_subs_epu16(a, b); }
  static T Lo8(T a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
  static T Hi8(T a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
  static T Pack16(T lo, T hi) { return _mm256_packus_epi16(lo, hi); }
  static T Lo32(T a, T b) { return _mm256_unpacklo_epi32(a, b); }
  static T Hi32(T a, T b) { return _mm256_unpackhi_epi32(a, b); }
  // The 32-bit (16-bit) lanes in the opposite order, across the two halves.
  static T Reverse32(T a) {
    return _mm256_permutevar8x32_epi32(a, _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0));
  }
  static T Reverse16(T a) {
    // Words reversed within each half, then the halves exchanged.
    const T words = _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15,
                                     12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(a, words), _MM_SHUFFLE(1, 0, 3, 2));
  }
  static T Coverage32(const std::uint8_t* m) {
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(m)));
  }
  static T Coverage16(const std::uint8_t* m) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m)));
  }
  static T Add32(T a, T b) { return _mm256_add_epi32(a, b); }
  static T Sub32(T a, T b) { return _mm256_sub_epi32(a, b); }
  static T Srl32(T a, int n) { return _mm256_srli_epi32(a, n); }
  // Eight 32-bit pixels at row * pitch + column * 4 bytes from base, which the caller keeps
  // within 32-bit offsets.
  static constexpr bool kGather32 = true;
  static T Gather32(const std::uint8_t* base, T row, T column, std::ptrdiff_t pitch) {
    const T offsets =
        _mm256_add_epi32(_mm256_mullo_epi32(row, Set32(static_cast<std::uint32_t>(pitch))),
                         _mm256_slli_epi32(column, 2));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), offsets, 1);
  }
  // Bit k set where lane k is all ones.
  static std::uint32_t Lanes32(T a) {
    return static_cast<std::uint32_t>(_mm256_movemask_ps(_mm256_castsi256_ps(a)));
  }
  static void Rest(const TRowJob& job, std::uint8_t* d, const std::uint8_t* s,
                   const std::uint8_t* m, std::int32_t n) {
    SSE2Row(job, d, s, m, n);
  }
};

}  // namespace

void AVX2Row(const TRowJob& job, std::uint8_t* dest, const std::uint8_t* source,
             const std::uint8_t* mask, std::int32_t count) {
  VectorRow<TAVX2>(job, dest, source, mask, count);
}

void AVX2Gather(const TGatherJob& job, std::uint8_t* pixels, std::uint8_t* coverage,
                std::int32_t count) {
  VectorGather<TAVX2>(job, pixels, coverage, count);
}

}  // namespace orvi

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
