#pragma once

// The row compositions of the mask-driven transitions: each destination pixel from the pixel of
// the image being shown (t) and of the image being left (f) through one 8-bit mask value m
// (0 shows f, 255 shows t, values between blend):
// - 32 bits: m = 0 gives f, m = 255 gives t, otherwise each of the four bytes
//   (t * m + f * (255 - m)) >> 8; with `hard`, t wherever m != 0 and f where m = 0.
// - 16 bits, through three channel masks M: m = 0 gives f, m = 255 gives t, otherwise the OR over
//   the channels of ((t & M) * m + (f & M) * (255 - m)) >> 8 & M, each channel in place.
//
// A scalar reference and SSE2 and AVX2 forms that give identical bytes. The form follows the coding
// of the row routines (GetRowCode in graphics/dibx_rows.h), so one switch forces both for tests
// and benchmarks: rcPortable runs the scalar reference, rcSSE2 and rcAVX2 the forms of the same
// names. Rows are byte addresses of `count` pixels with no alignment asked; the destination may be
// either source (each pixel is read before it is written), but must not overlap them otherwise.

#include <array>
#include <cstdint>

namespace orvi {

// Red, green and blue masks of a 16-bit pixel.
using TChannelMasks = std::array<std::uint32_t, 3>;

void ComposeRow32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                  const std::uint8_t* mask, std::int32_t count, bool hard);
void ComposeRow16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                  const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks);

namespace compose_detail {

// The forms themselves, for the dispatch and its tests. The SIMD forms handle whole blocks and
// leave the rest of the row to the scalar form; ComposeRow16's SIMD forms take channels that are
// runs of at most 8 bits (every 5-5-5 and 5-6-5 format) and send other masks to the scalar form.
void ScalarRow32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                 const std::uint8_t* mask, std::int32_t count, bool hard);
void ScalarRow16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
                 const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks);
void SSE2Row32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
               const std::uint8_t* mask, std::int32_t count, bool hard);
void SSE2Row16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
               const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks);
void AVX2Row32(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
               const std::uint8_t* mask, std::int32_t count, bool hard);
void AVX2Row16(std::uint8_t* dest, const std::uint8_t* to, const std::uint8_t* from,
               const std::uint8_t* mask, std::int32_t count, const TChannelMasks& masks);

// A channel mask as a shift and a run of bits, for the SIMD forms.
struct TChannelRun {
  std::int32_t Shift = 0;
  std::uint32_t Max = 0;
};
// The runs of the three masks; false when one is not a run of 1 to 8 bits inside 16 bits.
bool ChannelRuns(const TChannelMasks& masks, std::array<TChannelRun, 3>& runs);

}  // namespace compose_detail

}  // namespace orvi
