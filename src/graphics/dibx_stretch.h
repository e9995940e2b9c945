#pragma once

// The geometry the stretch draws share between the per-pixel base routines and the memory
// surface's row-wise ones: the clipped destination, the 16.16 steps and start positions, and
// which source columns and rows may be read.
//
// Two samplings exist. The table routines (MMXAvailable at 15, 16 and 32 bits) start half a step
// in and draw a destination row only when its source row lies inside the source rectangle as
// passed in; the per-pixel routine starts at the rectangle's edge and has no row test, so it can
// pick pixels one step away from the table routines' picks.
//
// Positions are held in 64 bits: the classic 32-bit walk overflows for sources of 32768 pixels
// and more. Within its range the sampled columns and rows are the same.

#include <cstdint>

#include "core/rects.h"
#include "graphics/dibx.h"

namespace orvi {

// One prepared stretch draw.
struct TStretchWalk {
  // The destination rectangle as clipped, the table's column 0 and row 0.
  TRect Dest;
  // Dest cut to the destination's pixels; never empty.
  TRect Cut;
  // The sample of Dest's top-left pixel and the steps, in 16.16.
  std::int64_t X0 = 0, Y0 = 0, SX = 0, SY = 0;
  // Whether the table routines' sampling applies (else the per-pixel routine's).
  bool Table = false;
  // Source columns and rows that may be read: inside the source and the mask, and for the table
  // routines' rows inside the source rectangle as passed in.
  std::int64_t ColumnLo = 0, ColumnHi = 0, RowLo = 0, RowHi = 0;

  // The source column of destination column dx, or of row dy; either may lie outside the
  // readable range, where the pixel is left.
  std::int64_t Column(std::int32_t dx) const {
    return Sample(X0 + (static_cast<std::int64_t>(dx) - Dest.Left) * SX);
  }
  std::int64_t Row(std::int32_t dy) const {
    return Sample(Y0 + (static_cast<std::int64_t>(dy) - Dest.Top) * SY);
  }
  bool ColumnReadable(std::int64_t c) const { return c >= ColumnLo && c < ColumnHi; }
  bool RowReadable(std::int64_t r) const { return r >= RowLo && r < RowHi; }

 private:
  // The integer part of a position. Inside a source rectangle that lies in the source no
  // position is negative, so truncation toward zero and the floor agree; a rectangle past the
  // source's left or top edge takes the floor, so that a position half a pixel left of column 0
  // lies outside the source and its pixel is left, instead of truncating into column 0.
  static std::int64_t Sample(std::int64_t p) { return p >> 16; }
};

// Alpha compares unsigned with 255: 300, and any negative alpha, copy.
inline bool StretchCopies(std::int32_t alpha) {
  return static_cast<std::uint32_t>(alpha) >= 255;
}

// The additive stretches' level (1 and above): past 255 it adds at 255, as the unscaled draws do,
// since the channel arithmetic holds only up to there.
inline std::uint32_t StretchLevel(std::int32_t level) {
  return static_cast<std::uint32_t>(level > 255 ? 255 : level);
}

// The key of every stretch (and zoomed tile fill): the whole pixel against the whole key, -1
// being no key. At 15 and 16 bits the zero-extended word never equals -1, and at 32 bits -1 is
// no key, so that opaque white with a fourth byte of 0xFF is drawn.
bool IsStretchKey(std::uint32_t s, std::int32_t key);

// The per-pixel routine's masked blend: the destination weighs w xor 255, which is 255 - w for
// w up to 255 and keeps a weight above it (an alpha past 255) from going negative. 64 bits hold
// every product.
std::uint32_t BlendPixelXor(std::uint32_t s, std::uint32_t d, std::uint64_t w,
                            std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

// Whether a stretch onto a surface of this depth takes the table routines.
bool StretchTakesTable(std::int32_t bitCount);

// The set-up of every stretch: false (draw nothing) for an empty source rectangle, a destination
// depth no stretch draws on, a source of another storage depth, a mask whose storage is not
// 8 bits, a destination clipped away, or nothing readable. `mask` may be null.
bool PrepareStretch(const TCustomDIBX& target, const TRect& destRect, const TCustomDIBX& source,
                    const TRect& srcRect, bool mirrorH, bool flipV, const TCustomDIBX* mask,
                    TStretchWalk& walk);

}  // namespace orvi
