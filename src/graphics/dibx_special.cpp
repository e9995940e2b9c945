// The special draws of the drawing surface, in software over Lock, GetPixel and SetPixel: the
// two reducing draws, the pattern frame and the three indexed draws. The memory surface takes
// the indexed adds row by row (dibx_memory_rows.cpp) with the same bytes.

#include "graphics/dibx_special.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace orvi {

namespace {

bool ReducedDepth(std::int32_t bitCount) {
  return bitCount == 15 || bitCount == 16 || bitCount == 32;
}

// Whether the generic per-pixel draws draw on the depth; 1- and 4-bit surfaces are never drawn on.
bool PerPixelDepth(std::int32_t bitCount) {
  return bitCount == 8 || bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

std::int32_t Saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// One prepared reducing draw: the clipped destination, its part on the surface and the source
// rectangle, exactly Scale times the destination's size.
struct TReduced {
  TRect dest;
  TRect cut;
  TRect src;
  std::int64_t scale = 1;
  bool mirrorH = false;
  bool flipV = false;

  // The first source column (row) of the block of destination column dx (row dy), and the
  // first of the Scale columns it covers whichever way it is read.
  std::int64_t BlockLeft(std::int32_t dx) const {
    const std::int64_t i = static_cast<std::int64_t>(dx) - dest.Left;
    return mirrorH ? src.Right - (i + 1) * scale : src.Left + i * scale;
  }
  std::int64_t BlockTop(std::int32_t dy) const {
    const std::int64_t j = static_cast<std::int64_t>(dy) - dest.Top;
    return flipV ? src.Bottom - (j + 1) * scale : src.Top + j * scale;
  }
};

// Scale below 1, or a source rectangle smaller than one block, would divide by zero: such
// draws, and a source of another kind than sourceBits, stop here. The source rectangle is cut to
// the source first, and to whole blocks, so that every block read lies in the source and the
// clip moves the source by exactly Scale pixels a destination pixel.
bool PrepareReduced(const TCustomDIBX& target, std::int32_t x, std::int32_t y,
                    const TCustomDIBX& source, const TRect& srcRect, bool mirrorH, bool flipV,
                    std::int32_t scale, std::int32_t sourceBits, TReduced& out) {
  if (scale < 1 || source.GetStorageBitCount() != sourceBits) return false;
  if (!ReducedDepth(target.GetBitCount())) return false;
  TRect src = IntersectRects(srcRect, source.GetBoundsRect());
  if (RectIsEmpty(src)) return false;
  const std::int64_t w = (static_cast<std::int64_t>(src.Right) - src.Left) / scale;
  const std::int64_t h = (static_cast<std::int64_t>(src.Bottom) - src.Top) / scale;
  if (w < 1 || h < 1) return false;
  // The block of the first destination pixel starts at the edge the draw is read from.
  if (mirrorH) {
    src.Left = static_cast<std::int32_t>(src.Right - w * scale);
  } else {
    src.Right = static_cast<std::int32_t>(src.Left + w * scale);
  }
  if (flipV) {
    src.Top = static_cast<std::int32_t>(src.Bottom - h * scale);
  } else {
    src.Bottom = static_cast<std::int32_t>(src.Top + h * scale);
  }
  TRect dest{x, y, Saturate32(static_cast<std::int64_t>(x) + w),
             Saturate32(static_cast<std::int64_t>(y) + h)};
  if (dest.Right - static_cast<std::int64_t>(dest.Left) != w ||
      dest.Bottom - static_cast<std::int64_t>(dest.Top) != h) {
    return false;
  }
  std::int32_t stepX = 0, stepY = 0;
  if (!target.ClipScaledRects(dest, src, mirrorH, flipV, stepX, stepY)) return false;
  out.dest = dest;
  out.src = src;
  out.cut = IntersectRects(dest, target.GetBoundsRect());
  out.scale = scale;
  out.mirrorH = mirrorH;
  out.flipV = flipV;
  return !RectIsEmpty(out.cut);
}

// Runs `pixel(dx, dy, left, top)` over every destination pixel with its block's first source
// column and row, destination and source locked.
template <typename TPixelOp>
void RunReduced(TCustomDIBX& target, TCustomDIBX& source, const TReduced& r, TPixelOp pixel) {
  TDIBXLock destLock(target, 0, 0);
  if (!destLock) return;
  TDIBXLock sourceLock(source, 0, 0);
  if (!sourceLock) return;
  for (std::int32_t dy = r.cut.Top; dy < r.cut.Bottom; ++dy) {
    const std::int64_t top = r.BlockTop(dy);
    for (std::int32_t dx = r.cut.Left; dx < r.cut.Right; ++dx) {
      pixel(dx, dy, r.BlockLeft(dx), top);
    }
  }
}

// Each channel of the masks, or each of the four bytes at 32 bits, as f(channel of mask m).
template <typename TChannelOp>
std::uint32_t PerChannel(bool wide, const TCustomDIBX& s, TChannelOp f) {
  std::uint32_t out = 0;
  if (wide) {
    for (const std::uint32_t m : {0xFFu, 0xFF00u, 0xFF0000u, 0xFF000000u}) out |= f(m);
  } else {
    for (const std::uint32_t m : {s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()}) out |= f(m);
  }
  return out;
}

// The channel of mask m, shifted down to its lowest bit, and back.
std::uint64_t Down(std::uint32_t v, std::uint32_t m) {
  return m == 0 ? 0 : (v & m) >> std::countr_zero(m);
}
std::uint32_t Up(std::uint64_t v, std::uint32_t m) {
  return m == 0 ? 0 : static_cast<std::uint32_t>(v << std::countr_zero(m)) & m;
}

}  // namespace

bool IndexedAddTakesTable(std::int32_t bitCount) {
  return MMXAvailable && ReducedDepth(bitCount);
}

std::uint32_t IndexedAddPixel(std::uint32_t s, std::uint32_t d, std::uint32_t level, bool wide,
                              std::uint32_t redMask, std::uint32_t greenMask,
                              std::uint32_t blueMask) {
  if (!wide) return AddPixel(s, d, static_cast<std::int32_t>(level), redMask, greenMask, blueMask);
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const std::uint32_t v = ((d >> shift) & 0xFF) + ((((s >> shift) & 0xFF) * level) >> 8);
    out |= std::min<std::uint32_t>(v, 255) << shift;
  }
  return out;
}

