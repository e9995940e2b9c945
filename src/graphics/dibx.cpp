/*
 * Holds the pixel arithmetic for object alpha, the storage-less defaults of TCustomDIBX and the
 * clipping that its drawing operations build on. ApplyAlpha sorts an alpha with AlphaModeOf and
 * then keeps, blends, copies or adds through BlendPixel and AddPixel. The base surface knows just
 * a size, a clip and a key, so its format queries answer 0 and its locks null until a derived
 * surface overrides them. The Clip... methods share one pattern: take GetClipRect, cut destination
 * and source together in 64-bit arithmetic, write both back held to int32 and return whether
 * anything remains. ClipRect is the state they depend on, and a Right of 0 there stands for the
 * whole surface.
 */
#include "graphics/dibx.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "graphics/dib.h"
#include "graphics/dibx_memory.h"
#include "graphics/present.h"

namespace orvi {

bool MMXAvailable = true;

namespace {

// Trunc of a step product, held inside int32 so that a huge cut cannot overflow the conversion.
std::int64_t TruncClamped(double r) {
  constexpr double kLimit = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  // NaN is the one value unequal to itself. It has to leave here, because clamping would not
  // remove it and converting it to an integer is undefined.
  if (!(r == r)) return 0;
  return static_cast<std::int64_t>(std::trunc(std::clamp(r, -kLimit, kLimit)));
}

// Narrows by saturation instead of wrapping, so an edge far to the right stays far to the right
// and does not turn negative.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TAlphaMode AlphaModeOf(std::int32_t alpha) {
  if (alpha <= 0) return amNothing;
  if (alpha < 255) return amBlend;
  if (alpha == 255) return amCopy;
  return amAdd;
}

// Each channel is blended in place under its own mask and the results are joined, so bits outside
// the masks end as 0. With 5-6-5 red, source 0xF800 over 0 at alpha 128 gives 0x7C00 after the
// shift, and the mask cuts that to 0x7800. The division is by 256 while the weights sum to 255, so
// alpha 255 does not reproduce the source: 255 over 0 gives 254.
std::uint32_t BlendPixel(std::uint32_t source, std::uint32_t dest, std::int32_t alpha,
                         std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask) {
  const std::uint64_t a = static_cast<std::uint64_t>(std::clamp(alpha, 0, 255));
  std::uint32_t out = 0;
  for (const std::uint32_t m : {redMask, greenMask, blueMask}) {
    out |= BlendChannel(source, dest, a, m);
  }
  return out;
}

// The source is scaled by level / 256 before it is added, and the sum stops at the mask. For an
// 8-bit blue channel, source 100 on 200 gives 250 at level 128 (100 * 128 >> 8 is 50), while level
// 255 adds 99 and the sum of 299 is held at 255.
std::uint32_t AddPixel(std::uint32_t source, std::uint32_t dest, std::int32_t level,
                       std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask) {
  const std::uint64_t l = static_cast<std::uint64_t>(std::clamp(level, 0, 255));
  std::uint32_t out = 0;
  for (const std::uint32_t m : {redMask, greenMask, blueMask}) {
    out |= AddChannel(source, dest, l, m);
  }
  return out;
}

std::uint32_t ApplyAlpha(std::uint32_t source, std::uint32_t dest, std::int32_t alpha,
                         std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask) {
  switch (AlphaModeOf(alpha)) {
    case amNothing:
      // The untouched pixel is returned without blending, since a blend at weight 0 would still
      // darken it: 255 * 255 >> 8 is 254.
      return dest;
    case amBlend:
      return BlendPixel(source, dest, alpha, redMask, greenMask, blueMask);
    case amCopy:
      return source;
    case amAdd:
      // Alpha 256 becomes level 0, which leaves the channels as they are but still clears bits
      // outside the masks. Alpha 600 would be level 344 and is held at 255.
      return AddPixel(source, dest, std::min(alpha - 256, 255), redMask, greenMask, blueMask);
  }
  return dest;
}

TCustomDIBX::~TCustomDIBX() = default;

// Asks the virtual getters, not the fields, so a surface that overrides its size is judged by that
// size. Negative sizes do not count as empty here.
bool TCustomDIBX::IsEmpty() const {
  return GetWidth() == 0 || GetHeight() == 0;
}
std::int32_t TCustomDIBX::GetBitCount() const {
  return 0;
}
void TCustomDIBX::SetBitCount(std::int32_t) {}
std::uint32_t TCustomDIBX::GetRedMask() const {
  return 0;
}
std::uint32_t TCustomDIBX::GetGreenMask() const {
  return 0;
}
std::uint32_t TCustomDIBX::GetBlueMask() const {
  return 0;
}
std::int32_t TCustomDIBX::GetPitch() const {
  return 0;
}
std::uint32_t TCustomDIBX::GetPixel(std::int32_t, std::int32_t) const {
  return 0;
}
void TCustomDIBX::SetPixel(std::int32_t, std::int32_t, std::uint32_t) {}
std::int32_t TCustomDIBX::GetBlueShift() const {
  return 0;
}
std::int32_t TCustomDIBX::GetGreenShift() const {
  return 0;
}
std::int32_t TCustomDIBX::GetRedShift() const {
  return 0;
}
std::int32_t TCustomDIBX::GetHeight() const {
  return Height;
}
std::int32_t TCustomDIBX::GetWidth() const {
  return Width;
}
TCustomDIBX* TCustomDIBX::GetDrawTarget() {
  return this;
}
// A surface whose pixels occupy more bits than its format names, such as a 15-bit one, has to
// override this, because LoadAlphaChannel tests a mask by its storage depth.
std::int32_t TCustomDIBX::GetStorageBitCount() const {
  return GetBitCount();
}
// The bit count is ignored because the base has no storage to shape; ClipRect is not adjusted to
// the new size either.
void TCustomDIBX::SetSize(std::int32_t width, std::int32_t height, std::int32_t) {
  Width = width;
  Height = height;
}
// Null makes a TDIBXLock test false and skip its Unlock, which is how a draw on a surface without
// storage ends quietly.
std::uint8_t* TCustomDIBX::Lock(std::int32_t, std::int32_t) {
  return nullptr;
}
void TCustomDIBX::Unlock() {}
TPresentTarget* TCustomDIBX::GetDC() {
  return nullptr;
}
void TCustomDIBX::ReleaseDC() {}
TCanvas* TCustomDIBX::GetCanvas() {
  return nullptr;
}
void TCustomDIBX::ReleaseCanvas() {}

void TCustomDIBX::ResetClip() {
  // Right alone marks the clip as unset. The other three edges keep old values, which do no harm
  // because the next AddClip replaces the whole rectangle while Right is 0.
  ClipRect.Right = 0;
}

void TCustomDIBX::AddClip(const TRect& rect) {
  const TRect r{std::max(rect.Left, 0), std::max(rect.Top, 0), std::min(rect.Right, GetWidth()),
                std::min(rect.Bottom, GetHeight())};
  // Past this test r.Right is greater than r.Left, which is at least 0, so a stored clip has a
  // Right of 1 or more and cannot be mistaken for the unset mark.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  if (ClipRect.Right == 0) {
    ClipRect = r;
    return;
  }
  // The result is a bounding box, not an exact union: (0, 0, 10, 10) and (20, 20, 30, 30) give (0,
  // 0, 30, 30), including the area between them.
  ClipRect = TRect{std::min(ClipRect.Left, r.Left), std::min(ClipRect.Top, r.Top),
                   std::max(ClipRect.Right, r.Right), std::max(ClipRect.Bottom, r.Bottom)};
}

