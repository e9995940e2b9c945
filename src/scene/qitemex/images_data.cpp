/*
 * Turns the frames of a cached picture into entries that an object can tint, draw and step
 * through. TOrviImageList holds the cache item and wraps each of its frames in a TOrviImageData,
 * which borrows the frame and owns only a tinted copy. The draws all take their pixels through
 * GetSurface, so a tint reaches them without further work. An entry is valid only until the list
 * is cleared or loaded again, because the frames behind it belong to the item that is then
 * released. Frame times go through the saturating helpers, so extreme delays stop at the int32
 * limits instead of wrapping.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "host/hostglobals.h"
#include "scene/picturecache_link.h"
#include "scene/qitemex/images.h"
#include "scene/qitemex/teskman.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orviobject.h"

namespace orvi {

// One frame as an object shows it (tint, draws) and the frame list with its advance.

namespace {

// Takes a 64-bit value so that callers can form the exact sum or difference of two int32 first and
// cut it afterwards.
std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A GDI colour value of one grey level.
std::int32_t Grey(std::int32_t level) {
  // Level 16 becomes 0x101010. The level must lie in 0..255, or its bits would run into the
  // neighbouring channel.
  return level | level << 8 | level << 16;
}

// Adds (t > 0) or takes away (t < 0) the grey pixel over the rectangle.
void ApplyTint(TCustomDIBX& surface, const TRect& rect, std::int32_t t, std::uint32_t grey) {
  // The grey is a magnitude without sign; the sign of t alone picks the operation.
  if (t > 0) {
    surface.FillRectAdd(rect, grey);
  } else {
    surface.FillRectSub(rect, grey);
  }
}

// The drawing layer takes doubles; a value past their range becomes an infinity, which the
// turning draws refuse.
double ToDouble(long double value) {
  constexpr long double kMax = std::numeric_limits<double>::max();
  if (value > kMax) return std::numeric_limits<double>::infinity();
  if (value < -kMax) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(value);
}

}  // namespace

std::int32_t SatAdd(std::int32_t a, std::int32_t b) {
  return Clamp32(std::int64_t{a} + b);
}

std::int32_t SatSub(std::int32_t a, std::int32_t b) {
  return Clamp32(std::int64_t{a} - b);
}

std::int32_t FilmTicksToMs(std::int32_t ticks) {
  // Fractions are dropped: 1 tick gives 16, 2 give 33 and 3 give 50. The product of any int32 fits
  // in 64 bits, so the cast is defined before the cut.
  return Clamp32(static_cast<std::int64_t>(std::trunc(ticks * kFilmTickMs)));
}

TOrviImageData::~TOrviImageData() = default;

TCustomDIBX* TOrviImageData::GetSurface() const {
  // Between ReleaseSurface and RestoreSurface a tinted frame has no copy: it shows the cached
  // pixels rather than nothing.
  if (m_tint != 0 && m_tinted != nullptr) return m_tinted.get();
  return m_frame->Surface.get();
}

TDIBX* TOrviImageData::GetMask() const {
  return m_frame->Mask.get();
}

std::int32_t TOrviImageData::GetDelay() const {
  return m_frame->Delay;
}

std::int32_t TOrviImageData::GetTransColor() const {
  return m_frame->TransColor;
}

// Redraws the whole copy from the cached pixels on each change, so tints replace one another and
// never add up. An equal value returns at once, which RestoreSurface has to work around. Tint 0
// leaves an existing copy allocated for the next tint, while GetSurface already answers the cached
// surface. The magnitude is taken in 64 bits because the lowest int32 has no positive counterpart
// in 32.
void TOrviImageData::SetTint(std::int32_t value) {
  if (value == m_tint) return;
  m_tint = value;
  if (value == 0) return;
  TCustomDIBX& cached = *m_frame->Surface;
  if (m_tinted == nullptr) m_tinted = MakeLayerSurface();
  TCustomDIBX& tinted = *m_tinted;
  tinted.SetSize(cached.GetWidth(), cached.GetHeight(), cached.GetBitCount());
  // Unlike the stored brightness, the grey is one byte: a level above 255 would carry into the
  // next channel of the pixel.
  const std::int32_t level =
      static_cast<std::int32_t>(std::min<std::int64_t>(std::llabs(std::int64_t{value}), 255));
  const std::uint32_t grey = tinted.ColorToPixel(Grey(level));
  if (m_frame->TransColor >= 0 && !tinted.IsEmpty()) {
    // The key of the copy is the cached key tinted as every other pixel is.
    const TRect first = Rect(0, 0, 1, 1);
    // Pixel (0, 0) serves as scratch space: the key is written, tinted and read back, so it gets
    // the surface's own rounding and saturation. With 8 bits per channel, key 0x0000FF under tint
    // 16 becomes 0x1010FF. This must come before DrawAll, which overwrites the pixel with the
    // picture.
    tinted.SetPixel(0, 0, static_cast<std::uint32_t>(cached.TransColor));
    ApplyTint(tinted, first, value, grey);
    tinted.TransColor = static_cast<std::int32_t>(tinted.GetPixel(0, 0));
  } else {
    tinted.TransColor = -1;
  }
  tinted.DrawAll(cached);
  ApplyTint(tinted, tinted.GetBoundsRect(), value, grey);
}

void TOrviImageData::ReleaseSurface() {
  m_tinted.reset();
}

void TOrviImageData::RestoreSurface() {
  const std::int32_t tint = m_tint;
  // Makes the stored tint differ from the wanted one, since SetTint would otherwise return early
  // and leave the copy missing. For tint 0 it passes through 1 and back to 0 without making a
  // copy.
  m_tint = AddWrap(tint, 1);
  SetTint(tint);
}

void TOrviImageData::DrawAtFor(const TOrviObject& object, std::int32_t x, std::int32_t y,
                               const TRect& srcRect) const {
  TCustomDIBX* target = object.GetTargetSurface();
  TCustomDIBX* surface = GetSurface();
  const std::int32_t alpha = object.GetAlpha();
  if (target == nullptr || surface == nullptr || alpha <= 0 || alpha >= 512) return;
  const bool mirrorH = object.GetFlipH();
  const bool flipV = object.GetFlipV();
  TDIBX* mask = GetMask();
  // Read from the surface chosen above, so a tinted copy is tested by its own key; -1 means that
  // no colour is left out.
  const bool transparent = surface->TransColor != -1;
  switch (AlphaModeOf(alpha)) {
    case amNothing:
      return;
    case amBlend:
      if (mask != nullptr) {
        target->DrawAlphaMasked(x, y, *surface, srcRect, mirrorH, flipV, *mask, alpha);
      } else {
        target->DrawAlpha(x, y, *surface, srcRect, transparent, mirrorH, flipV, alpha);
      }
      return;
    case amCopy:
      if (mask != nullptr) {
        target->DrawMasked(x, y, *surface, srcRect, mirrorH, flipV, *mask);
      } else {
        target->Draw(x, y, *surface, srcRect, transparent, mirrorH, flipV);
      }
      return;
    case amAdd:
      if (mask != nullptr) {
        target->DrawAddMasked(x, y, *surface, srcRect, mirrorH, flipV, *mask, alpha - 256);
      } else {
        target->DrawAdd(x, y, *surface, srcRect, transparent, mirrorH, flipV, alpha - 256);
      }
      return;
  }
}

void TOrviImageData::DrawForObject(const TOrviObject& object) const {
  TCustomDIBX* target = object.GetTargetSurface();
  TCustomDIBX* surface = GetSurface();
  const std::int32_t alpha = object.GetAlpha();
  if (target == nullptr || surface == nullptr || alpha < 1 || alpha > 511) return;
  const bool mirrorH = object.GetFlipH();
  const bool flipV = object.GetFlipV();
  TDIBX* mask = GetMask();
  const bool transparent = surface->TransColor != -1;
  const TRect src = surface->GetBoundsRect();
  const std::int32_t sw = surface->GetWidth();
  const std::int32_t sh = surface->GetHeight();
  const long double angle = object.GetFloatAngle();
  if (IsTurned(angle)) {
    // The turning draws take the unrotated position, so the screen position is built here from the
    // parent's position less its scroll.
    TPoint pos{object.GetLeft(), object.GetTop()};
    if (const TOrviObject* parent = object.GetParent()) {
      pos.X = SubWrap(AddWrap(pos.X, parent->GetScreenLeft()), parent->GetScrollX());
      pos.Y = SubWrap(AddWrap(pos.Y, parent->GetScreenTop()), parent->GetScrollY());
    }
    TPoint centre{object.GetOffsetX(), object.GetOffsetY()};
    // The turning centre is given in picture pixels and must be mirrored with the picture: in a
    // width of 10, column 3 becomes 10 - 3 - 1 = 6.
    if (mirrorH) centre.X = SubWrap(SubWrap(sw, centre.X), 1);
    if (flipV) centre.Y = SubWrap(SubWrap(sh, centre.Y), 1);
    const double zoomX = ToDouble(object.GetFloatZoomX());
    const double zoomY = ToDouble(object.GetFloatZoomY());
    if (mask != nullptr) {
      target->RotZoomDrawMasked(pos.X, pos.Y, zoomX, zoomY, *surface, src, centre.X, centre.Y,
                                ToDouble(angle), mirrorH, flipV, *mask, alpha);
    } else {
      target->RotZoomDraw(pos.X, pos.Y, zoomX, zoomY, *surface, src, centre.X, centre.Y,
                          ToDouble(angle), transparent, mirrorH, flipV, alpha);
    }
    return;
  }
  // At equal size no scaling is needed, and DrawAtFor can also use the plain copy mode, which the
  // stretching draws below do not offer.
  if (object.GetWidth() == sw && object.GetHeight() == sh) {
    DrawAtFor(object, object.GetScreenLeft(), object.GetScreenTop(), src);
    return;
  }
  const TRect dest = object.GetScreenRect();
  if (mask != nullptr) {
    // The upper half of the alpha range is additive and counted from 256: an alpha of 300 adds at
    // strength 44, while 200 blends at 200.
    if (alpha > 255) {
      target->StretchDrawAddMasked(dest, *surface, src, mirrorH, flipV, *mask, alpha - 256);
    } else {
      target->StretchDrawAlphaMasked(dest, *surface, src, mirrorH, flipV, *mask, alpha);
    }
  } else if (alpha > 255) {
    target->StretchDrawAdd(dest, *surface, src, transparent, mirrorH, flipV, alpha - 256);
  } else {
    target->StretchDrawAlpha(dest, *surface, src, transparent, mirrorH, flipV, alpha);
  }
}

void TOrviImageData::TileFill(TCustomDIBX& target, const TRect& rect, std::int32_t offsetX,
                              std::int32_t offsetY, std::int32_t alpha) const {
  TCustomDIBX* surface = GetSurface();
  if (surface == nullptr) return;
  if (TDIBX* mask = GetMask()) {
    target.TileFillMasked(rect, *surface, 1.0, 1.0, offsetX, offsetY, false, false, *mask, alpha);
  } else if (alpha == 255 && surface->TransColor == -1) {
    target.TileFill(rect, *surface, offsetX, offsetY, false, false);
  } else {
    target.TileFillAlpha(rect, *surface, 1.0, 1.0, offsetX, offsetY, surface->TransColor != -1,
                         false, false, alpha);
  }
}

void TOrviImageList::Load(TTeskUser owner, const std::string& fileName, bool withMask) {
  // Has to run before m_owner changes, because the old picture must be given back under the owner
  // that acquired it. If Acquire raises, m_item is still null and a later Clear releases nothing.
  Clear();
  m_owner = owner;
  if (TeskMan == nullptr) return;
  TTeskItem& item = TeskMan->Acquire(owner, fileName, withMask, false);
  m_item = &item;
  for (std::int32_t i = 0; i < item.FrameCount(); ++i) {
    m_frames.push_back(std::make_unique<TOrviImageData>(item.Frame(i)));
  }
  Index = 0;
  if (!m_frames.empty()) TimeLeft = SatAdd(m_frames[0]->GetDelay(), 1);
}

void TOrviImageList::Clear() {
  // The entries point into the item's frames, so they go before the item is released.
  m_frames.clear();
  if (m_item != nullptr) {
    // The last user's release frees the item: nothing of it is used after this.
    TTeskItem* item = m_item;
    // Nulled before the release, so that another Clear, such as the destructor's, cannot give the
    // picture back twice.
    m_item = nullptr;
    item->Release(m_owner);
  }
}

TOrviImageData* TOrviImageList::GetFrame(std::int32_t i) const {
  if (i < 0 || i >= Count()) return nullptr;
  return m_frames[static_cast<std::size_t>(i)].get();
}

void TOrviImageList::SetIndex(std::int32_t i) {
  // With 3 frames, 9 becomes 2. An empty list gives -1 or less, so the next line does not touch
  // m_frames.
  Index = std::min(i, Count() - 1);
  if (Index >= 0) TimeLeft = SatAdd(m_frames[static_cast<std::size_t>(Index)]->GetDelay(), 1);
}

// A list of one frame or none returns before its time is touched. With three delays of 10, time
// left 11 and a step of 25, the time falls to -14, frame 1 raises it to -4 and frame 2 to 6, where
// it stops. The next such step wraps to frame 0 with a time of exactly 10.
bool TOrviImageList::Advance() {
  const std::int32_t count = Count();
  if (count <= 1) return false;
  TimeLeft = SatSub(TimeLeft, FrameElapsed);
  if (TimeLeft >= 1) return false;
  // Every decoded delay is at least 1, and the wrap ends the pass: at most `count` rounds.
  while (TimeLeft < 1) {
    // An index a caller set out of range starts again from the first frame.
    Index = Index < 0 || Index >= count - 1 ? 0 : Index + 1;
    const bool wrapped = Index == 0;
    if (wrapped) TimeLeft = 0;
    TimeLeft = SatAdd(TimeLeft, m_frames[static_cast<std::size_t>(Index)]->GetDelay());
    if (wrapped) break;
  }
  return true;
}

// Only the copies go; each entry keeps its tint value, from which RestoreSurfaces remakes them.
void TOrviImageList::ReleaseSurfaces() {
  for (auto& frame : m_frames) frame->ReleaseSurface();
}

void TOrviImageList::RestoreSurfaces() {
  for (auto& frame : m_frames) frame->RestoreSurface();
}

}  // namespace orvi
