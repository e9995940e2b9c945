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

// The depths the channel fills work on: a palette index (8 bits and below) has no channels.
bool HasChannels(std::int32_t bitCount) {
  return bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The pixel as the storage holds it: 16 bits at 15 and 16, three bytes at 24.
std::uint32_t StoredPixel(std::uint32_t pixel, std::int32_t bitCount) {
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

// The band [a, b) of a frame held inside the frame's own rectangle, computed wide so that a huge
// band thickness cannot overflow.
TRect BandInside(const TRect& frame, std::int64_t left, std::int64_t top, std::int64_t right,
                 std::int64_t bottom) {
  const auto cut = [](std::int64_t v, std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, lo, hi));
  };
  return TRect{cut(left, frame.Left, frame.Right), cut(top, frame.Top, frame.Bottom),
               cut(right, frame.Left, frame.Right), cut(bottom, frame.Top, frame.Bottom)};
}

// The four bands of a frame of thickness `width` along the inside of `rect`, in drawing order:
// top, bottom, and the two sides only when the top and bottom bands leave rows between them.
// Every band stays inside `rect`: a thickness beyond the rectangle's height or width does not
// spill the bands over its edges (they overlap inside it instead).
template <typename TBandFill>
void ForEachFrameBand(const TRect& rect, std::int32_t width, TBandFill fill) {
  if (RectIsEmpty(rect) || width <= 0) return;
  const std::int64_t t = width;
  const std::int64_t h = static_cast<std::int64_t>(rect.Bottom) - rect.Top;
  fill(BandInside(rect, rect.Left, rect.Top, rect.Right, rect.Top + t));
  fill(BandInside(rect, rect.Left, rect.Bottom - t, rect.Right, rect.Bottom));
  if (h - 2 * t > 0) {
    fill(BandInside(rect, rect.Left, rect.Top + t, rect.Left + t, rect.Bottom - t));
    fill(BandInside(rect, rect.Right - t, rect.Top + t, rect.Right, rect.Bottom - t));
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
  const std::int32_t bitCount = GetBitCount();
  if (bitCount != 8 && !HasChannels(bitCount)) return;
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
  if (!HasChannels(bitCount)) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fourth = bitCount == 32 && MMXAvailable;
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
  if (!HasChannels(bitCount)) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::uint32_t fourth = bitCount == 32 && MMXAvailable ? kFourthByte : 0;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    for (std::int32_t x = r.Left; x < r.Right; ++x) {
      SetPixel(x, y, AddChannels(pixel, GetPixel(x, y), {red, green, blue, fourth}));
    }
  }
}

void TCustomDIBX::FillRectSub(const TRect& rect, std::uint32_t pixel) {
  const std::int32_t bitCount = GetBitCount();
  if (!HasChannels(bitCount)) return;
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TDIBXLock lock(*this, r.Left, r.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::uint32_t fourth = bitCount == 32 && MMXAvailable ? kFourthByte : 0;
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
  if (!HasChannels(bitCount) || mask.GetStorageBitCount() != 8) return;
  TRect dest, cut, src;
  if (!PrepareColorMasked(x, y, mask, maskRect, mirrorH, flipV, dest, cut, src)) return;
  TDIBXLock lock(*this, cut.Left, cut.Top);
  if (!lock) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fast = MMXAvailable && bitCount != 24;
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
