// The software fills and frames of every drawing surface: solid, translucent, additive and
// subtractive rectangle fills over Lock and the pixel format, frames built from four fills, and the
// solid colour laid through a coverage mask.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"

namespace orvi {

namespace {

// The fourth byte of a 32-bit pixel, which the fast 32-bit routines treat as a fourth channel.
constexpr std::uint32_t kFourthByte = 0xFF000000;

// The depths the fills and frames draw on. A palette index (8 bits) takes the per-pixel routines
// with whatever masks the storage reports; 1- and 4-bit surfaces are only ever sources, and no fill
// writes them.
bool DrawnOn(std::int32_t bitCount) {
  return bitCount == 8 || bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Whether the fast routines' rules (equal pixels skipped, the weight at full coverage, the
// fourth byte) apply: only 15-, 16- and 32-bit destinations have fast routines.
bool FastDepth(std::int32_t bitCount) {
  return MMXAvailable && (bitCount == 15 || bitCount == 16 || bitCount == 32);
}

// The pixel as the storage holds it: a byte at 8, 16 bits at 15 and 16, three bytes at 24.
std::uint32_t StoredPixel(std::uint32_t pixel, std::int32_t bitCount) {
  if (bitCount == 8) return pixel & 0xFF;
  if (bitCount == 15 || bitCount == 16) return pixel & 0xFFFF;
  if (bitCount == 24) return pixel & 0xFFFFFF;
  return pixel;
}

std::uint32_t AddChannels(std::uint32_t source, std::uint32_t dest,
                          std::initializer_list<std::uint32_t> masks) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    const std::uint64_t v = static_cast<std::uint64_t>(dest & m) + (source & m);
    out |= v > m ? m : static_cast<std::uint32_t>(v);
  }
  return out;
}

std::uint32_t SubChannels(std::uint32_t source, std::uint32_t dest,
                          std::initializer_list<std::uint32_t> masks) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    if ((dest & m) > (source & m)) out |= (dest & m) - (source & m);
  }
  return out;
}

// A band given by its left, top, width and height, computed wide, as a rectangle held only to
// the int32 range; the fill that draws it clips it to the clip region and the surface.
TRect Band(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
  const auto narrow = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  return TRect{narrow(left), narrow(top), narrow(left + width), narrow(top + height)};
}

// The four bands of a frame of thickness `width` along the inside of `rect`, in drawing order:
// top (Left, Top, W, T), bottom (Left, Bottom - T, W, T), and only when H - 2T > 0 the left
// (Left, Top + T, T, H - 2T) and right (Right - T, Top + T, T, H - 2T) bands. A thickness beyond
// half the rectangle lets the top and bottom bands reach past its far edges (they are not held
// inside it); a band of no width or height, as every band of a thickness of 0 or less is, draws
// nothing, since the fills treat an inverted rectangle as empty.
template <typename TBandFill>
void ForEachFrameBand(const TRect& rect, std::int32_t width, TBandFill fill) {
  const std::int64_t left = rect.Left, top = rect.Top, right = rect.Right, bottom = rect.Bottom;
  const std::int64_t w = right - left, h = bottom - top, t = width;
  fill(Band(left, top, w, t));
  fill(Band(left, bottom - t, w, t));
  if (h - 2 * t > 0) {
    fill(Band(left, top + t, t, h - 2 * t));
    fill(Band(right - t, top + t, t, h - 2 * t));
  }
}

}  // namespace

bool TCustomDIBX::CutFillRect(TRect& rect) const {
  std::int32_t offsetX = 0, offsetY = 0;
  if (!ClipFillRect(rect, false, false, offsetX, offsetY)) return false;
  // A clip stored through SetClipRect may reach past the pixels; no fill writes there.
  rect = IntersectRects(rect, GetBoundsRect());
  return !RectIsEmpty(rect);
}

void TCustomDIBX::FillRect(const TRect& rect, std::uint32_t pixel) {
  if (!DrawnOn(GetBitCount())) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::ptrdiff_t pitch = GetPitch();
  const std::size_t count = static_cast<std::size_t>(r.Right - r.Left);
  const std::size_t bytes = static_cast<std::size_t>(BytesPerPixel());
  // One row of the pixel's bytes in storage order, copied to every row of the rectangle.
  std::vector<std::uint8_t> row(count * bytes);
  for (std::size_t i = 0; i < row.size(); ++i) {
    row[i] = static_cast<std::uint8_t>(pixel >> (8 * (i % bytes)));
  }
  std::uint8_t* const first = lock.Bits();
  // Each row's address from the first, so no pointer past the last row is ever formed.
  for (std::int32_t y = 0; y < r.Bottom - r.Top; ++y) {
    std::memcpy(first + pitch * y, row.data(), row.size());
  }
}

