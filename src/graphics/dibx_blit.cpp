// The software unscaled blits of every drawing surface: the whole-surface copy, the plain and
// keyed copy, and the mask, translucent and additive copies, pixel by pixel over Lock, GetPixel
// and SetPixel. The per-channel arithmetic is BlendPixel and AddPixel; where MMXAvailable is set
// the results follow the fast routines' rules (their skips, weights and the fourth byte).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"

namespace orvi {

namespace {

// The fourth byte of a 32-bit pixel, which the fast 32-bit routines treat as a fourth channel.
constexpr std::uint32_t kFourthByte = 0xFF000000;

// The depths the blits draw on. A palette index (8 bits) takes the per-pixel routines with
// whatever masks the storage reports; 1- and 4-bit surfaces are only ever sources, and no blit
// writes them.
bool DrawnOn(std::int32_t bitCount) {
  return bitCount == 8 || bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

bool FastDepth(std::int32_t bitCount) {
  return MMXAvailable && (bitCount == 15 || bitCount == 16 || bitCount == 32);
}

// The key of the translucent and additive copies: the whole pixel against the whole key, where -1
// is no key at every depth (it could only ever match a 32-bit all-ones pixel).
bool IsBlendKey(std::uint32_t s, std::int32_t key) {
  return key != -1 && s == static_cast<std::uint32_t>(key);
}

std::int32_t Saturate32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// One prepared unscaled draw: the destination rectangle as clipped (dest, the same size as src),
// the part of it inside the destination's pixels (cut), and the source rectangle.
struct TBlitRects {
  TRect dest;
  TRect cut;
  TRect src;
  bool mirrorH;
  bool flipV;

  std::int32_t SourceX(std::int32_t dx) const {
    const std::int32_t column = dx - dest.Left;
    return mirrorH ? src.Right - 1 - column : src.Left + column;
  }
  std::int32_t SourceY(std::int32_t dy) const {
    const std::int32_t row = dy - dest.Top;
    return flipV ? src.Bottom - 1 - row : src.Top + row;
  }
};

// Cuts the source rectangle to `bounds`, moving the destination position with it: the edge of
// the source that lands at the destination's left (top) is the right (bottom) one when mirrored
// (flipped).
void CutSource(TRect& src, const TRect& bounds, std::int64_t& x, std::int64_t& y, bool mirrorH,
               bool flipV) {
  const TRect cut = IntersectRects(src, bounds);
  if (RectIsEmpty(cut)) {
    src = TRect{};
    return;
  }
  x += mirrorH ? static_cast<std::int64_t>(src.Right) - cut.Right
               : static_cast<std::int64_t>(cut.Left) - src.Left;
  y += flipV ? static_cast<std::int64_t>(src.Bottom) - cut.Bottom
             : static_cast<std::int64_t>(cut.Top) - src.Top;
  src = cut;
}

}  // namespace

// At 32 bits -1 is no key, so that an all-ones (opaque white) pixel is still drawn; at 8 and 16
// bits the narrowed -1 does match bytes 0xFF and words 0xFFFF, which sources rely on as their key.
bool IsDrawKey(std::uint32_t s, std::int32_t key, std::int32_t bitCount) {
  switch (bitCount) {
    case 8:
      return (s & 0xFF) == (static_cast<std::uint32_t>(key) & 0xFF);
    case 15:
    case 16:
      return (s & 0xFFFF) == (static_cast<std::uint32_t>(key) & 0xFFFF);
    default:
      return key != -1 && s == static_cast<std::uint32_t>(key);
  }
}

namespace {

// Places and clips an unscaled draw. The source rectangle (and with a mask, the mask's bounds)
// is held inside the source so that no read leaves a surface, the destination is clipped to the
// clip region, and then cut to the destination's pixels, since a clip stored through SetClipRect
// may reach past them. False when nothing is left to draw.
bool PrepareBlit(const TCustomDIBX& target, std::int32_t x, std::int32_t y,
                 const TCustomDIBX& source, const TRect& srcRect, bool mirrorH, bool flipV,
                 const TDIBX* mask, TBlitRects& out) {
  TRect src = srcRect;
  std::int64_t px = x, py = y;
  CutSource(src, source.GetBoundsRect(), px, py, mirrorH, flipV);
  if (mask != nullptr && !RectIsEmpty(src)) {
    CutSource(src, mask->GetBoundsRect(), px, py, mirrorH, flipV);
  }
  if (RectIsEmpty(src)) return false;
  const std::int64_t w = static_cast<std::int64_t>(src.Right) - src.Left;
  const std::int64_t h = static_cast<std::int64_t>(src.Bottom) - src.Top;
  // A position far outside the surface saturates; the clip then refuses it.
  TRect dest{Saturate32(px), Saturate32(py), Saturate32(px + w), Saturate32(py + h)};
  if (dest.Right - static_cast<std::int64_t>(dest.Left) != w ||
      dest.Bottom - static_cast<std::int64_t>(dest.Top) != h) {
    return false;
  }
  if (!target.ClipDrawRects(dest, src, mirrorH, flipV)) return false;
  out.dest = dest;
  out.src = src;
  out.mirrorH = mirrorH;
  out.flipV = flipV;
  out.cut = IntersectRects(dest, target.GetBoundsRect());
  return !RectIsEmpty(out.cut);
}

// Runs `pixel(dx, dy, sx, sy)` over every destination pixel of the draw, with the destination and
// then the source locked at the first pixel each touches.
template <typename TPixelOp>
void RunBlit(TCustomDIBX& target, TCustomDIBX& source, const TBlitRects& r, TPixelOp pixel) {
  TDIBXLock destLock(target, r.cut.Left, r.cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, r.SourceX(r.cut.Left), r.SourceY(r.cut.Top));
  if (!sourceLock) return;
  for (std::int32_t dy = r.cut.Top; dy < r.cut.Bottom; ++dy) {
    const std::int32_t sy = r.SourceY(dy);
    for (std::int32_t dx = r.cut.Left; dx < r.cut.Right; ++dx) pixel(dx, dy, r.SourceX(dx), sy);
  }
}

}  // namespace

bool TCustomDIBX::PrepareUnscaledDraw(std::int32_t x, std::int32_t y, const TCustomDIBX& source,
                                      const TRect& srcRect, bool mirrorH, bool flipV, TRect& dest,
                                      TRect& cut, TRect& src, const TDIBX* mask) const {
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, mask, r)) return false;
  dest = r.dest;
  cut = r.cut;
  src = r.src;
  return true;
}

