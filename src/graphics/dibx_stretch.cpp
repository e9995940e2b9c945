// The stretch draws of every drawing surface, pixel by pixel over Lock, GetPixel and SetPixel:
// both samplings (the table routines' and the per-pixel routine's) with the pixel rules of each,
// the reference of the memory surface's row-wise routines (dibx_memory_stretch.cpp). The
// per-channel arithmetic is BlendPixel and AddPixel.

#include "graphics/dibx_stretch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"

namespace orvi {

namespace {

// Passed alone in the red mask slot, with green and blue 0, so that a second BlendPixel or
// AddPixel call treats the top byte as one more channel at 32 bits.
constexpr std::uint32_t kFourthByte = 0xFF000000;

bool StretchedOn(std::int32_t bitCount) {
  return bitCount == 8 || bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// A step or fraction in 16.16, truncated toward zero. A step is at most a source's width or
// height in pixels (2^32), so the product fits easily.
std::int64_t Fixed(double v) {
  // The steps and fractions lose what lies below 1/65536: a step of 1/3 becomes 21845, so a long
  // walk lags slightly behind the exact position instead of running ahead of it.
  return static_cast<std::int64_t>(std::trunc(v * 65536.0));
}

// Runs pixel(dx, dy, sx, sy) over every destination pixel whose sample is readable, with the
// destination, the source and the mask locked.
template <typename TPixelOp>
void RunStretch(TCustomDIBX& target, TCustomDIBX& source, TCustomDIBX* mask, const TStretchWalk& w,
                TPixelOp pixel) {
  // Each lock is tested before the next is taken, so a surface that can't be locked ends the draw
  // before a pixel is read or written.
  TDIBXLock destLock(target, w.Cut.Left, w.Cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, 0, 0);
  if (!sourceLock) return;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, 0, 0);
    // The inner * reaches the lock itself; testing maskLock alone would only tell that the
    // optional holds one.
    if (!*maskLock) return;
  }
  for (std::int32_t dy = w.Cut.Top; dy < w.Cut.Bottom; ++dy) {
    // The sample stays in 64 bits until the range test has passed. Narrowed earlier, a position
    // far outside the source could wrap round into a readable row.
    const std::int64_t sy = w.Row(dy);
    if (!w.RowReadable(sy)) continue;
    for (std::int32_t dx = w.Cut.Left; dx < w.Cut.Right; ++dx) {
      const std::int64_t sx = w.Column(dx);
      if (w.ColumnReadable(sx)) {
        pixel(dx, dy, static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy));
      }
    }
  }
}

}  // namespace

bool IsStretchKey(std::uint32_t s, std::int32_t key) {
  // The key compares by its bits, so a key with the top bit set, negative as an int32, still
  // matches its pixel; only -1 is taken out.
  return key != -1 && s == static_cast<std::uint32_t>(key);
}

std::uint32_t BlendPixelXor(std::uint32_t s, std::uint32_t d, std::uint64_t w,
                            std::uint32_t redMask, std::uint32_t greenMask,
                            std::uint32_t blueMask) {
  // For w = 128 the destination weighs 127. With channel values 200 over 100 in the lowest byte,
  // (25600 + 12700) >> 8 gives 149.
  const std::uint64_t iw = w ^ 255;
  std::uint32_t out = 0;
  for (const std::uint32_t m : {redMask, greenMask, blueMask}) {
    // The closing & m drops the fraction bits that the shift pushes below the channel. Bits
    // outside the three masks come out as 0.
    out |= static_cast<std::uint32_t>((w * (s & m) + iw * (d & m)) >> 8) & m;
  }
  return out;
}

// The tile fills ask this too, so stretches and fills change routines together. 8 and 24 bits take
// the per-pixel rules whatever MMXAvailable says.
bool StretchTakesTable(std::int32_t bitCount) {
  return MMXAvailable && (bitCount == 15 || bitCount == 16 || bitCount == 32);
}

