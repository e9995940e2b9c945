// The rotating draws of every drawing surface, pixel by pixel over Lock, GetPixel and SetPixel:
// the nearest-sample draw and its masked form, which are the reference of the memory surface's
// row-wise routines (dibx_memory_rotzoom.cpp), the smoothed draw, and the bounds of a rotated
// picture. The per-channel arithmetic is BlendPixel and AddPixel.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_rotzoom.h"

namespace orvi {

namespace {

// The channel masks cover three colours, so at 32 bits the draws pass this mask in a second
// BlendPixel or AddPixel call and OR its result in.
constexpr std::uint32_t kFourthByte = 0xFF000000;
constexpr long double kStepLimit = 4611686018427387904.0L;  // 2^62

// The double angle, in radians, is widened before cos and sin, so both the corners and the steps
// start from the same long double pair.
TTurn TurnOf(double angle) {
  const long double a = angle;
  return {std::cos(a), std::sin(a)};
}

// c / zoom (or s / zoom) in 16.16, truncated toward zero and held to +-2^62, where any step
// already leaves every source in one pixel.
std::int64_t FixedStep(long double v) {
  // Truncation and clamping both happen before the conversion, since casting a long double outside
  // int64 is undefined. For a zoom of 2 and no turn, v is 0.5 and the step is 32768, half a source
  // pixel for one destination pixel.
  const long double t = std::trunc(v * 65536.0L);
  return static_cast<std::int64_t>(std::clamp(t, -kStepLimit, kStepLimit));
}

// The four corners of the picture: offsets px in {-cx * zx, w * zx - cx * zx - 1}, py alike,
// turned and placed at (x, y). Extended precision keeps every product of a double zoom and an
// int32 size finite.
struct TCorners {
  long double MinX, MinY, MaxX, MaxY;
};

TCorners CornersOf(std::int32_t x, std::int32_t y, long double zoomX, long double zoomY,
                   std::int64_t w, std::int64_t h, long double cx, long double cy, const TTurn& t) {
  // The final -1 makes the second offset that of the last pixel, not of the edge behind it. With w
  // = 10, cx = 5 and a zoom of 2 the offsets are -10 and 9, so at x = 100 without a turn the
  // corners lie at 90 and 109.
  const long double px[2] = {-cx * zoomX, w * zoomX - cx * zoomX - 1};
  const long double py[2] = {-cy * zoomY, h * zoomY - cy * zoomY - 1};
  // Minimum and maximum start from opposite infinities, so the first corner replaces both whatever
  // its sign.
  TCorners r{
      std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::infinity(),
      -std::numeric_limits<long double>::infinity(), -std::numeric_limits<long double>::infinity()};
  for (const long double a : px) {
    for (const long double b : py) {
      // This is the forward mapping, source to destination. The steps in PrepareRotZoom and
      // RotZoomDrawSmooth are its inverse, so a changed sign here needs the matching change there,
      // or the bounds and the picture part ways.
      const long double cx2 = x + a * t.C - b * t.S;
      const long double cy2 = y + a * t.S + b * t.C;
      r.MinX = std::min(r.MinX, cx2);
      r.MaxX = std::max(r.MaxX, cx2);
      r.MinY = std::min(r.MinY, cy2);
      r.MaxY = std::max(r.MaxY, cy2);
    }
  }
  return r;
}

// The corners' rectangle (Trunc(min), Trunc(max + 1) + grow) cut to `clip` while still in
// floating point, so that no edge is converted outside int32. False when nothing is left.
bool CutBounds(const TCorners& c, std::int32_t grow, const TRect& clip, TRect& out) {
  if (!std::isfinite(c.MinX) || !std::isfinite(c.MinY) || !std::isfinite(c.MaxX) ||
      !std::isfinite(c.MaxY)) {
    return false;
  }
  // The clip edges are int32 values, and the test l < r below keeps all four results between them,
  // which is what makes the final casts valid. Corners at 90 and 109 with grow 0 give 90 up to,
  // but not including, 110: the 20 columns of a 10-pixel picture at zoom 2.
  const long double l = std::max<long double>(std::trunc(c.MinX), clip.Left);
  const long double t = std::max<long double>(std::trunc(c.MinY), clip.Top);
  const long double r = std::min<long double>(std::trunc(c.MaxX + 1) + grow, clip.Right);
  const long double b = std::min<long double>(std::trunc(c.MaxY + 1) + grow, clip.Bottom);
  if (!(l < r) || !(t < b)) return false;
  out = TRect{static_cast<std::int32_t>(l), static_cast<std::int32_t>(t),
              static_cast<std::int32_t>(r), static_cast<std::int32_t>(b)};
  return true;
}

// Clamps before converting, because casting a floating value outside int32 is undefined; the
// fraction is dropped toward zero.
std::int32_t HeldTo32(long double v) {
  return static_cast<std::int32_t>(std::clamp<long double>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The clip region as the draws honour it: GetClipRect cut to the surface.
TRect DrawClip(const TCustomDIBX& target) {
  return IntersectRects(target.GetClipRect(), target.GetBoundsRect());
}

// The part of srcRect that can really be read. The mask is addressed with the source's own
// coordinates, so a mask smaller than the source shrinks this rectangle too. The result may be
// empty, which the callers handle in different ways.
TRect ReadableOf(const TCustomDIBX& source, const TRect& srcRect, const TCustomDIBX* mask) {
  TRect r = IntersectRects(srcRect, source.GetBoundsRect());
  if (mask != nullptr && !RectIsEmpty(r)) r = IntersectRects(r, mask->GetBoundsRect());
  return r;
}

TWide FloorDiv(TWide a, TWide b) {
  // b > 0.
  const TWide q = a / b;
  // C++ division rounds toward zero, so a negative quotient with a remainder is one too high: -7 /
  // 2 gives -3 and becomes -4.
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Uses ceil(a / b) = -floor(-a / b), with b > 0 as in FloorDiv: 7 and 2 give -(-4) = 4.
TWide CeilDiv(TWide a, TWide b) {
  return -FloorDiv(-a, b);
}

// FloorDiv in plain 64-bit arithmetic, for LinearSpan's quick path; b must be positive here as
// well.
std::int64_t FloorDiv64(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The k with lo <= p0 + k * dp < hi.
void LinearSpan(TWide p0, std::int64_t dp, TWide lo, TWide hi, TWide& first, TWide& last) {
  // Most rows' values fit 62 bits, where 64-bit division is exact and far quicker.
  constexpr TWide kNarrow = TWide{1} << 61;
  // With both operands below 2^61 in size, the differences p - l and p - h stay below 2^62, so
  // neither they nor the negations can overflow. A zero step goes to the general path, as it
  // cannot be divided by.
  if (dp != 0 && p0 > -kNarrow && p0 < kNarrow && lo > -kNarrow && lo < kNarrow && hi > -kNarrow &&
      hi < kNarrow && dp > -kNarrow && dp < kNarrow) {
    const auto p = static_cast<std::int64_t>(p0), l = static_cast<std::int64_t>(lo),
               h = static_cast<std::int64_t>(hi);
    if (dp > 0) {
      // Both ends are ceilings, written as negated floors. For p = -65536, dp = 32768, l = 0 and h
      // = 196608 they give first = 2 and last = 8: k = 2 lands exactly on l, and k = 8 lands on h,
      // which is excluded.
      first = -FloorDiv64(p - l, dp);
      last = -FloorDiv64(p - h, dp);
    } else {
      // With a falling value the upper limit decides the first k and the lower limit the last. For
      // p = 100, dp = -30, l = 0 and h = 70 the result is 2 up to 4: k = 1 gives 70, still
      // outside, k = 2 and 3 give 40 and 10, and k = 4 gives -20.
      first = FloorDiv64(p - h, -dp) + 1;
      last = FloorDiv64(p - l, -dp) + 1;
    }
    return;
  }
  if (dp == 0) {
    // Without a step the value is the same for each k, so the span is everything from 0 on or
    // nothing. The huge end is cut to the row's length by SampledSpan.
    const bool in = lo <= p0 && p0 < hi;
    first = 0;
    last = in ? std::numeric_limits<std::int64_t>::max() : 0;
  } else if (dp > 0) {
    first = CeilDiv(lo - p0, dp);
    last = CeilDiv(hi - p0, dp);
  } else {
    // Widened before the sign change, so the negation cannot overflow int64.
    const TWide d = -static_cast<TWide>(dp);
    first = FloorDiv(p0 - hi, d) + 1;
    last = FloorDiv(p0 - lo, d) + 1;
  }
}

// The sample of one destination pixel of the walk, in source pixels, or false where it is left.
bool SampleAt(const TRotZoomWalk& w, TWide u, TWide v, std::int32_t& sx, std::int32_t& sy) {
  // The shift by 16 drops the fraction of a 16.16 position. The sign is tested first because
  // mirroring below turns the direction round, and a position left of or above the source counts
  // as no sample either way.
  if (u < 0 || v < 0) return false;
  TWide cx = u >> 16, cy = v >> 16;
  // Reflects against Src.Right, the full source rectangle, and not against Readable, so clipping
  // the source does not move the mirrored picture. With Src.Right = 10, raw column 0 reads column
  // 9.
  if (w.MirrorH) cx = static_cast<TWide>(w.Src.Right) - cx - 1;
  if (w.FlipV) cy = static_cast<TWide>(w.Src.Bottom) - cy - 1;
  if (cx < w.Readable.Left || cx >= w.Readable.Right) return false;
  if (cy < w.Readable.Top || cy >= w.Readable.Bottom) return false;
  // Narrowed after the range tests, which hold cx and cy within Readable's int32 edges; far from
  // the picture they can be much larger.
  sx = static_cast<std::int32_t>(cx);
  sy = static_cast<std::int32_t>(cy);
  return true;
}

// Runs pixel(dx, dy, sx, sy) over every sampled pixel of the walk, destination, source and mask
// locked at the first pixel each may touch.
template <typename TPixelOp>
void RunWalk(TCustomDIBX& target, TCustomDIBX& source, TCustomDIBX* mask, const TRotZoomWalk& w,
             TPixelOp pixel) {
  // The locks are taken in the order destination, source, mask, and a failed one ends the draw
  // before any pixel is touched. Cut and Readable must not be empty here, which PrepareRotZoom
  // ensures by returning true.
  TDIBXLock destLock(target, w.Cut.Left, w.Cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, w.Readable.Left, w.Readable.Top);
  if (!sourceLock) return;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, w.Readable.Left, w.Readable.Top);
    if (!*maskLock) return;
  }
  for (std::int32_t dy = w.Cut.Top; dy < w.Cut.Bottom; ++dy) {
    TWide u = w.RowU(dy - w.Cut.Top), v = w.RowV(dy - w.Cut.Top);
    // The positions advance by integer addition, so column k sits exactly at the row's start plus
    // k steps, without drift. SampledSpan solves for the same sequence, which is why its span can
    // match this walk pixel for pixel.
    for (std::int32_t dx = w.Cut.Left; dx < w.Cut.Right; ++dx, u += w.DuDx, v += w.DvDx) {
      std::int32_t sx, sy;
      if (SampleAt(w, u, v, sx, sy)) pixel(dx, dy, sx, sy);
    }
  }
}

// Other depths have no channel masks to blend through in these draws, so the callers return
// without drawing.
bool RotatedDepth(std::int32_t bitCount) {
  return bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

}  // namespace

// The zooms are divisors later on, so zero and negative values are refused along with NaN and
// infinity. Code that calls TurnOf or CornersOf relies on this check having passed.
bool RotZoomArguments(double zoomX, double zoomY, double angle) {
  return std::isfinite(zoomX) && std::isfinite(zoomY) && std::isfinite(angle) && zoomX > 0 &&
         zoomY > 0;
}

// Fills the walk in the order validation, readable source, destination cut, steps, start. On false
// the walk may be partly written, with Readable or Cut already set, so its contents count only
// after true.
bool PrepareRotZoom(const TCustomDIBX& target, std::int32_t x, std::int32_t y, double zoomX,
                    double zoomY, const TCustomDIBX& source, const TRect& srcRect,
                    std::int32_t centreX, std::int32_t centreY, double angle, bool mirrorH,
                    bool flipV, const TCustomDIBX* mask, TRotZoomWalk& walk) {
  if (!RotZoomArguments(zoomX, zoomY, angle)) return false;
  walk.Readable = ReadableOf(source, srcRect, mask);
  if (RectIsEmpty(walk.Readable)) return false;
  const TTurn t = TurnOf(angle);
  const std::int64_t w = static_cast<std::int64_t>(srcRect.Right) - srcRect.Left;
  const std::int64_t h = static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top;
  const TCorners corners = CornersOf(x, y, zoomX, zoomY, w, h, centreX, centreY, t);
  if (!CutBounds(corners, 0, DrawClip(target), walk.Cut)) return false;
  // How far the source position moves for one destination pixel to the right (Dx) or down (Dy):
  // the turn undone, then the zoom divided out. Without a turn the two cross steps, DvDx and DuDy,
  // are zero.
  walk.DuDx = FixedStep(t.C / zoomX);
  walk.DvDx = FixedStep(-t.S / zoomY);
  walk.DuDy = FixedStep(t.S / zoomX);
  walk.DvDy = FixedStep(t.C / zoomY);
  // Widened because a distance near 2^32 times a step near 2^62 does not fit 64 bits.
  const TWide dx = static_cast<TWide>(walk.Cut.Left) - x;
  const TWide dy = static_cast<TWide>(walk.Cut.Top) - y;
  // The source position of the cut's top left pixel, chosen so that (x, y) shows the centre. With
  // centreX = 5, x = 100, Cut.Left = 90 and a step of 32768, U is 327680 - 327680 = 0, the
  // source's left edge.
  walk.U = static_cast<TWide>(centreX) * 65536 + dx * walk.DuDx + dy * walk.DuDy;
  walk.V = static_cast<TWide>(centreY) * 65536 + dx * walk.DvDx + dy * walk.DvDy;
  walk.Src = srcRect;
  walk.MirrorH = mirrorH;
  walk.FlipV = flipV;
  return true;
}

// Gives the columns before mirroring, as u >> 16 yields them, that SampleAt would accept. With
// Src.Right = 10 and Readable from 2 to 10, the mirrored range is 0 up to 8: raw 0 reads column 9
// and raw 7 reads column 2.
void RawColumns(const TRotZoomWalk& walk, std::int64_t& lo, std::int64_t& hi) {
  if (walk.MirrorH) {
    lo = static_cast<std::int64_t>(walk.Src.Right) - walk.Readable.Right;
    hi = static_cast<std::int64_t>(walk.Src.Right) - walk.Readable.Left;
  } else {
    lo = walk.Readable.Left;
    hi = walk.Readable.Right;
  }
  // A negative sample is never read, whatever mirroring would make of it.
  lo = std::max<std::int64_t>(lo, 0);
}

// The same for rows under FlipV. If Src.Bottom is 12 but the source ends at 8, the range for
// Readable 0 to 8 is 4 up to 12, since raw rows 0 to 3 would read rows 11 to 8, below the surface.
void RawRows(const TRotZoomWalk& walk, std::int64_t& lo, std::int64_t& hi) {
  if (walk.FlipV) {
    lo = static_cast<std::int64_t>(walk.Src.Bottom) - walk.Readable.Bottom;
    hi = static_cast<std::int64_t>(walk.Src.Bottom) - walk.Readable.Top;
  } else {
    lo = walk.Readable.Top;
    hi = walk.Readable.Bottom;
  }
  lo = std::max<std::int64_t>(lo, 0);
}

// Finds, without testing pixel by pixel, the half-open span of a row's columns that have a sample.
// Each coordinate is linear in the column, so each gives one interval, and the answer is their
// overlap. An empty result is reported as 0, 0.
void SampledSpan(TWide u0, std::int64_t du, TWide v0, std::int64_t dv, std::int64_t columnLo,
                 std::int64_t columnHi, std::int64_t rowLo, std::int64_t rowHi, std::int32_t count,
                 std::int32_t& first, std::int32_t& last) {
  first = last = 0;
  if (columnLo >= columnHi || rowLo >= rowHi) return;
  TWide a, b, c, d;
  // Scaling the limits by 65536 turns the test on u >> 16 into one on u itself: u >> 16 lies in
  // [lo, hi) exactly when u lies in [lo * 65536, hi * 65536). From u0 = 0 with a step of 32768,
  // columns 0 to 10 give the span 0 to 20.
  LinearSpan(u0, du, static_cast<TWide>(columnLo) * 65536, static_cast<TWide>(columnHi) * 65536, a,
             b);
  LinearSpan(v0, dv, static_cast<TWide>(rowLo) * 65536, static_cast<TWide>(rowHi) * 65536, c, d);
  // Cutting to 0 and count also makes the casts to int32 valid, as the raw ends may be far larger.
  const TWide f = std::max<TWide>({a, c, 0});
  const TWide l = std::min<TWide>({b, d, static_cast<TWide>(count)});
  if (f < l) {
    first = static_cast<std::int32_t>(f);
    last = static_cast<std::int32_t>(l);
  }
}

void TCustomDIBX::RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                              TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                              std::int32_t centreY, double angle, bool transparent, bool mirrorH,
                              bool flipV, std::int32_t alpha) {
  if (alpha <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  // Source pixels are used as they stand, without converting the depth, so both surfaces must
  // store the same number of bits per pixel.
  if (!RotatedDepth(bitCount) || source.GetStorageBitCount() != GetStorageBitCount()) return;
  TRotZoomWalk w;
  if (!PrepareRotZoom(*this, x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle, mirrorH,
                      flipV, nullptr, w)) {
    return;
  }
  // The destination's masks split both pixels in the blend, the source's included;
  // RotZoomDrawSmooth instead reads the source through its own masks.
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::int32_t key = source.TransColor;
  TAlphaMode mode = AlphaModeOf(alpha);
  // 24 bits have no additive routine: the additive range is drawn opaque there.
  if (bitCount == 24 && mode == amAdd) mode = amCopy;
  const auto a = static_cast<std::int32_t>(AlphaByte(alpha));
  const bool four = bitCount == 32;
  RunWalk(*this, source, nullptr, w,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const std::uint32_t s = source.GetPixel(sx, sy);
            // The key is compared with the raw source pixel before any mixing, and a match leaves
            // the destination as it was.
            if (transparent && IsDrawKey(s, key, bitCount)) return;
            if (mode == amCopy) {
              SetPixel(dx, dy, s);
              return;
            }
            const std::uint32_t d = GetPixel(dx, dy);
            std::uint32_t v;
            if (mode == amBlend) {
              v = BlendPixel(s, d, a, red, green, blue);
              // Only one mask is needed for the fourth byte, so the other two are zero; it is
              // mixed with the same weight as the colours.
              if (four) v |= BlendPixel(s, d, a, kFourthByte, 0, 0);
            } else {
              v = AddPixel(s, d, a, red, green, blue);
              if (four) v |= AddPixel(s, d, a, kFourthByte, 0, 0);
            }
            SetPixel(dx, dy, v);
          });
}

void TCustomDIBX::RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                    TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                                    std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                                    TDIBX& mask, std::int32_t alpha) {
  if (alpha <= 0) return;
  const std::int32_t bitCount = GetBitCount();
  // The mask is read as one weight byte for each source pixel, hence the demand for 8 stored bits.
  if (!RotatedDepth(bitCount) || source.GetStorageBitCount() != GetStorageBitCount() ||
      mask.GetStorageBitCount() != 8) {
    return;
  }
  TRotZoomWalk w;
  // Passing the mask cuts Readable to it, so the mask and source reads in the walk stay inside
  // both surfaces.
  if (!PrepareRotZoom(*this, x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle, mirrorH,
                      flipV, &mask, w)) {
    return;
  }
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool add = alpha > 255;
  const auto a = static_cast<std::int32_t>(AlphaByte(alpha));
  const bool unturned = MMXAvailable && !mirrorH && !flipV;
  // The fast routines: 15 and 16 bits at alpha 255 only, 32 bits at every alpha.
  const bool fast =
      unturned && (bitCount == 32 || ((bitCount == 15 || bitCount == 16) && alpha == 255));
  const bool four = bitCount == 32;
  RunWalk(*this, source, &mask, w,
          [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
            const auto m = static_cast<std::int32_t>(mask.GetPixel(sx, sy) & 0xFF);
            if (m == 0) return;
            const std::uint32_t s = source.GetPixel(sx, sy);
            std::int32_t weight;
            if (fast) {
              if (alpha == 255 && m == 255) {
                SetPixel(dx, dy, s);
                return;
              }
              // A full mask byte uses a unreduced, while the other branch reduces it: for m = 255
              // and a = 128 the weight is 128 here and (255 * 128) >> 8 = 127 there. The two
              // formulas must stay apart, or results differ from the row-wise routines.
              weight = alpha == 255 ? m : m == 255 ? a : (m * a) >> 8;
              if (add && weight == 0) return;
            } else {
              // This branch looks at a, not alpha, so an additive draw whose a is 255 also takes
              // the mask byte whole.
              weight = a == 255 ? m : (m * a) >> 8;
            }
            const std::uint32_t d = GetPixel(dx, dy);
            std::uint32_t v;
            if (add) {
              v = AddPixel(s, d, weight, red, green, blue);
              if (four) v |= AddPixel(s, d, weight, kFourthByte, 0, 0);
            } else {
              v = BlendPixel(s, d, weight, red, green, blue);
              if (four) v |= BlendPixel(s, d, weight, kFourthByte, 0, 0);
            }
            SetPixel(dx, dy, v);
          });
}

namespace {

// The three channels of a pixel as the smoothed draw reads them: the masked fields of a 15- or
// 16-bit word, bytes 0, 1 and 2 otherwise.
struct TChannels {
  std::uint32_t Mask[3];
  std::int32_t Shift[3];