void TCustomDIBX::DrawMonoScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                 const TRect& srcRect, std::uint32_t pixel, bool mirrorH,
                                 bool flipV, std::int32_t alpha, std::int32_t scale) {
  if (alpha <= 0) return;
  TReduced r;
  if (!PrepareReduced(*this, x, y, source, srcRect, mirrorH, flipV, scale, 1, r)) return;
  const bool wide = GetBitCount() == 32;
  // The weights are divided by the block's own size N = Scale * Scale (a fixed 16 would be right
  // only at Scale 4), in 64 bits.
  const std::uint64_t n = static_cast<std::uint64_t>(r.scale) * static_cast<std::uint64_t>(r.scale);
  RunReduced(
      *this, source, r, [&](std::int32_t dx, std::int32_t dy, std::int64_t left, std::int64_t top) {
        std::uint64_t ink = 0;
        for (std::int64_t sy = top; sy < top + r.scale; ++sy) {
          for (std::int64_t sx = left; sx < left + r.scale; ++sx) {
            if (source.GetPixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)) ==
                0) {
              ++ink;
            }
          }
        }
        // Alpha 255 and above keep the count: there is no additive mode.
        if (alpha <= 254) ink = (static_cast<std::uint64_t>(alpha) * ink) >> 8;
        const std::uint64_t rest = n - ink;
        const std::uint32_t d = GetPixel(dx, dy);
        SetPixel(dx, dy, PerChannel(wide, *this, [&](std::uint32_t m) {
                   return Up((Down(pixel, m) * ink + Down(d, m) * rest) / n, m);
                 }));
      });
}