std::uint32_t TCustomDIBX::ColorToPixel(std::int32_t color) const {
  return static_cast<std::uint32_t>(color);
}

void TCustomDIBX::Fill(std::uint32_t pixel) {
  // Goes through the virtual FillRect, so a surface that overrides FillRect changes Fill as well.
  FillRect(GetBoundsRect(), pixel);
}

// The fills and frames live in dibx_fill.cpp, the rotating draws in dibx_rotzoom.cpp, the
// stretches in dibx_stretch.cpp, the tile draws in dibx_tile.cpp and the special draws in
// dibx_special.cpp.
void TCustomDIBX::RotZoomDrawAll(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                 TCustomDIBX& source, std::int32_t centreX, std::int32_t centreY,
                                 double angle, bool transparent, bool mirrorH, bool flipV,
                                 std::int32_t alpha) {
  RotZoomDraw(x, y, zoomX, zoomY, source, source.GetBoundsRect(), centreX, centreY, angle,
              transparent, mirrorH, flipV, alpha);
}
void TCustomDIBX::RotZoomDrawAllEx(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                   TCustomDIBX& source, std::int32_t centreX, std::int32_t centreY,
                                   double angle, bool transparent, bool mirrorH, bool flipV,
                                   std::int32_t alpha, const std::array<std::int32_t, 5>&) {
  // The five extra values are dropped, and the call stays virtual, so an override of
  // RotZoomDrawAll or RotZoomDraw also serves this method.
  RotZoomDrawAll(x, y, zoomX, zoomY, source, centreX, centreY, angle, transparent, mirrorH, flipV,
                 alpha);
}
// LoadFromFile, LoadFromStream and SaveToFile live in dibx_files.cpp.