  explicit TChannels(const TCustomDIBX& s) {
    if (s.GetBitCount() == 15 || s.GetBitCount() == 16) {
      const std::uint32_t m[3] = {s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()};
      for (int i = 0; i < 3; ++i) {
        Mask[i] = m[i];
        // A zero mask would give a count of 32, and shifting a 32-bit value by 32 is undefined, so
        // its shift is 0.
        Shift[i] = m[i] == 0 ? 0 : std::countr_zero(m[i]);
      }
    } else {
      for (int i = 0; i < 3; ++i) {
        Mask[i] = 0xFFu << (8 * i);
        Shift[i] = 8 * i;
      }
    }
  }
  std::uint32_t Get(std::uint32_t p, int i) const { return (p & Mask[i]) >> Shift[i]; }
  // The largest value the field holds, the ceiling for additive results: mask 0x7C00 with shift 10
  // gives 31.
  std::uint32_t Max(int i) const { return Mask[i] >> Shift[i]; }
};

// The nearest integer of v, halves to even, or false when it is too far out to be any pixel.
bool NearestPixel(double v, std::int64_t& out) {
  const double r = std::nearbyint(v);
  // The limit lies below 2^63, so the cast is valid, and the negated form also turns NaN away.
  if (!(r > -4.0e18 && r < 4.0e18)) return false;
  out = static_cast<std::int64_t>(r);
  return true;
}

}  // namespace

// Averages up to four nearest samples for each destination pixel and mixes the mean in by how many
// were hit, which softens the picture's edges. Positions are doubles here, not the 16.16 walk.
// There is no key test, and each pixel of the cut is written, hit or not.
void TCustomDIBX::RotZoomDrawSmooth(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                    TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                                    std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                                    TDIBX* mask, std::int32_t alpha) {
  if (alpha <= 0 || !RotZoomArguments(zoomX, zoomY, angle)) return;
  const std::int32_t bitCount = GetBitCount();
  if (!RotatedDepth(bitCount) || source.GetStorageBitCount() != GetStorageBitCount()) return;
  if (mask != nullptr && mask->GetStorageBitCount() != 8) return;
  const TRect readable = ReadableOf(source, srcRect, mask);
  const TTurn t = TurnOf(angle);
  const std::int64_t w = static_cast<std::int64_t>(srcRect.Right) - srcRect.Left;
  const std::int64_t h = static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top;
  TRect cut;
  // The extra column and row catch pixels just past the last one that still reach the picture.
  // With 9 columns at zoom 1, no turn and x and centre at 0, pixel 9 has samples at 8.5, which
  // round to column 8.
  if (!CutBounds(CornersOf(x, y, zoomX, zoomY, w, h, centreX, centreY, t), 1, DrawClip(*this),
                 cut)) {
    return;
  }
  const double duDx = static_cast<double>(t.C / zoomX), dvDx = static_cast<double>(-t.S / zoomY);
  const double duDy = static_cast<double>(t.S / zoomX), dvDy = static_cast<double>(t.C / zoomY);
  double subU[4], subV[4];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      // The four offsets form a 2 by 2 grid with a spacing of half a source pixel, turned with the
      // picture but not divided by the zoom.
      subU[i * 2 + j] = static_cast<double>((i * t.C + j * t.S) / 2);
      subV[i * 2 + j] = static_cast<double>((-i * t.S + j * t.C) / 2);
    }
  }
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  std::optional<TDIBXLock> sourceLock, maskLock;
  // An empty readable part does not end the draw: all samples then fail the range test, and the
  // loop still rewrites the cut. There is nothing to lock in the source, hence the optional locks,
  // and direct becomes false.
  if (!RectIsEmpty(readable)) {
    sourceLock.emplace(source, readable.Left, readable.Top);
    if (!*sourceLock) return;
    if (mask != nullptr) {
      maskLock.emplace(*mask, readable.Left, readable.Top);
      if (!*maskLock) return;
    }
  }
  // Memory surfaces are read and written through their locks (pixel (x, y) lies x pixels and y
  // pitches from the locked one), the same bytes GetPixel and SetPixel would give, at a fraction
  // of their cost.
  const bool direct = dynamic_cast<TDIBX*>(this) != nullptr &&
                      dynamic_cast<TDIBX*>(&source) != nullptr && sourceLock.has_value();
  const std::ptrdiff_t bytes = BytesPerPixel();
  const std::ptrdiff_t destPitch = GetPitch(), sourcePitch = source.GetPitch();
  const std::ptrdiff_t maskPitch = mask != nullptr ? mask->GetPitch() : 0;
  const auto readSource = [&](std::int32_t ix, std::int32_t iy) {
    if (!direct) return source.GetPixel(ix, iy);
    // Starts at zero because memcpy fills just the stored 2, 3 or 4 bytes. Copying bytes also
    // avoids a misaligned 32-bit read at 24 bits.
    std::uint32_t p = 0;
    std::memcpy(
        &p, sourceLock->Bits() + (iy - readable.Top) * sourcePitch + (ix - readable.Left) * bytes,
        static_cast<std::size_t>(bytes));
    return p;
  };
  const auto readMask = [&](std::int32_t ix, std::int32_t iy) -> std::uint32_t {
    if (!direct) return mask->GetPixel(ix, iy) & 0xFF;
    // maskLock holds a value whenever this line runs: direct requires sourceLock, and the mask is
    // locked together with the source.
    return maskLock->Bits()[(iy - readable.Top) * maskPitch + (ix - readable.Left)];
  };
  const auto destAt = [&](std::int32_t dx, std::int32_t dy) {
    return destLock.Bits() + (dy - cut.Top) * destPitch + (dx - cut.Left) * bytes;
  };
  const TChannels dc(*this), sc(source);
  const std::uint32_t a = AlphaByte(alpha);
  const bool add = alpha > 255;
  const double right = srcRect.Right - 0.5, bottom = srcRect.Bottom - 0.5;
  for (std::int32_t dy = cut.Top; dy < cut.Bottom; ++dy) {
    for (std::int32_t dx = cut.Left; dx < cut.Right; ++dx) {
      // Computed afresh from dx and dy, so rounding errors do not build up along a row. Casting
      // before the subtraction keeps int32 from overflowing.
      const double u =
          centreX + (static_cast<double>(dx) - x) * duDx + (static_cast<double>(dy) - y) * duDy;
      const double v =
          centreY + (static_cast<double>(dx) - x) * dvDx + (static_cast<double>(dy) - y) * dvDy;
      std::uint64_t sum[3] = {0, 0, 0};
      std::uint32_t coverage = 0, count = 0;
      for (int k = 0; k < 4; ++k) {
        // Without a turn the samples lie at u - 0.5 and u. For u = 3 they round to columns 2 and
        // 3, which are averaged; for u = 3.25 both round to column 3.
        const double pu = u + subU[k] - 0.5, pv = v + subV[k] - 0.5;
        std::int64_t sx, sy;
        if (!NearestPixel(mirrorH ? right - pu : pu, sx)) continue;
        if (!NearestPixel(flipV ? bottom - pv : pv, sy)) continue;
        if (sx < readable.Left || sx >= readable.Right || sy < readable.Top ||
            sy >= readable.Bottom) {
          continue;
        }
        const auto ix = static_cast<std::int32_t>(sx), iy = static_cast<std::int32_t>(sy);
        const std::uint32_t m = mask != nullptr ? readMask(ix, iy) : 255;
        // A sample with mask 0 counts like a miss: it adds neither colour nor coverage and does
        // not raise count.
        if (m == 0) continue;
        const std::uint32_t p = readSource(ix, iy);
        for (int c = 0; c < 3; ++c) sum[c] += static_cast<std::uint64_t>(sc.Get(p, c)) * m;
        coverage += m;
        ++count;
      }
      std::uint32_t d = 0;
      if (direct) {
        std::memcpy(&d, destAt(dx, dy), static_cast<std::size_t>(bytes));
      } else {
        d = GetPixel(dx, dy);
      }
      std::uint32_t out = 0;
      if (count == 0) {
        // Puts back just the three channels, so at 32 bits the fourth byte is written as 0, here
        // as in the mixed case.
        for (int c = 0; c < 3; ++c) out |= dc.Get(d, c) << dc.Shift[c];
      } else {
        // Coverage is divided by all four samples, but the colour below by those that counted, so
        // misses lower the weight and do not darken the mean.
        std::uint32_t k = coverage >> 2;
        if (a != 255) k = (k * a) >> 8;
        for (int c = 0; c < 3; ++c) {
          const auto value = static_cast<std::uint32_t>((sum[c] / count) >> 8);
          const std::uint32_t dv = dc.Get(d, c);
          std::uint32_t r;
          if (add) {
            r = std::min(dc.Max(c), ((value * k) >> 8) + dv);
          } else if (k < 255) {
            // Two unmasked hits of 200 and 100 over 50, with a = 255: sum is 76500, value is 38250
            // >> 8 = 149, k is 510 >> 2 = 127, and the result is (149 * 127 + 50 * 128) >> 8 = 98.
            r = (value * k + dv * (255 - k)) >> 8;
          } else {
            r = value;
          }
          out |= (r << dc.Shift[c]) & dc.Mask[c];
        }
      }
      if (direct) {
        std::memcpy(destAt(dx, dy), &out, static_cast<std::size_t>(bytes));
      } else {
        SetPixel(dx, dy, out);
      }
    }
  }
}