void TCustomDIBX::DrawTriColorScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                     const TRect& srcRect,
                                     const std::array<std::uint32_t, 3>& colours, std::int32_t,
                                     bool mirrorH, bool flipV, std::int32_t alpha,
                                     std::int32_t scale) {
  if (alpha <= 0) return;
  TReduced r;
  if (!PrepareReduced(*this, x, y, source, srcRect, mirrorH, flipV, scale, 4, r)) return;
  const bool wide = GetBitCount() == 32;
  // Sums are divided by T = N * 256 in 64 bits; a shift by Trunc(log2(T)) is exact only where N
  // is a power of two and lets the sums wrap elsewhere.
  const std::uint64_t n = static_cast<std::uint64_t>(r.scale) * static_cast<std::uint64_t>(r.scale);
  const std::uint64_t t = n * 256;
  const bool adds = alpha > 255;
  RunReduced(
      *this, source, r, [&](std::int32_t dx, std::int32_t dy, std::int64_t left, std::int64_t top) {
        std::array<std::uint64_t, 4> count{};
        for (std::int64_t sy = top; sy < top + r.scale; ++sy) {
          for (std::int64_t sx = left; sx < left + r.scale; ++sx) {
            ++count[source.GetPixel(static_cast<std::int32_t>(sx), static_cast<std::int32_t>(sy)) &
                    3];
          }
        }
        if (count[0] == n) return;
        if (alpha == 255 && count[1] == n) {
          SetPixel(dx, dy, colours[0]);
          return;
        }
        if (alpha == 255 && count[2] == n) {
          SetPixel(dx, dy, colours[1]);
          return;
        }
        const std::uint64_t a = alpha == 255 ? 256 : static_cast<std::uint64_t>(alpha & 255);
        const std::array<std::uint64_t, 3> weight{count[1] * a, count[2] * a, count[3] * a};
        const std::uint64_t rest = t - weight[0] - weight[1] - weight[2];
        const std::uint32_t d = GetPixel(dx, dy);
        const auto channel = [&](std::uint32_t m) {
          const std::uint64_t top = m == 0 ? 0 : m >> std::countr_zero(m);
          std::uint64_t sum = 0;
          for (std::size_t v = 0; v < 3; ++v) sum += Down(colours[v], m) * weight[v];
          sum += Down(d, m) * (adds ? t : rest);
          return Up(std::min(sum, top * t) / t, m);
        };
        if (wide) {
          // The first three bytes; the fourth is left as it is.
          std::uint32_t out = d & 0xFF000000u;
          for (const std::uint32_t m : {0xFFu, 0xFF00u, 0xFF0000u}) out |= channel(m);
          SetPixel(dx, dy, out);
        } else {
          std::uint32_t out = 0;
          for (const std::uint32_t m : {GetRedMask(), GetGreenMask(), GetBlueMask()})
            out |= channel(m);
          SetPixel(dx, dy, out);
        }
      });
}

void TCustomDIBX::FrameRectPattern(const TRect& rect, std::int32_t width, TCustomDIBX& source,
                                   const TRect&, std::int32_t, std::int32_t offsetX,
                                   std::int32_t offsetY) {
  // The bands are not cut to rect; the left and right bands come last, so the corners keep
  // their pixels. Edges are held to the int32 range.
  const std::int64_t w = width;
  const TRect bands[] = {
      {rect.Left, rect.Top, rect.Right, Saturate32(rect.Top + w)},
      {rect.Left, Saturate32(rect.Bottom - w), rect.Right, rect.Bottom},
      {rect.Left, rect.Top, Saturate32(rect.Left + w), rect.Bottom},
      {Saturate32(rect.Right - w), rect.Top, rect.Right, rect.Bottom},
  };
  for (const TRect& band : bands) {
    if (RectIsEmpty(band)) continue;
    TileFill(band, source, offsetX, offsetY, false, false);
  }
}