void TCustomDIBX::Clear() {
  Width = 0;
  Height = 0;
}

void TCustomDIBX::FreeDeviceResources() {}
void TCustomDIBX::GetPalette(TPalette&) const {}
void TCustomDIBX::GetPaletteEntries(std::span<TRGBQuad>, std::int32_t, std::int32_t) const {}
void TCustomDIBX::SetPalette(const TPalette&) {}
void TCustomDIBX::SetPaletteEntries(std::span<const TRGBQuad>, std::int32_t, std::int32_t) {}

void TCustomDIBX::StretchToDC(TPresentTarget& dc, std::int32_t destX, std::int32_t destY,
                              std::int32_t destW, std::int32_t destH, std::int32_t srcX,
                              std::int32_t srcY, std::int32_t srcW, std::int32_t srcH) {
  // Negative sizes are tested separately because IsEmpty compares with 0 only.
  if (IsEmpty() || !IsPictureBitCount(GetBitCount()) || GetWidth() < 0 || GetHeight() < 0) return;
  // A surface without a picture of its own is read pixel by pixel into one, which the target
  // reads as it reads any picture: rows counted from the bottom.
  TDIB picture;
  picture.SetSize(GetWidth(), GetHeight(), GetBitCount());
  if (GetBitCount() <= 8) {
    // Starts zeroed because the base GetPalette writes nothing; a surface that does not override
    // it then gets black entries instead of indeterminate ones.
    TPalette palette{};
    GetPalette(palette);
    for (int i = 0; i < 256; ++i) {
      picture.ColorTable[i] = TColorEntry{palette[i].Red, palette[i].Green, palette[i].Blue};
    }
  }
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    for (std::int32_t x = 0; x < GetWidth(); ++x) picture.SetPixel(x, y, GetPixel(x, y));
  }
  // Turns a top-based source row into a bottom-based one. With height 100, srcY 10 and srcH 30,
  // the rows 10 to 39 begin 60 rows above the bottom.
  const std::int32_t fromBottom = Clamp32(static_cast<std::int64_t>(GetHeight()) - srcY - srcH);
  dc.StretchDIBits(destX, destY, destW, destH, srcX, fromBottom, srcW, srcH, picture.GetBits(),
                   picture.GetInfo());
}

void TCustomDIBX::ToMemoryImage() {}

TRect TCustomDIBX::GetBoundsRect() const {
  return TRect{0, 0, GetWidth(), GetHeight()};
}

// A stored clip is returned as it is, without being cut to the present bounds.
TRect TCustomDIBX::GetClipRect() const {
  return ClipRect.Right != 0 ? ClipRect : GetBoundsRect();
}

// Relies on both rectangles having the same size on entry, as one destination pixel stands for one
// source pixel. With the clip at 0 to 100, a destination of -10 to 40 and a source of 0 to 50, the
// left cut of 10 gives source 10 to 50, or 0 to 40 when mirrored, because the leftmost destination
// column then reads the source's right end.
bool TCustomDIBX::ClipDrawRects(TRect& destRect, TRect& srcRect, bool mirrorH, bool flipV) const {
  const TRect c = GetClipRect();
  // 64-bit edges: a draw far outside the surface must not overflow on its way to being refused.
  std::int64_t dl = destRect.Left, dt = destRect.Top, dr = destRect.Right, db = destRect.Bottom;
  std::int64_t sl = srcRect.Left, st = srcRect.Top, sr = srcRect.Right, sb = srcRect.Bottom;
  if (dl < c.Left) {
    const std::int64_t d = c.Left - dl;
    if (mirrorH) {
      sr -= d;
    } else {
      sl += d;
    }
    dl = c.Left;
  }
  if (dt < c.Top) {
    const std::int64_t d = c.Top - dt;
    if (flipV) {
      sb -= d;
    } else {
      st += d;
    }
    dt = c.Top;
  }
  // The right edge is derived from the already shortened source, so this has to follow the left
  // cut. Destination 80 to 130 against a clip ending at 100 leaves w = 20: source 0 to 50 becomes
  // 0 to 20, or 30 to 50 when mirrored.
  if (c.Right < dl + (sr - sl)) {
    const std::int64_t w = c.Right - dl;
    if (mirrorH) {
      sl = sr - w;
    } else {
      sr = sl + w;
    }
    dr = c.Right;
  }
  if (c.Bottom < dt + (sb - st)) {
    const std::int64_t h = c.Bottom - dt;
    if (flipV) {
      st = sb - h;
    } else {
      sb = st + h;
    }
    db = c.Bottom;
  }
  destRect = TRect{Clamp32(dl), Clamp32(dt), Clamp32(dr), Clamp32(db)};
  srcRect = TRect{Clamp32(sl), Clamp32(st), Clamp32(sr), Clamp32(sb)};
  return dl < dr && dt < db;
}

