/*
 * Paints the picture, computes its screen bounds, reports areas to repaint and decides whether a
 * point hits it. Draw leads to DrawPicture, which picks one of four ways: smooth, turned, pixel
 * for pixel, or stretched to WIDTH and HEIGHT. Bounds, repaint and hit test make the same split
 * between turned and unturned pictures, so a change to how one places the picture has to be
 * carried into the others.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_wave.h"
#include "scene/qitemex/customimage.h"
#include "scene/qitems/orvibase.h"

namespace orvi {

// The picture object's drawing, bounds, repaint and hit test.

namespace {

std::int32_t Clamp32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// NaN fails both comparisons and is converted as NaN.
double ToDrawDouble(long double value) {
  constexpr long double kMax = std::numeric_limits<double>::max();
  if (value > kMax) return std::numeric_limits<double>::infinity();
  if (value < -kMax) return -std::numeric_limits<double>::infinity();
  return static_cast<double>(value);
}

// Null stands for no mask as well as for one of another type, so DrawPicture also asks
// GetMaskSurface to tell the two apart.
TDIBX* TOrviCustomImage::DrawMask() const {
  return dynamic_cast<TDIBX*>(GetMaskSurface());
}

TPoint DrawPosition(const TOrviControl& c) {
  TPoint p{c.GetLeft(), c.GetTop()};
  // A motion position is taken without the zoom. Otherwise, when the position zooms, LEFT 100 at
  // zoom 1.5 gives 150; a parent at 20 scrolled by 30 makes it 140, and a plus offset of 5 makes
  // it 145.
  if (c.GetMotion() != nullptr) {
    p = TPoint{c.GetMotionX(), c.GetMotionY()};
  } else if (c.GetPosZoomed()) {
    p = TPoint{RoundToInt32(c.GetFloatZoomX() * c.GetLeft()),
               RoundToInt32(c.GetFloatZoomY() * c.GetTop())};
  }
  if (const TOrviControl* parent = c.GetParent()) {
    p.X = SubWrap(AddWrap(p.X, parent->GetScreenLeft()), parent->GetScrollX());
    p.Y = SubWrap(AddWrap(p.Y, parent->GetScreenTop()), parent->GetScrollY());
  }
  return TPoint{AddWrap(p.X, c.GetPlusX()), AddWrap(p.Y, c.GetPlusY())};
}

// Works in floating point from the first subtraction, so far apart coordinates cannot overflow.
// The point (10, 0) turned back a quarter turn around (0, 0) has c 0 and s -1 and lands on (0,
// -10).
TPoint TurnBack(TPoint point, TPoint centre, long double angle) {
  const long double dx = static_cast<long double>(point.X) - centre.X;
  const long double dy = static_cast<long double>(point.Y) - centre.Y;
  const long double c = std::cos(-angle);
  const long double s = std::sin(-angle);
  return TPoint{RoundToInt32(dx * c - dy * s + centre.X), RoundToInt32(dx * s + dy * c + centre.Y)};
}

void TOrviCustomImage::GetDrawOrigin(TPoint& position, TPoint& centre) const {
  position = DrawPosition(*this);
  const TCustomDIBX* surface = GetSurface();
  const std::int32_t sw = surface != nullptr ? surface->GetWidth() : 0;
  const std::int32_t sh = surface != nullptr ? surface->GetHeight() : 0;
  centre = TPoint{GetOffsetX(), GetOffsetY()};
  // Pixel i of a mirrored row lands on sw - 1 - i, and the turning point moves with it: offset 10
  // in a width of 100 becomes 89.
  if (m_mirrorH) centre.X = SubWrap(SubWrap(sw, centre.X), 1);
  if (m_flipV) centre.Y = SubWrap(SubWrap(sh, centre.Y), 1);
}

// The offsets go in unmirrored, together with the mirror flags, unlike the centre from
// GetDrawOrigin. Without a surface a single pixel is assumed.
TRect TOrviCustomImage::GetRotatedRect() const {
  const TCustomDIBX* surface = GetSurface();
  const std::int32_t sw = surface != nullptr ? surface->GetWidth() : 1;
  const std::int32_t sh = surface != nullptr ? surface->GetHeight() : 1;
  const TPoint pos = GetPosition();
  return GetRotatedBounds(pos.X, pos.Y, GetOffsetX(), GetOffsetY(), ToDrawDouble(m_angle),
                          Rect(0, 0, sw, sh), ToDrawDouble(m_zoomX), ToDrawDouble(m_zoomY), sw, sh,
                          m_mirrorH, m_flipV);
}

TRect TOrviCustomImage::GetBoundsRect() const {
  return IsRotated() ? GetRotatedRect() : GetScreenRect();
}

// Only marks the area with the layer. A hidden object or an empty surface marks nothing, so code
// that hides the object or empties its surface has to call this first.
void TOrviCustomImage::Invalidate() {
  if (!GetVisible()) return;
  TOrviBase* layer = OwnerLayerOf(*this);
  if (layer == nullptr) return;
  const TCustomDIBX* surface = GetSurface();
  if (surface == nullptr || surface->IsEmpty()) return;
  TRect r = IsRotated() ? GetRotatedRect() : GetScreenRect();
  const TOrviControl* parent = GetParent();
  if (parent != nullptr && !parent->IntersectsRect(r)) return;
  const TRect c = GetClipRect();
  // An empty clip rectangle means no clipping, not that nothing shows.
  if (!RectIsEmpty(c) && !IntersectRects(r, c)) return;
  AdjustDirtyRect(r);
  layer->AddDirtyRect(r);
}

void TOrviCustomImage::Draw() {
  const TCustomDIBX* surface = GetSurface();
  // Returning here leaves out the children too, whereas an empty surface skips only the picture
  // with its underlay and overlay.
  if (surface == nullptr || GetWidth() <= 0 || GetHeight() <= 0) return;
  if (!surface->IsEmpty()) {
    DrawUnderlay();
    DrawPicture();
    DrawOverlay();
  }
  TOrviControl::Draw();
}

// A mask replaces the transparent colour, which the masked calls do not receive. In the additive
// mode the strength is what exceeds 256, so an alpha of 300 adds with 44.
void TOrviCustomImage::DrawAt(TCustomDIBX& target, std::int32_t x, std::int32_t y,
                              TCustomDIBX& surface, TDIBX* mask) {
  const TRect src = surface.GetBoundsRect();
  const bool transparent = surface.TransColor != -1;
  switch (AlphaModeOf(m_alpha)) {
    case amNothing:
      return;
    case amBlend:
      if (mask != nullptr) {
        target.DrawAlphaMasked(x, y, surface, src, m_mirrorH, m_flipV, *mask, m_alpha);
      } else {
        target.DrawAlpha(x, y, surface, src, transparent, m_mirrorH, m_flipV, m_alpha);
      }
      return;
    case amCopy:
      if (mask != nullptr) {
        target.DrawMasked(x, y, surface, src, m_mirrorH, m_flipV, *mask);
      } else {
        target.Draw(x, y, surface, src, transparent, m_mirrorH, m_flipV);
      }
      return;
    case amAdd:
      if (mask != nullptr) {
        target.DrawAddMasked(x, y, surface, src, m_mirrorH, m_flipV, *mask, m_alpha - 256);
      } else {
        target.DrawAdd(x, y, surface, src, transparent, m_mirrorH, m_flipV, m_alpha - 256);
      }
      return;
  }
}

void TOrviCustomImage::DrawPicture() {
  TCustomDIBX* target = GetTargetSurface();
  TCustomDIBX* surface = GetSurface();
  if (target == nullptr || surface == nullptr) return;
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  if (m_alpha < 1 || width < 1 || height < 1) return;
  // A mask the draws cannot take (not a memory surface) draws nothing, as a mask of another
  // depth does in the draws themselves.
  TDIBX* mask = DrawMask();
  if (GetMaskSurface() != nullptr && mask == nullptr) return;
  const std::int32_t sw = surface->GetWidth();
  const std::int32_t sh = surface->GetHeight();
  const TRect src = surface->GetBoundsRect();
  const bool transparent = surface->TransColor != -1;
  const bool rotated = IsRotated();
  // Compared by size, not by zoom: an explicit WIDTH and HEIGHT equal to the picture's count as
  // unzoomed although they set the zoom to 0.
  const bool unzoomed = sw == width && sh == height;
  const double zoomX = ToDrawDouble(m_zoomX);
  const double zoomY = ToDrawDouble(m_zoomY);
  const double angle = ToDrawDouble(m_angle);

  // Pixel for pixel there is nothing to smooth, so that case falls through to the plain draw. The
  // smooth and turned draws scale by the zoom factors, the last branch by WIDTH and HEIGHT.
  if (m_antialias && !(unzoomed && !rotated)) {
    TPoint pos, centre;
    GetDrawOrigin(pos, centre);
    target->RotZoomDrawSmooth(pos.X, pos.Y, zoomX, zoomY, *surface, src, centre.X, centre.Y, angle,
                              m_mirrorH, m_flipV, mask, m_alpha);
    return;
  }
  if (rotated) {
    TPoint pos, centre;
    GetDrawOrigin(pos, centre);
    if (mask != nullptr) {
      target->RotZoomDrawMasked(pos.X, pos.Y, zoomX, zoomY, *surface, src, centre.X, centre.Y,
                                angle, m_mirrorH, m_flipV, *mask, m_alpha);
    } else {
      target->RotZoomDraw(pos.X, pos.Y, zoomX, zoomY, *surface, src, centre.X, centre.Y, angle,
                          transparent, m_mirrorH, m_flipV, m_alpha);
    }
    return;
  }
  if (unzoomed) {
    const std::int32_t x = GetScreenLeft();
    const std::int32_t y = GetScreenTop();
    const std::vector<TRect>& rects = surface->FrameRectsA;
    // A row-offset surface moves each row by its own amount, which a clip rectangle cannot follow.
    if (rects.empty() || dynamic_cast<TDIBXWave*>(target) != nullptr) {
      DrawAt(*target, x, y, *surface, mask);
      return;
    }
    // Each rectangle becomes the clip while the whole surface is drawn through it, so overlapping
    // rectangles would blend their common pixels twice. The target's own clip bounds each of them
    // and is put back afterwards.
    const TRect remembered = target->GetClipRect();
    for (const TRect& r : rects) {
      // In 64 bits: the rectangles come from picture files and the position from scripts.
      const std::int64_t w = std::int64_t{r.Right} - r.Left;
      const std::int64_t h = std::int64_t{r.Bottom} - r.Top;
      // Mirrored, the rectangle is measured from the far edge: with x 50, sw 100 and columns 10 to
      // 30 it starts at 50 + 100 - 30 = 120 and ends at 140.
      const std::int64_t left =
          m_mirrorH ? std::int64_t{x} + sw - r.Right : std::int64_t{x} + r.Left;
      const std::int64_t top = m_flipV ? std::int64_t{y} + sh - r.Bottom : std::int64_t{y} + r.Top;
      const std::int64_t cutLeft = std::max<std::int64_t>(left, remembered.Left);
      const std::int64_t cutTop = std::max<std::int64_t>(top, remembered.Top);
      const std::int64_t cutRight = std::min<std::int64_t>(left + w, remembered.Right);
      const std::int64_t cutBottom = std::min<std::int64_t>(top + h, remembered.Bottom);
      if (cutLeft >= cutRight || cutTop >= cutBottom) continue;
      // This drops the target's own clip as well, which is why the cuts above already include it.
      target->ResetClip();
      target->AddClip(
          Rect(Clamp32(cutLeft), Clamp32(cutTop), Clamp32(cutRight), Clamp32(cutBottom)));
      DrawAt(*target, x, y, *surface, mask);
    }
    target->ResetClip();
    target->AddClip(remembered);
    return;
  }
  const TRect dest = GetScreenRect();
  if (mask != nullptr) {
    if (m_alpha > 255) {
      target->StretchDrawAddMasked(dest, *surface, src, m_mirrorH, m_flipV, *mask, m_alpha - 256);
    } else {
      target->StretchDrawAlphaMasked(dest, *surface, src, m_mirrorH, m_flipV, *mask, m_alpha);
    }
  } else if (m_alpha > 255) {
    target->StretchDrawAdd(dest, *surface, src, transparent, m_mirrorH, m_flipV, m_alpha - 256);
  } else {
    target->StretchDrawAlpha(dest, *surface, src, transparent, m_mirrorH, m_flipV, m_alpha);
  }
}

bool TOrviCustomImage::PassesMask(std::int32_t x, std::int32_t y) const {
  const TCustomDIBX* mask = GetMaskSurface();
  if (!m_captureMask || mask == nullptr) return true;
  const std::int32_t width = GetWidth();
  const std::int32_t height = GetHeight();
  // The point is mapped by the shown size rather than divided by the zoom, which an explicit
  // WIDTH or HEIGHT sets to 0; a picture without size has no point to hit.
  if (width <= 0 || height <= 0) return false;
  const TCustomDIBX* surface = GetSurface();
  const std::int32_t sw = surface != nullptr ? surface->GetWidth() : 0;
  const std::int32_t sh = surface != nullptr ? surface->GetHeight() : 0;
  // The distance from the left edge is scaled to picture pixels: 30 across a shown width of 200
  // and a surface of 100 gives 15, which mirrored in a mask 100 wide becomes 84.
  std::int64_t mx =
      RoundToInt32(static_cast<long double>(std::int64_t{x} - GetScreenLeft()) * sw / width);
  std::int64_t my =
      RoundToInt32(static_cast<long double>(std::int64_t{y} - GetScreenTop()) * sh / height);
  if (m_mirrorH) mx = std::int64_t{mask->GetWidth()} - 1 - mx;
  if (m_flipV) my = std::int64_t{mask->GetHeight()} - 1 - my;
  // A point outside the mask keeps the value 0 and so passes only when the level is 0.
  std::uint32_t value = 0;
  if (mx >= 0 && my >= 0 && mx < mask->GetWidth() && my < mask->GetHeight()) {
    value = mask->GetPixel(static_cast<std::int32_t>(mx), static_cast<std::int32_t>(my));
  }
  return value >= static_cast<std::uint32_t>(m_captureLevel);
}

TOrviObject* TOrviCustomImage::HitTest(TPoint point, std::uint32_t mask) {
  if (!GetVisible() || !PointInRect(point, GetBoundsRect())) return nullptr;
  // Children are asked before the object itself, the last one first. They are reached only where
  // the point lies inside this object's bounds.
  for (std::int32_t i = GetChildCount(); i > 0; --i) {
    TOrviObject* hit = GetChild(i - 1)->HitTest(point, mask);
    if (hit != nullptr) return hit;
  }
  // The value is a bit number: 2 needs the bit worth 4 in the mask. Outside 0 to 7 the object
  // itself is never hit, though its children were still asked.
  const std::int32_t ignore = GetIgnoreMouse();
  if (ignore < 0 || ignore > 7 || ((mask >> ignore) & 1U) == 0) return nullptr;
  TPoint p = point;
  // The bounding rectangle of a turned picture also covers corners where nothing is drawn, so the
  // point is turned back and tested again in the unturned rectangle.
  if (IsRotated()) p = TurnBack(point, GetPosition(), m_angle);
  if (!PointInRect(p, GetScreenRect())) return nullptr;
  return PassesMask(p.X, p.Y) ? this : nullptr;
}

}  // namespace orvi