void TCustomDIBX::DrawIndexed4(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                               const TRect& srcRect, std::int32_t, bool mirrorH, bool flipV,
                               std::int32_t alpha, std::span<const std::uint32_t> table) {
  // Alpha 0 and below draw nothing: a blend at weight 0 would darken every pixel.
  if (alpha <= 0 || source.GetStorageBitCount() != 4) return;
  const std::int32_t bitCount = GetBitCount();
  const bool wide = bitCount == 32;
  if (!(bitCount == 15 || bitCount == 16 || (wide && MMXAvailable))) return;
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, mirrorH, flipV, dest, cut, src)) return;
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, 0, 0);
  if (!sourceLock) return;
  const std::uint32_t level = static_cast<std::uint32_t>(alpha & 255);
  const std::uint32_t white = wide ? 0xFFFFFFu : 0xFFFFu;
  const std::uint32_t rm = GetRedMask(), gm = GetGreenMask(), bm = GetBlueMask();
  for (std::int32_t dy = cut.Top; dy < cut.Bottom; ++dy) {
    const std::int32_t sy = flipV ? src.Bottom - 1 - (dy - dest.Top) : src.Top + (dy - dest.Top);
    for (std::int32_t dx = cut.Left; dx < cut.Right; ++dx) {
      const std::int32_t sx =
          mirrorH ? src.Right - 1 - (dx - dest.Left) : src.Left + (dx - dest.Left);
      const std::uint32_t v = source.GetPixel(sx, sy) & 15;
      if (static_cast<std::int32_t>(v) == source.TransColor) continue;
      std::uint32_t s = 0;
      if (!TableEntry(table, v, wide, s)) continue;
      const std::uint32_t d = GetPixel(dx, dy);
      if (alpha == 255) {
        SetPixel(dx, dy, s);
      } else if (alpha > 255) {
        if (s != 0 && d < white) SetPixel(dx, dy, AddPixel(s, d, level, rm, gm, bm));
      } else if (s != d) {
        SetPixel(dx, dy, PerChannel(wide, *this, [&](std::uint32_t m) {
                   return BlendChannel(s, d, static_cast<std::uint64_t>(alpha), m);
                 }));
      }
    }
  }
}

void TCustomDIBX::DrawIndexedAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                 const TRect& srcRect, std::int32_t minIndex, bool mirrorH,
                                 bool flipV, std::int32_t level,
                                 std::span<const std::uint32_t> table) {
  // Level 0 and below draw nothing, as for every draw.
  if (level <= 0 || source.GetStorageBitCount() != 8) return;
  const std::int32_t bitCount = GetBitCount();
  if (!PerPixelDepth(bitCount)) return;
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, mirrorH, flipV, dest, cut, src)) return;
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, 0, 0);
  if (!sourceLock) return;
  const bool tableRoutine = IndexedAddTakesTable(bitCount);
  const bool wide = bitCount == 32;
  const std::uint32_t l = IndexedAddLevel(level);
  const std::uint32_t rm = GetRedMask(), gm = GetGreenMask(), bm = GetBlueMask();
  for (std::int32_t dy = cut.Top; dy < cut.Bottom; ++dy) {
    const std::int32_t sy = flipV ? src.Bottom - 1 - (dy - dest.Top) : src.Top + (dy - dest.Top);
    for (std::int32_t dx = cut.Left; dx < cut.Right; ++dx) {
      const std::int32_t sx =
          mirrorH ? src.Right - 1 - (dx - dest.Left) : src.Left + (dx - dest.Left);
      const std::uint32_t index = source.GetPixel(sx, sy) & 0xFF;
      std::uint32_t s = 0;
      if (tableRoutine) {
        if (static_cast<std::int64_t>(index) < minIndex) continue;
        if (!TableEntry(table, index, wide, s)) continue;
        SetPixel(dx, dy, IndexedAddPixel(s, GetPixel(dx, dy), l, wide, rm, gm, bm));
      } else {
        // The per-pixel routine draws the indices above the source's key; MinIndex is not read.
        if (static_cast<std::int64_t>(index) <= source.TransColor) continue;
        if (!TableEntry(table, index, true, s)) continue;
        SetPixel(dx, dy, AddPixel(s, GetPixel(dx, dy), static_cast<std::int32_t>(l), rm, gm, bm));
      }
    }
  }
}