bool PrepareStretch(const TCustomDIBX& target, const TRect& destRect, const TCustomDIBX& source,
                    const TRect& srcRect, bool mirrorH, bool flipV, const TCustomDIBX* mask,
                    TStretchWalk& walk) {
  // An empty source rectangle stops every stretch: sampling its Left could leave the source.
  if (RectIsEmpty(srcRect)) return false;
  const std::int32_t bitCount = target.GetBitCount();
  if (!StretchedOn(bitCount) || source.GetStorageBitCount() != target.GetStorageBitCount()) {
    return false;
  }
  if (mask != nullptr && mask->GetStorageBitCount() != 8) return false;
  // ClipStretchRects works on src, but the table routines' row test further down needs the
  // rectangle as the caller gave it.
  const TRect kept = srcRect;
  TRect dest = destRect, src = srcRect;
  double stepX, stepY, fracX, fracY;
  if (!target.ClipStretchRects(dest, src, mirrorH, flipV, stepX, stepY, fracX, fracY)) {
    return false;
  }
  walk.Dest = dest;
  // Dest stays beside Cut as the origin of the walk: Column and Row count from Dest's corner, so
  // cutting pixels off the left or top doesn't shift the samples of those that remain.
  walk.Cut = IntersectRects(dest, target.GetBoundsRect());
  if (RectIsEmpty(walk.Cut)) return false;
  walk.Table = StretchTakesTable(bitCount);
  walk.SX = Fixed(stepX);
  walk.SY = Fixed(stepY);
  const std::int64_t fx = Fixed(fracX), fy = Fixed(fracY);
  if (walk.Table) {
    // A mirrored walk starts at the last 1/65536 inside the rectangle: Right = 8 with no fraction
    // gives 524287, which reads column 7. Starting at Right itself would read column 8.
    walk.X0 = mirrorH ? static_cast<std::int64_t>(src.Right) * 65536 - 1 - fx
                      : static_cast<std::int64_t>(src.Left) * 65536 + fx;
    // Half a step moves the sample to the middle of the source span a destination pixel covers.
    // Shrinking 8 columns to 4 has SX = 131072, so the picks are 1, 3, 5, 7, where the per-pixel
    // start below picks 0, 2, 4, 6.
    walk.X0 += walk.SX / 2;
    walk.Y0 = flipV ? static_cast<std::int64_t>(src.Bottom) * 65536 - 1 - fy
                    : static_cast<std::int64_t>(src.Top) * 65536 + fy;
    walk.Y0 += walk.SY / 2;
  } else {
    // The mirrored start here is the left edge of the last column, not its right end: Right = 8
    // starts at 7.0, and a step of -0.5 then reads 7, 6, 6, 5. The cast comes before the
    // subtraction to keep it in 64 bits.
    const std::int64_t startX = mirrorH ? static_cast<std::int64_t>(src.Right) - 1 : src.Left;
    const std::int64_t startY = flipV ? static_cast<std::int64_t>(src.Bottom) - 1 : src.Top;
    walk.X0 = mirrorH ? startX * 65536 - fx : startX * 65536 + fx;
    walk.Y0 = flipV ? startY * 65536 - fy : startY * 65536 + fy;
  }
  walk.ColumnLo = 0;
  walk.ColumnHi = source.GetWidth();
  walk.RowLo = 0;
  walk.RowHi = source.GetHeight();
  if (mask != nullptr) {
    // The mask is read at the source's coordinates, so the smaller of the two sets the limit: with
    // a source 64 wide and a mask 32 wide, pixels that sample column 32 or beyond are left.
    walk.ColumnHi = std::min<std::int64_t>(walk.ColumnHi, mask->GetWidth());
    walk.RowHi = std::min<std::int64_t>(walk.RowHi, mask->GetHeight());
  }
  if (walk.Table) {
    // Only rows are held to the rectangle passed in; a column may be read anywhere in the source.
    walk.RowLo = std::max<std::int64_t>(walk.RowLo, kept.Top);
    walk.RowHi = std::min<std::int64_t>(walk.RowHi, kept.Bottom);
  }
  // The limits can cross: a table stretch whose rectangle starts at row 40 of a source 32 high has
  // RowLo 40 and RowHi 32, and nothing is drawn.
  return walk.ColumnLo < walk.ColumnHi && walk.RowLo < walk.RowHi;
}