void TCustomDIBX::DrawAll(TCustomDIBX& source) {
  auto* to = dynamic_cast<TDIBX*>(this);
  auto* from = dynamic_cast<TDIBX*>(&source);
  if (to != nullptr && from != nullptr && to != from && !IsEmpty() &&
      GetWidth() == source.GetWidth() && GetHeight() == source.GetHeight() &&
      GetPitch() == source.GetPitch() && GetStorageBitCount() == source.GetStorageBitCount()) {
    // Equal geometry: the image memory is one block in both, the row padding included; the block
    // starts at the last row when rows are stored bottom-up.
    const std::int32_t first = GetPitch() < 0 ? GetHeight() - 1 : 0;
    TDIBXLock destLock(*this, 0, first);
    if (!destLock) return;
    TDIBXLock sourceLock(source, 0, first);
    if (!sourceLock) return;
    const std::size_t bytes =
        static_cast<std::size_t>(std::abs(GetPitch())) * static_cast<std::size_t>(GetHeight());
    std::memmove(destLock.Bits(), sourceLock.Bits(), bytes);
    return;
  }
  Draw(0, 0, source, source.GetBoundsRect(), false, false, false);
}

void TCustomDIBX::Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                       bool transparent, bool mirrorH, bool flipV) {
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount)) return;
  if (source.GetStorageBitCount() != GetStorageBitCount()) return;
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, nullptr, r)) return;
  const std::int32_t key = source.TransColor;
  RunBlit(*this, source, r,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const std::uint32_t s = source.GetPixel(sx, sy);
            if (transparent && IsDrawKey(s, key, bitCount)) return;
            SetPixel(dx, dy, s);
          });
}

void TCustomDIBX::DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                             const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask) {
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount) || mask.GetStorageBitCount() != 8) return;
  if (source.GetStorageBitCount() != GetStorageBitCount()) return;
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, &mask, r)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fast = FastDepth(bitCount);
  const bool fourth = fast && bitCount == 32;
  RunBlit(*this, source, r,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const auto m = static_cast<std::int32_t>(mask.GetPixel(sx, sy) & 0xFF);
            if (m == 0) return;
            const std::uint32_t s = source.GetPixel(sx, sy);
            if (m == 255) {
              SetPixel(dx, dy, s);
              return;
            }
            const std::uint32_t d = GetPixel(dx, dy);
            if (fast && d == s) return;
            std::uint32_t v = BlendPixel(s, d, m, red, green, blue);
            if (fourth) v |= BlendPixel(s, d, m, kFourthByte, 0, 0);
            SetPixel(dx, dy, v);
          });
}

