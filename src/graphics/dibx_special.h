#pragma once

// What the special draws share between the per-pixel base routines and the memory surface's
// row-wise ones: the indexed adds' per-pixel rule and the sampling of the indexed stretch.

#include <cstdint>
#include <span>
#include <vector>

#include "core/rects.h"
#include "graphics/dibx.h"

namespace orvi {

// Whether the indexed adds' table routines draw on a surface of this depth: 15, 16 and 32 bits
// with MMXAvailable.
bool IndexedAddTakesTable(std::int32_t bitCount);

// The level of an indexed add (1 and above): past 255 it adds at 255, as every add does.
inline std::uint32_t IndexedAddLevel(std::int32_t level) {
  return static_cast<std::uint32_t>(level > 255 ? 255 : level);
}

// The table entry of an index, or false where the index is at or past the table's end. Every
// table holds one 32-bit entry per index; at 15 and 16 bits the pixel is its low 16 bits.
inline bool TableEntry(std::span<const std::uint32_t> table, std::uint32_t index, bool wide,
                       std::uint32_t& entry) {
  if (index >= table.size()) return false;
  entry = wide ? table[index] : table[index] & 0xFFFF;
  return true;
}

// The table routines' add of pixel s at level (1..255): at 32 bits each of the four bytes
// min(255, d + (s * level) >> 8), at 15 and 16 bits each channel of the masks, saturating.
std::uint32_t IndexedAddPixel(std::uint32_t s, std::uint32_t d, std::uint32_t level, bool wide,
                              std::uint32_t redMask, std::uint32_t greenMask,
                              std::uint32_t blueMask);

// One prepared indexed stretch: no half step and no row test. Columns holds, for each column of
// Cut, the source column it reads, or -1 where that column lies outside the source; Row gives
// the source row of a destination row, or -1 outside the source.
struct TIndexedStretch {
  TRect Dest;
  TRect Cut;
  std::vector<std::int32_t> Columns;
  std::int64_t Y0 = 0, SY = 0;
  std::int32_t SourceHeight = 0;

  std::int32_t Row(std::int32_t dy) const {
    const std::int64_t r = (Y0 + (static_cast<std::int64_t>(dy) - Dest.Top) * SY) >> 16;
    return r >= 0 && r < SourceHeight ? static_cast<std::int32_t>(r) : -1;
  }
};

// False (draw nothing) for a destination clipped away or cut off the surface. The column table
// is as wide as the clipped destination, however wide.
bool PrepareIndexedStretch(const TCustomDIBX& target, const TRect& destRect,
                           const TCustomDIBX& source, const TRect& srcRect, bool mirrorH,
                           bool flipV, TIndexedStretch& walk);

}  // namespace orvi