bool PrepareIndexedStretch(const TCustomDIBX& target, const TRect& destRect,
                           const TCustomDIBX& source, const TRect& srcRect, bool mirrorH,
                           bool flipV, TIndexedStretch& walk) {
  TRect dest = destRect, src = srcRect;
  double stepX = 0, stepY = 0, fracX = 0, fracY = 0;
  if (!target.ClipStretchRects(dest, src, mirrorH, flipV, stepX, stepY, fracX, fracY)) {
    return false;
  }
  walk.Dest = dest;
  walk.Cut = IntersectRects(dest, target.GetBoundsRect());
  if (RectIsEmpty(walk.Cut)) return false;
  const auto fixed = [](double v) { return static_cast<std::int64_t>(std::trunc(v * 65536.0)); };
  const std::int64_t sx = fixed(stepX), fx = fixed(fracX), fy = fixed(fracY);
  const std::int64_t startX = mirrorH ? static_cast<std::int64_t>(src.Right) - 1 : src.Left;
  const std::int64_t startY = flipV ? static_cast<std::int64_t>(src.Bottom) - 1 : src.Top;
  // Columns from the clipped destination's left edge; the table covers only its cut part.
  std::int64_t px = startX * 65536 + (mirrorH ? -fx : fx);
  px += (static_cast<std::int64_t>(walk.Cut.Left) - dest.Left) * sx;
  const std::int32_t width = walk.Cut.Right - walk.Cut.Left;
  walk.Columns.assign(static_cast<std::size_t>(width), -1);
  const std::int32_t sourceWidth = source.GetWidth();
  for (std::int32_t k = 0; k < width; ++k, px += sx) {
    // Truncation toward zero, as the column table takes it.
    const std::int64_t c = px / 65536;
    if (c >= 0 && c < sourceWidth)
      walk.Columns[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(c);
  }
  walk.Y0 = startY * 65536 + (flipV ? -fy : fy);
  walk.SY = fixed(stepY);
  walk.SourceHeight = source.GetHeight();
  return true;
}

void TCustomDIBX::StretchDrawIndexed(const TRect& destRect, TCustomDIBX& source,
                                     const TRect& srcRect, std::int32_t minIndex, bool mirrorH,
                                     bool flipV, std::int32_t level,
                                     std::span<const std::uint32_t> table) {
  // Only the table routines draw the indexed stretch.
  if (level <= 0 || source.GetStorageBitCount() != 8) return;
  const std::int32_t bitCount = GetBitCount();
  if (!IndexedAddTakesTable(bitCount)) return;
  TIndexedStretch w;
  if (!PrepareIndexedStretch(*this, destRect, source, srcRect, mirrorH, flipV, w)) return;
  TDIBXLock destLock(*this, w.Cut.Left, w.Cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, 0, 0);
  if (!sourceLock) return;
  const bool wide = bitCount == 32;
  const std::uint32_t l = IndexedAddLevel(level);
  const std::uint32_t rm = GetRedMask(), gm = GetGreenMask(), bm = GetBlueMask();
  for (std::int32_t dy = w.Cut.Top; dy < w.Cut.Bottom; ++dy) {
    const std::int32_t sy = w.Row(dy);
    if (sy < 0) continue;
    for (std::int32_t dx = w.Cut.Left; dx < w.Cut.Right; ++dx) {
      const std::int32_t sx = w.Columns[static_cast<std::size_t>(dx - w.Cut.Left)];
      if (sx < 0) continue;
      const std::uint32_t index = source.GetPixel(sx, sy) & 0xFF;
      std::uint32_t s = 0;
      if (static_cast<std::int64_t>(index) < minIndex || !TableEntry(table, index, wide, s)) {
        continue;
      }
      SetPixel(dx, dy, IndexedAddPixel(s, GetPixel(dx, dy), l, wide, rm, gm, bm));
    }
  }
}

}  // namespace orvi