// Bounds of the rotated picture without any surface or clip, so they may lie partly or wholly off
// the target. Refused arguments give a value-initialised rectangle.
TRect GetRotatedBounds(std::int32_t x, std::int32_t y, std::int32_t centreX, std::int32_t centreY,
                       double angle, const TRect& srcRect, double zoomX, double zoomY,
                       std::int32_t srcWidth, std::int32_t srcHeight, bool mirrorH, bool flipV) {
  if (!RotZoomArguments(zoomX, zoomY, angle)) return TRect{};
  // Mirroring moves the centre to its reflected column in the whole source width: centreX 2 of 10
  // becomes 7. The casts come first so that the subtraction cannot overflow int32.
  const long double cx = mirrorH ? static_cast<long double>(srcWidth) - centreX - 1
                                 : static_cast<long double>(centreX);
  const long double cy =
      flipV ? static_cast<long double>(srcHeight) - centreY - 1 : static_cast<long double>(centreY);
  const std::int64_t w = static_cast<std::int64_t>(srcRect.Right) - srcRect.Left;
  const std::int64_t h = static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top;
  const TCorners c = CornersOf(x, y, zoomX, zoomY, w, h, cx, cy, TurnOf(angle));
  // Adds the same extra column and row as the smoothed draw, so its result covers both kinds of
  // draw. Corners at 90 and 109 give 90 to 111.
  return TRect{HeldTo32(std::trunc(c.MinX)), HeldTo32(std::trunc(c.MinY)),
               HeldTo32(std::trunc(c.MaxX + 1) + 1), HeldTo32(std::trunc(c.MaxY + 1) + 1)};
}

}  // namespace orvi