void TCustomDIBX::FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) {
  if (alpha <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount)) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fourth = bitCount == 32 && FastDepth(bitCount);
  // Alpha 255 is not a copy here: the weight pair (255, 0) keeps the >> 8 darkening.
  const std::int32_t a = std::min(alpha, 255);
  const std::uint32_t same = StoredPixel(pixel, bitCount);
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      const std::uint32_t d = GetPixel(x, y);
      if (d == same) continue;
      std::uint32_t v = BlendPixel(pixel, d, a, red, green, blue);
      if (fourth) v |= BlendPixel(pixel, d, a, kFourthByte, 0, 0);
      SetPixel(x, y, v);
    }
  }
}

void TCustomDIBX::FillRectAdd(const TRect& rect, std::uint32_t pixel) {
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount)) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::uint32_t fourth = bitCount == 32 && FastDepth(bitCount) ? kFourthByte : 0;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      SetPixel(x, y, AddChannels(pixel, GetPixel(x, y), {red, green, blue, fourth}));
    }
  }
}

void TCustomDIBX::FillRectSub(const TRect& rect, std::uint32_t pixel) {
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount)) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::uint32_t fourth = bitCount == 32 && FastDepth(bitCount) ? kFourthByte : 0;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      SetPixel(x, y, SubChannels(pixel, GetPixel(x, y), {red, green, blue, fourth}));
    }
  }
}

void TCustomDIBX::FrameRect(const TRect& rect, std::int32_t width, std::uint32_t pixel) {
  ForEachFrameBand(rect, width, [&](const TRect& band) { FillRect(band, pixel); });
}

void TCustomDIBX::FrameRectAlpha(const TRect& rect, std::int32_t width, std::uint32_t pixel,
                                 std::int32_t alpha) {
  if (alpha <= 0) return;
  ForEachFrameBand(rect, width, [&](const TRect& band) { FillRectAlpha(band, pixel, alpha); });
}

void TCustomDIBX::FrameRectAdd(const TRect& rect, std::int32_t width, std::uint32_t pixel) {
  ForEachFrameBand(rect, width, [&](const TRect& band) { FillRectAdd(band, pixel); });
}

bool TCustomDIBX::PrepareColorMasked(std::int32_t x, std::int32_t y, const TDIBX& mask,
                                     const TRect& maskRect, bool mirrorH, bool flipV, TRect& dest,
                                     TRect& cut, TRect& src) const {
  const std::int64_t maskW = static_cast<std::int64_t>(maskRect.Right) - maskRect.Left;
  const std::int64_t maskH = static_cast<std::int64_t>(maskRect.Bottom) - maskRect.Top;
  if (maskW <= 0 || maskH <= 0) return false;
  const auto wide = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  };
  dest = TRect{x, y, wide(x + maskW), wide(y + maskH)};
  src = maskRect;
  if (!ClipDrawRects(dest, src, mirrorH, flipV)) return false;
  if (src.Left < 0 || src.Top < 0 || src.Right > mask.GetWidth() || src.Bottom > mask.GetHeight())
    return false;
  // A clip stored past the surface does not let the draw write beyond its pixels.
  cut = IntersectRects(dest, GetBoundsRect());
  return !RectIsEmpty(cut);
}

void TCustomDIBX::DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask,
                                  const TRect& maskRect, bool mirrorH, bool flipV,
                                  std::uint32_t pixel, std::int32_t alpha) {
  if (alpha <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount) || mask.GetStorageBitCount() != 8) return;
  TRect dest, cut, src;
  if (!PrepareColorMasked(x, y, mask, maskRect, mirrorH, flipV, dest, cut, src)) return;
  TDIBXLock lock(*this, cut.Left, cut.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fast = FastDepth(bitCount);
  const bool fourth = fast && bitCount == 32;
  const std::int32_t a = std::min(alpha, 255);
  const std::uint32_t same = StoredPixel(pixel, bitCount);
  for (std::int32_t dy = cut.Top; dy < cut.Bottom; ++dy) {
    const std::int32_t row = dy - dest.Top;
    const std::int32_t my = flipV ? src.Bottom - 1 - row : src.Top + row;
    for (std::int32_t dx = cut.Left; dx < cut.Right; ++dx) {
      const std::int32_t column = dx - dest.Left;
      const std::int32_t mx = mirrorH ? src.Right - 1 - column : src.Left + column;
      const auto m = static_cast<std::int32_t>(mask.GetPixel(mx, my) & 0xFF);
      if (m == 0) continue;
      const std::uint32_t d = GetPixel(dx, dy);
      std::int32_t w = (m * a) >> 8;
      if (fast) {
        if (d == same) continue;
        if (a == 255 || (fourth && m == 255)) w = a == 255 ? m : a;
      }
      std::uint32_t v = BlendPixel(pixel, d, w, red, green, blue);
      if (fourth) v |= BlendPixel(pixel, d, w, kFourthByte, 0, 0);
      SetPixel(dx, dy, v);
    }
  }
}

}  // namespace orvi