bool TCustomDIBX::ClipStretchRects(TRect& destRect, TRect& srcRect, bool mirrorH, bool flipV,
                                   double& stepX, double& stepY, double& fracX,
                                   double& fracY) const {
  fracX = 0;
  fracY = 0;
  stepX = 0;
  stepY = 0;
  const std::int64_t destW = static_cast<std::int64_t>(destRect.Right) - destRect.Left;
  const std::int64_t destH = static_cast<std::int64_t>(destRect.Bottom) - destRect.Top;
  if (destW < 1 || destH < 1) return false;
  // The scale is taken from the uncut rectangles, before any clipping, so that a partly hidden
  // picture keeps the same zoom. A source 100 wide on 40 destination pixels gives a step of 2.5.
  stepX = static_cast<double>(static_cast<std::int64_t>(srcRect.Right) - srcRect.Left) / destW;
  stepY = static_cast<double>(static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top) / destH;
  const TRect c = GetClipRect();
  std::int64_t dl = destRect.Left, dt = destRect.Top, dr = destRect.Right, db = destRect.Bottom;
  std::int64_t sl = srcRect.Left, st = srcRect.Top, sr = srcRect.Right, sb = srcRect.Bottom;
  if (c.Left > dl) {
    // With step 2.5 and 3 columns cut, r is 7.5: the source edge moves 7 whole pixels and fracX
    // keeps 0.5, so the caller can start sampling at the exact phase.
    const double r = static_cast<double>(c.Left - dl) * stepX;
    const std::int64_t whole = TruncClamped(r);
    // Subtracts the unclamped truncation, not `whole`; otherwise a cut large enough to be clamped
    // would leave a huge remainder instead of a fraction.
    fracX = r - std::trunc(r);
    if (mirrorH) {
      sr -= whole;
    } else {
      sl += whole;
    }
    dl = c.Left;
  }
  if (c.Top > dt) {
    const double r = static_cast<double>(c.Top - dt) * stepY;
    const std::int64_t whole = TruncClamped(r);
    fracY = r - std::trunc(r);
    if (flipV) {
      sb -= whole;
    } else {
      st += whole;
    }
    dt = c.Top;
  }
  if (c.Right < dr) {
    // Measured from the already moved left edge, so it covers just the visible columns: 20 of them
    // at step 2.5 span 50 source pixels.
    const std::int64_t w = TruncClamped(static_cast<double>(c.Right - dl) * stepX);
    if (mirrorH) {
      sl = sr - w;
    } else {
      sr = sl + w;
    }
    dr = c.Right;
  }
  if (c.Bottom < db) {
    const std::int64_t h = TruncClamped(static_cast<double>(c.Bottom - dt) * stepY);
    if (flipV) {
      st = sb - h;
    } else {
      sb = st + h;
    }
    db = c.Bottom;
  }
  destRect = TRect{Clamp32(dl), Clamp32(dt), Clamp32(dr), Clamp32(db)};
  srcRect = TRect{Clamp32(sl), Clamp32(st), Clamp32(sr), Clamp32(sb)};
  const bool any = dl < dr && dt < db;
  if (any) {
    // Negated last, because the cuts above need the steps with their original sign. A result of
    // false therefore leaves them unmirrored.
    if (mirrorH) stepX = -stepX;
    if (flipV) stepY = -stepY;
  }
  return any;
}