void TCustomDIBX::DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                            const TRect& srcRect, bool transparent, bool mirrorH, bool flipV,
                            std::int32_t alpha) {
  if (alpha <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount)) return;
  if (source.GetStorageBitCount() != GetStorageBitCount()) return;
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, nullptr, r)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fourth = FastDepth(bitCount) && bitCount == 32;
  // Only the fast 32-bit routine asks Transparent; every other path always skips the key.
  const bool keyed = !fourth || transparent;
  const std::int32_t key = source.TransColor;
  // Alpha 255 still blends (a channel of 255 over 0 becomes 254): no alpha here is a copy.
  const std::int32_t a = std::min(alpha, 255);
  RunBlit(*this, source, r,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const std::uint32_t s = source.GetPixel(sx, sy);
            if (keyed && IsBlendKey(s, key)) return;
            const std::uint32_t d = GetPixel(dx, dy);
            if (d == s) return;
            std::uint32_t v = BlendPixel(s, d, a, red, green, blue);
            if (fourth) v |= BlendPixel(s, d, a, kFourthByte, 0, 0);
            SetPixel(dx, dy, v);
          });
}

void TCustomDIBX::DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                  const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                  std::int32_t alpha) {
  if (alpha <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount) || mask.GetStorageBitCount() != 8) return;
  if (source.GetStorageBitCount() != GetStorageBitCount()) return;
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, &mask, r)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fast = FastDepth(bitCount);
  const bool fourth = fast && bitCount == 32;
  const std::int32_t a = std::min(alpha, 255);
  RunBlit(*this, source, r,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const auto m = static_cast<std::int32_t>(mask.GetPixel(sx, sy) & 0xFF);
            if (m == 0) return;
            const std::uint32_t s = source.GetPixel(sx, sy);
            const std::uint32_t d = GetPixel(dx, dy);
            if (fast && d == s) return;
            const std::int32_t w = fourth && m == 255 ? a : (m * a) >> 8;
            std::uint32_t v = BlendPixel(s, d, w, red, green, blue);
            if (fourth) v |= BlendPixel(s, d, w, kFourthByte, 0, 0);
            SetPixel(dx, dy, v);
          });
}

void TCustomDIBX::DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                          bool, bool mirrorH, bool flipV, std::int32_t level) {
  if (level <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount)) return;
  if (source.GetStorageBitCount() != GetStorageBitCount()) return;
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, nullptr, r)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fourth = FastDepth(bitCount) && bitCount == 32;
  const std::int32_t l = std::min(level, 255);
  // The key is always skipped: an additive sprite's key colour is never meant to light anything.
  const std::int32_t key = source.TransColor;
  RunBlit(*this, source, r,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const std::uint32_t s = source.GetPixel(sx, sy);
            if (IsBlendKey(s, key)) return;
            const std::uint32_t d = GetPixel(dx, dy);
            if (bitCount == 8) {
              // Palette indices have no channels; the indices themselves are summed, level aside.
              SetPixel(dx, dy, std::min<std::uint32_t>(255, (d & 0xFF) + (s & 0xFF)));
              return;
            }
            std::uint32_t v = AddPixel(s, d, l, red, green, blue);
            if (fourth) v |= AddPixel(s, d, l, kFourthByte, 0, 0);
            SetPixel(dx, dy, v);
          });
}

void TCustomDIBX::DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                std::int32_t level) {
  if (level <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  if (!DrawnOn(bitCount) || mask.GetStorageBitCount() != 8) return;
  if (source.GetStorageBitCount() != GetStorageBitCount()) return;
  TBlitRects r;
  if (!PrepareBlit(*this, x, y, source, srcRect, mirrorH, flipV, &mask, r)) return;
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fast = FastDepth(bitCount);
  const bool fourth = fast && bitCount == 32;
  const std::int32_t l = std::min(level, 255);
  RunBlit(*this, source, r,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const auto m = static_cast<std::int32_t>(mask.GetPixel(sx, sy) & 0xFF);
            if (m == 0) return;
            const std::int32_t w = fourth && m == 255 ? l : (m * l) >> 8;
            if (fast && w == 0) return;
            const std::uint32_t s = source.GetPixel(sx, sy);
            const std::uint32_t d = GetPixel(dx, dy);
            std::uint32_t v = AddPixel(s, d, w, red, green, blue);
            if (fourth) v |= AddPixel(s, d, w, kFourthByte, 0, 0);
            SetPixel(dx, dy, v);
          });
}

}  // namespace orvi
