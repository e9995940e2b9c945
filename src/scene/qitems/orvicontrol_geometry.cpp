#include <algorithm>
#include <cstdint>

#include "graphics/dibx.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The drawn position of a control and the conversions between layer and client points.
//
// Script values reach the whole 32-bit range, so every product is taken in 64 bits and every sum
// of positions wraps in 32 bits (as the engine's integers do) instead of overflowing.
// A motion drives the control while GetMotion answers one (kinds may stand in their own).

namespace {

std::int32_t Wrap(std::int64_t value) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

// zoom x value div 256, truncated toward zero, of the full 64-bit product.
std::int32_t Zoomed(std::int32_t zoom, std::int32_t value) {
  return Wrap(static_cast<std::int64_t>(zoom) * value / 256);
}

// One axis of a control, so that the left and the top share one algorithm.
struct TAxis {
  std::int32_t position, offset, size, motion, plus, zoom;
  bool flip;
  // The parent's terms; unused without a parent.
  std::int32_t parentScreen, parentScroll;
};

// The offset term: the point of the control that sits at its position, zoomed, counted from the
// far edge when mirrored. `edgeOne` is 1 for the drawn position (the mirrored far edge is the last
// pixel) and 0 for the local one.
std::int32_t OffsetTerm(const TAxis& a, std::int32_t edgeOne) {
  const std::int32_t scaled = a.zoom == 256 ? a.offset : Zoomed(a.zoom, a.offset);
  if (!a.flip) return scaled;
  return SubWrap(SubWrap(a.size, scaled), edgeOne);
}

// The position term: the motion's position while one drives the control, else the position,
// zoomed when position zoomed is set.
std::int32_t PositionTerm(const TAxis& a, bool posZoomed, bool driven) {
  if (driven) return a.motion;
  return posZoomed ? Zoomed(a.zoom, a.position) : a.position;
}

// The fitted case: a picture placed on a parent picture whose surface is fitted to the parent's
// size keeps its place in the parent's surface coordinates. `surface` is the parent surface's
// extent, `parentSize` the parent's size on this axis (not 0), `ownSurface` this control's.
std::int32_t FittedPosition(const TAxis& a, std::int32_t surface, std::int32_t parentSize,
                            std::int32_t ownSurface) {
  // The scale in 16.16: the exact quotient truncated toward zero (a negative parent size gives a
  // negative quotient, so the scale is 1).
  const std::int64_t scale =
      std::max<std::int64_t>(1, static_cast<std::int64_t>(surface) * 65536 / parentSize);
  const std::int64_t distance =
      a.flip ? static_cast<std::int64_t>(surface) + a.offset - a.position - ownSurface
             : static_cast<std::int64_t>(a.position) - a.offset;
  const std::int64_t n = distance * 65536;
  std::int64_t e = n / scale;
  // The remainder has the sign of n: only a positive one above half a unit rounds up.
  if (n % scale > 32767) ++e;
  return Wrap(e + a.parentScreen + a.plus - static_cast<std::int64_t>(a.parentScroll));
}

}  // namespace

std::int32_t TOrviControl::GetScreenLeft() const {
  const TOrviControl* parent = m_parent;
  const TAxis axis{m_left,
                   m_offsetX,
                   m_width,
                   m_motionX,
                   m_plusX,
                   GetZoomX(),
                   GetFlipH(),
                   parent != nullptr ? parent->GetScreenLeft() : 0,
                   parent != nullptr ? parent->GetScrollX() : 0};
  if (m_posZoomed && parent != nullptr && GetMotion() == nullptr && !IsLayer(*parent)) {
    const TCustomDIBX* parentSurface = parent->GetSurface();
    const TCustomDIBX* ownSurface = GetSurface();
    // A parent of width 0 has no scale to fit to: the unfitted rule places the control.
    if (parentSurface != nullptr && ownSurface != nullptr && axis.zoom == parent->GetZoomX() &&
        parent->GetWidth() != 0) {
      return FittedPosition(axis, parentSurface->GetWidth(), parent->GetWidth(),
                            ownSurface->GetWidth());
    }
  }
  const std::int32_t o = OffsetTerm(axis, 1);
  std::int32_t p = PositionTerm(axis, m_posZoomed, GetMotion() != nullptr);
  if (parent != nullptr) p = SubWrap(AddWrap(p, axis.parentScreen), axis.parentScroll);
  return AddWrap(SubWrap(p, o), m_plusX);
}

std::int32_t TOrviControl::GetScreenTop() const {
  const TOrviControl* parent = m_parent;
  const TAxis axis{m_top,
                   m_offsetY,
                   m_height,
                   m_motionY,
                   m_plusY,
                   GetZoomY(),
                   GetFlipV(),
                   parent != nullptr ? parent->GetScreenTop() : 0,
                   parent != nullptr ? parent->GetScrollY() : 0};
  if (m_posZoomed && parent != nullptr && GetMotion() == nullptr && !IsLayer(*parent)) {
    const TCustomDIBX* parentSurface = parent->GetSurface();
    const TCustomDIBX* ownSurface = GetSurface();
    if (parentSurface != nullptr && ownSurface != nullptr && axis.zoom == parent->GetZoomY() &&
        parent->GetHeight() != 0) {
      return FittedPosition(axis, parentSurface->GetHeight(), parent->GetHeight(),
                            ownSurface->GetHeight());
    }
  }
  const std::int32_t o = OffsetTerm(axis, 1);
  std::int32_t p = PositionTerm(axis, m_posZoomed, GetMotion() != nullptr);
  if (parent != nullptr) p = SubWrap(AddWrap(p, axis.parentScreen), axis.parentScroll);
  return AddWrap(SubWrap(p, o), m_plusY);
}

std::int32_t TOrviControl::GetLocalLeft() const {
  const TAxis axis{m_left, m_offsetX, m_width, m_motionX, m_plusX, GetZoomX(), GetFlipH(), 0, 0};
  return AddWrap(m_plusX, SubWrap(PositionTerm(axis, m_posZoomed, GetMotion() != nullptr),
                                  OffsetTerm(axis, 0)));
}

std::int32_t TOrviControl::GetLocalTop() const {
  const TAxis axis{m_top, m_offsetY, m_height, m_motionY, m_plusY, GetZoomY(), GetFlipV(), 0, 0};
  return AddWrap(m_plusY, SubWrap(PositionTerm(axis, m_posZoomed, GetMotion() != nullptr),
                                  OffsetTerm(axis, 0)));
}

TPoint TOrviControl::GetPosition() const {
  TPoint p{m_left, m_top};
  if (GetMotion() != nullptr) {
    p = TPoint{m_motionX, m_motionY};
  } else if (m_posZoomed) {
    p = TPoint{Zoomed(GetZoomX(), m_left), Zoomed(GetZoomY(), m_top)};
  }
  p.X = AddWrap(p.X, m_plusX);
  p.Y = AddWrap(p.Y, m_plusY);
  if (m_parent != nullptr) {
    p.X = SubWrap(AddWrap(p.X, m_parent->GetScreenLeft()), m_parent->GetScrollX());
    p.Y = SubWrap(AddWrap(p.Y, m_parent->GetScreenTop()), m_parent->GetScrollY());
  }
  return p;
}

TPoint TOrviControl::ClientToScreen(TPoint point) const {
  return TPoint{AddWrap(point.X, GetScreenLeft()), AddWrap(point.Y, GetScreenTop())};
}

TPoint TOrviControl::ScreenToClient(TPoint point) const {
  return TPoint{SubWrap(point.X, GetScreenLeft()), SubWrap(point.Y, GetScreenTop())};
}

}  // namespace orvi