bool TCustomDIBX::ClipScaledRects(TRect& destRect, TRect& srcRect, bool mirrorH, bool flipV,
                                  std::int32_t& stepX, std::int32_t& stepY) const {
  stepX = 0;
  stepY = 0;
  const std::int64_t destW = static_cast<std::int64_t>(destRect.Right) - destRect.Left;
  const std::int64_t destH = static_cast<std::int64_t>(destRect.Bottom) - destRect.Top;
  // An empty destination would divide by zero, a step of 0 reduce no source pixels.
  if (destW < 1 || destH < 1) return false;
  // Integer division drops the remainder: 100 source columns onto 30 destination columns give step
  // 3. A source smaller than its destination gives 0 and is refused below.
  const std::int64_t sx = (static_cast<std::int64_t>(srcRect.Right) - srcRect.Left) / destW;
  const std::int64_t sy = (static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top) / destH;
  if (sx <= 0 || sy <= 0) return false;
  const TRect c = GetClipRect();
  std::int64_t dl = destRect.Left, dt = destRect.Top, dr = destRect.Right, db = destRect.Bottom;
  std::int64_t sl = srcRect.Left, st = srcRect.Top, sr = srcRect.Right, sb = srcRect.Bottom;
  if (c.Left > dl) {
    // Whole steps need no fraction: 5 columns cut at step 3 skip exactly 15 source columns, so the
    // reduction blocks stay aligned with the unclipped draw.
    const std::int64_t d = (c.Left - dl) * sx;
    if (mirrorH) {
      sr -= d;
    } else {
      sl += d;
    }
    dl = c.Left;
  }
  if (c.Top > dt) {
    const std::int64_t d = (c.Top - dt) * sy;
    if (flipV) {
      sb -= d;
    } else {
      st += d;
    }
    dt = c.Top;
  }
  if (c.Right < dr) {
    const std::int64_t w = (c.Right - dl) * sx;
    if (mirrorH) {
      sl = sr - w;
    } else {
      sr = sl + w;
    }
    dr = c.Right;
  }
  if (c.Bottom < db) {
    const std::int64_t h = (c.Bottom - dt) * sy;
    if (flipV) {
      st = sb - h;
    } else {
      sb = st + h;
    }
    db = c.Bottom;
  }
  destRect = TRect{Clamp32(dl), Clamp32(dt), Clamp32(dr), Clamp32(db)};
  srcRect = TRect{Clamp32(sl), Clamp32(st), Clamp32(sr), Clamp32(sb)};
  const bool any = dl < dr && dt < db;
  // The source width can exceed int32 when its edges lie far apart, so the step is capped. The cap
  // also keeps the negation below within range.
  stepX = static_cast<std::int32_t>(std::min<std::int64_t>(sx, 0x7FFFFFFF));
  stepY = static_cast<std::int32_t>(std::min<std::int64_t>(sy, 0x7FFFFFFF));
  if (any) {
    if (mirrorH) stepX = -stepX;
    if (flipV) stepY = -stepY;
  }
  return any;
}

bool TCustomDIBX::ClipFillRect(TRect& rect, bool, bool, std::int32_t& offsetX,
                               std::int32_t& offsetY) const {
  if (RectIsEmpty(rect)) return false;
  const TRect cut = IntersectRects(rect, GetClipRect());
  if (RectIsEmpty(cut)) {
    rect = cut;
    return false;
  }
  // An offset of 5 with the left edge moved from -20 to 0 becomes 25, which keeps the pattern in
  // place on the surface. Both offsets read the old edges of rect, so rect may be replaced only
  // afterwards.
  offsetX = Clamp32(static_cast<std::int64_t>(offsetX) + cut.Left - rect.Left);
  offsetY = Clamp32(static_cast<std::int64_t>(offsetY) + cut.Top - rect.Top);
  rect = cut;
  return true;
}

// Needs equal sizes because mask byte x goes straight to pixel x, without clipping or scaling.
void TCustomDIBX::LoadAlphaChannel(TDIBX& mask) {
  if (GetBitCount() != 32 || mask.GetStorageBitCount() != 8 || mask.GetWidth() != GetWidth() ||
      mask.GetHeight() != GetHeight() || IsEmpty()) {
    return;
  }
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    // Locking every row at column 0 leaves the row address to each surface, so the two may differ
    // in pitch or row direction.
    TDIBXLock row(*this, 0, y);
    TDIBXLock alpha(mask, 0, y);
    // A row is skipped when either lock fails; the lock that did succeed is still released as the
    // loop body ends.
    if (!row || !alpha) continue;
    for (std::int32_t x = 0; x < GetWidth(); ++x) row.Bits()[4 * x + 3] = alpha.Bits()[x];
  }
}

}  // namespace orvi