void TCustomDIBX::StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                   bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) {
  if (alpha == 0) return;
  TStretchWalk w;
  if (!PrepareStretch(*this, destRect, source, srcRect, mirrorH, flipV, nullptr, w)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::int32_t key = transparent ? source.TransColor : -1;
  const bool copy = StretchCopies(alpha);
  const bool four = w.Table && GetBitCount() == 32;
  RunStretch(*this, source, nullptr, w,
             [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
               const std::uint32_t s = source.GetPixel(sx, sy);
               // The key is tested before the copy, so a transparent pixel is left at full alpha
               // too.
               if (IsStretchKey(s, key)) return;
               if (copy) {
                 SetPixel(dx, dy, s);
                 return;
               }
               const std::uint32_t d = GetPixel(dx, dy);
               // The table routines leave a destination already equal to its source.
               if (w.Table && d == s) return;
               std::uint32_t v = BlendPixel(s, d, alpha, red, green, blue);
               // The table routines blend the fourth byte like a colour; the per-pixel routine has
               // no such step.
               if (four) v |= BlendPixel(s, d, alpha, kFourthByte, 0, 0);
               SetPixel(dx, dy, v);
             });
}

void TCustomDIBX::StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source,
                                         const TRect& srcRect, bool mirrorH, bool flipV,
                                         TDIBX& mask, std::int32_t alpha) {
  if (alpha == 0) return;
  TStretchWalk w;
  if (!PrepareStretch(*this, destRect, source, srcRect, mirrorH, flipV, &mask, w)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool copy = StretchCopies(alpha);
  const bool four = w.Table && GetBitCount() == 32;
  // A negative alpha becomes a huge unsigned weight, which is why the per-pixel product below is
  // formed in 64 bits.
  const auto a = static_cast<std::uint32_t>(alpha);
  RunStretch(
      *this, source, &mask, w,
      [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
        const std::uint32_t m = mask.GetPixel(sx, sy) & 0xFF;
        if (m == 0) return;
        const std::uint32_t s = source.GetPixel(sx, sy);
        const std::uint32_t d = GetPixel(dx, dy);
        if (!w.Table) {
          // Even a full mask at alpha 255 is a blend here: (255 * 255) >> 8 is 254, the
          // destination weighs 1, and 200 over 100 gives 198.
          SetPixel(dx, dy,
                   BlendPixelXor(s, d, (static_cast<std::uint64_t>(m) * a) >> 8, red, green, blue));
          return;
        }
        std::uint32_t weight;
        if (copy) {
          // Once alpha counts as a copy, its value no longer enters: the mask byte alone is the
          // weight, and a full one writes the source pixel whole.
          if (m == 255) {
            SetPixel(dx, dy, s);
            return;
          }
          weight = m;
        } else {
          // Here a is below 255, so the product fits 32 bits. The 32-bit routine keeps a full mask
          // exact: a = 128 stays 128, while 15 and 16 bits get 127.
          weight = four && m == 255 ? a : (m * a) >> 8;
          // The 15- and 16-bit routine leaves a destination already equal to its source.
          if (!four && d == s) return;
        }
        std::uint32_t v = BlendPixel(s, d, static_cast<std::int32_t>(weight), red, green, blue);
        if (four) v |= BlendPixel(s, d, static_cast<std::int32_t>(weight), kFourthByte, 0, 0);
        SetPixel(dx, dy, v);
      });
}

void TCustomDIBX::StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                 bool transparent, bool mirrorH, bool flipV, std::int32_t level) {
  // A negative level would subtract through arithmetic made for adding: it draws nothing.
  if (level <= 0) return;
  TStretchWalk w;
  if (!PrepareStretch(*this, destRect, source, srcRect, mirrorH, flipV, nullptr, w)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::int32_t key = transparent ? source.TransColor : -1;
  const auto l = static_cast<std::int32_t>(StretchLevel(level));
  const bool four = w.Table && GetBitCount() == 32;
  RunStretch(*this, source, nullptr, w,
             [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
               const std::uint32_t s = source.GetPixel(sx, sy);
               if (IsStretchKey(s, key)) return;
               // Unlike the blend, the add has no shortcut for equal pixels, since adding a pixel
               // to its equal still changes it.
               const std::uint32_t d = GetPixel(dx, dy);
               std::uint32_t v = AddPixel(s, d, l, red, green, blue);
               if (four) v |= AddPixel(s, d, l, kFourthByte, 0, 0);
               SetPixel(dx, dy, v);
             });
}

void TCustomDIBX::StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source,
                                       const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                       std::int32_t level) {
  if (level <= 0) return;
  TStretchWalk w;
  if (!PrepareStretch(*this, destRect, source, srcRect, mirrorH, flipV, &mask, w)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::uint32_t l = StretchLevel(level);
  const bool four = w.Table && GetBitCount() == 32;
  RunStretch(*this, source, &mask, w,
             [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
               const std::uint32_t m = mask.GetPixel(sx, sy) & 0xFF;
               if (m == 0) return;
               // With l at most 255 the product stays within 65025. A full mask at level 255 adds
               // at 255 in the 32-bit table routine and at 254 elsewhere; m = 1 at level 100 gives
               // 0.
               const std::uint32_t weight = four && m == 255 ? l : (m * l) >> 8;
               // Only the 32-bit routine skips a weight of 0; elsewhere adding nothing still
               // rewrites the pixel from its channels.
               if (four && weight == 0) return;
               const std::uint32_t s = source.GetPixel(sx, sy);
               const std::uint32_t d = GetPixel(dx, dy);
               std::uint32_t v =
                   AddPixel(s, d, static_cast<std::int32_t>(weight), red, green, blue);
               if (four) v |= AddPixel(s, d, static_cast<std::int32_t>(weight), kFourthByte, 0, 0);
               SetPixel(dx, dy, v);
             });
}

}  // namespace orvi
