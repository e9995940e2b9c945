/*
 * Holds a picture object's zoom, angle, mirroring, alpha and blur settings and derives WIDTH and
 * HEIGHT from the surface it shows. Zoom setters only mark a relayout, which the next Tick carries
 * out; angle, mirror and alpha setters act at once. Where the drawn area changes, Invalidate runs
 * before and after, so that the old and the new place are both repainted. Tick ends with the blur
 * step, which compares the object with its last snapshot and asks the installed maker for a ghost
 * when something has changed.
 */
#include "scene/qitemex/customimage.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <utility>

#include "core/records.h"
#include "graphics/dibx.h"
#include "host/hostglobals.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/property_catalogue.h"

namespace orvi {

// The picture object's state, accessors, size from the picture, tick, motion-blur trail and save
// record. Drawing, hit test and repaint are in customimage_paint.cpp.

namespace {

constexpr long double kTurn = 2 * std::numbers::pi_v<long double>;
constexpr long double kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr long double kInt32Min = std::numeric_limits<std::int32_t>::min();

TBlurGhostMaker& GhostMaker() {
  static TBlurGhostMaker maker;
  return maker;
}

std::int32_t ClampToInt32(std::int64_t value) {
  if (value > std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  if (value < std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

void WriteExtended(TStream& stream, long double value) {
  std::uint8_t bytes[10];
  ExtendedToBytes(value, bytes);
  stream.WriteBuffer(bytes, sizeof bytes);
}

// The size of one axis from the picture: the fitted rule on a parent picture of the same zoom,
// else the picture's size times the zoom. `parentSize` is the parent's WIDTH or HEIGHT.
struct TSizeAxis {
  std::int32_t position, offset, surface, parentSurface, parentSize;
  long double zoom;
  bool mirror;
};

// A picture placed on a parent picture fitted to the parent's size covers the parent's pixels
// [a, b) of its own surface, scaled by the parent's inverse zoom in 16.16 fixed point. Every
// product is taken in 64 bits (positions reach the whole int32 range).
std::int32_t FittedSize(const TSizeAxis& a) {
  // Parent surface pixels per shown pixel in 16.16. The callers rule out a parentSize of 0; the
  // floor of 1 keeps f from being 0 as a divisor below.
  const std::int64_t f =
      std::max<std::int64_t>(std::int64_t{a.parentSurface} * 65536 / a.parentSize, 1);
  const std::int64_t p = std::int64_t{a.position} - a.offset;
  // Mirrored, the span is measured from the parent's opposite edge, so [a, b) becomes [size - b,
  // size - a).
  const std::int64_t lo = a.mirror ? (a.parentSurface - p - a.surface) * 65536 : p * 65536;
  const std::int64_t hi = a.mirror ? (a.parentSurface - p) * 65536 : (a.surface + p) * 65536;
  // A parent surface of 100 shown at 150 gives f 43690. A 50 pixel picture at 10 has lo 655360 and
  // hi 3932160, so q1 is 15 and q2 is 90, raised to 91 by its remainder of 60. The size is 76, not
  // 75: a partly covered last pixel counts.
  std::int64_t q1 = lo / f;
  if (lo % f > 32767) ++q1;
  std::int64_t q2 = hi / f;
  if (hi % f > 0) ++q2;
  return ClampToInt32(q2 - q1);
}

}  // namespace

TBlurGhostMaker SetBlurGhostMaker(TBlurGhostMaker maker) {
  return std::exchange(GhostMaker(), std::move(maker));
}

std::int32_t RoundToInt32(long double value) {
  const long double v = std::nearbyint(value);  // the default rounding: halves to even
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (std::isnan(v)) return 0;
  if (v >= kInt32Max) return std::numeric_limits<std::int32_t>::max();
  if (v <= kInt32Min) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::int32_t ZoomedSize(std::int64_t size, long double zoom) {
  const long double v = std::nearbyint(static_cast<long double>(size) * zoom);
  if (!(v >= 1)) return 1;  // NaN too
  if (v >= kInt32Max) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(v);
}

// Trunc cuts towards zero, so negative angles lose whole turns as well. SetAngle(255) gives
// exactly 2 pi, which leaves 0 here.
bool IsTurned(long double angle) {
  return angle - std::trunc(angle / kTurn) * kTurn != 0;
}

TOrviCustomImage::TOrviCustomImage() : m_surface(MakeLayerSurface()) {}

// Invalidate reads the surface in force, so a borrowed override must still exist at this point.
TOrviCustomImage::~TOrviCustomImage() {
  Invalidate();
}

bool TOrviCustomImage::SizeFollowsPicture() const {
  return GetMotion() == nullptr;
}

// StoreWidth changes the size silently, so the callers here invalidate around this call. Without
// source and override both axes go to 0, whichever of the two update methods runs.
void TOrviCustomImage::UpdateWidth() {
  if (!SizeFollowsPicture()) return;
  if (GetSource().empty() && m_surfaceOverride == nullptr) {
    StoreWidth(0);
    StoreHeight(0);
    return;
  }
  const TCustomDIBX* surface = GetSurface();
  const std::int32_t sw = surface != nullptr ? surface->GetWidth() : 0;
  const TOrviControl* parent = GetParent();
  // The integer zooms are compared, so float zooms that convert to the same integer count as
  // equal.
  if (GetPosZoomed() && parent != nullptr && !IsLayer(*parent) && parent->GetSurface() != nullptr &&
      GetZoomX() == parent->GetZoomX() && surface != nullptr && GetMotion() == nullptr &&
      parent->GetWidth() != 0) {
    // A parent of WIDTH 0 has no scale to fit to: the zoomed rule sizes the picture.
    StoreWidth(FittedSize({GetLeft(), GetOffsetX(), sw, parent->GetSurface()->GetWidth(),
                           parent->GetWidth(), m_zoomX, m_mirrorH}));
    return;
  }
  StoreWidth(ZoomedSize(sw, m_zoomX));
}

void TOrviCustomImage::UpdateHeight() {
  if (!SizeFollowsPicture()) return;
  if (GetSource().empty() && m_surfaceOverride == nullptr) {
    StoreWidth(0);
    StoreHeight(0);
    return;
  }
  const TCustomDIBX* surface = GetSurface();
  const std::int32_t sh = surface != nullptr ? surface->GetHeight() : 0;
  const TOrviControl* parent = GetParent();
  if (GetPosZoomed() && parent != nullptr && !IsLayer(*parent) && parent->GetSurface() != nullptr &&
      GetZoomY() == parent->GetZoomY() && surface != nullptr && GetMotion() == nullptr &&
      parent->GetHeight() != 0) {
    StoreHeight(FittedSize({GetTop(), GetOffsetY(), sh, parent->GetSurface()->GetHeight(),
                            parent->GetHeight(), m_zoomY, m_flipV}));
    return;
  }
  StoreHeight(ZoomedSize(sh, m_zoomY));
}

void TOrviCustomImage::SetWidth(std::int32_t value) {
  TOrviControl::SetWidth(value);
  // Written straight to the field: SetFloatZoomX would mark a relayout, and the next Tick would
  // replace the explicit WIDTH by one computed from the picture.
  if (SizeFollowsPicture()) m_zoomX = 0.0L;
}

void TOrviCustomImage::SetHeight(std::int32_t value) {
  TOrviControl::SetHeight(value);
  if (SizeFollowsPicture()) m_zoomY = 0.0L;
}

std::int32_t TOrviCustomImage::GetOrigWidth() const {
  const TCustomDIBX* surface = GetSurface();
  return surface != nullptr ? surface->GetWidth() : 0;
}

std::int32_t TOrviCustomImage::GetOrigHeight() const {
  const TCustomDIBX* surface = GetSurface();
  return surface != nullptr ? surface->GetHeight() : 0;
}

std::int32_t TOrviCustomImage::GetZoomX() const {
  return FloatToZoom(m_zoomX);
}
void TOrviCustomImage::SetZoomX(std::int32_t value) {
  SetFloatZoomX(ZoomToFloat(value));
}
std::int32_t TOrviCustomImage::GetZoomY() const {
  return FloatToZoom(m_zoomY);
}
void TOrviCustomImage::SetZoomY(std::int32_t value) {
  SetFloatZoomY(ZoomToFloat(value));
}

// Sizes stay as they are until Tick, so several zoom changes in a frame cost one recomputation.
// The loop reaches direct children only; their fitted size depends on this object's zoom and size.
void TOrviCustomImage::MarkRelayout() {
  m_relayoutPending = true;
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    TOrviControl* child = GetChild(i);
    if (child->GetPosZoomed()) child->SetRelayoutPending(true);
  }
}

void TOrviCustomImage::SetFloatZoomX(long double value) {
  if (value == m_zoomX) return;
  // Must come before the assignment, while the old zoom and size still describe the shown area.
  // Tick invalidates the new area once WIDTH is recomputed; until then WIDTH holds the old size.
  Invalidate();
  m_zoomX = value;
  MarkRelayout();
}

void TOrviCustomImage::SetFloatZoomY(long double value) {
  if (value == m_zoomY) return;
  Invalidate();
  m_zoomY = value;
  MarkRelayout();
}

void TOrviCustomImage::SetPosZoomed(bool value) {
  if (value == GetPosZoomed()) return;
  Invalidate();
  TOrviControl::SetPosZoomed(value);
  MarkRelayout();
}

void TOrviCustomImage::SetAntiAlias(bool value) {
  if (value == m_antialias) return;
  m_antialias = value;
  Invalidate();
}

TCustomDIBX* TOrviCustomImage::GetSurface() const {
  return m_surfaceOverride != nullptr ? m_surfaceOverride : m_surface.get();
}

// The first Invalidate covers the old picture, the second the new one. WIDTH and HEIGHT are not
// recomputed here.
void TOrviCustomImage::SetSurfaceOverride(TCustomDIBX* surface) {
  if (surface == m_surfaceOverride) return;
  Invalidate();
  m_surfaceOverride = surface;
  Invalidate();
}

TCustomDIBX* TOrviCustomImage::GetMaskSurface() const {
  return m_maskOverride != nullptr ? m_maskOverride : m_ownMask;
}

void TOrviCustomImage::SetFlipH(bool value) {
  if (value == m_mirrorH) return;
  Invalidate();
  m_mirrorH = value;
  // The fitted rule counts a mirrored picture from the parent's opposite edge, where rounding can
  // give another size, so the flag has to be set first.
  UpdateWidth();
  Invalidate();
}

void TOrviCustomImage::SetFlipV(bool value) {
  if (value == m_flipV) return;
  Invalidate();
  m_flipV = value;
  UpdateHeight();
  Invalidate();
}

void TOrviCustomImage::SetAlpha(std::int32_t value) {
  if (value == m_alpha) return;
  m_alpha = value;
  // Invalidate does not look at the alpha, so a picture faded to 0 still has its place repainted.
  Invalidate();
}

void TOrviCustomImage::SetBlurSpan(std::int32_t value) {
  if (value == m_blurSpan) return;
  m_blurSpan = value;
  // With count and snapshot restarted, the first ghost needs a full span and a change made after
  // this call.
  m_blurElapsed = 0;
  TakeTrailSnapshot();
}

std::int32_t TOrviCustomImage::GetAngle() const {
  return FloatToAngle(m_angle);
}

// A turn has 255 steps, not 256: 51 gives 51 / 255 = 0.2 turns, or 72 degrees.
void TOrviCustomImage::SetAngle(std::int32_t value) {
  SetFloatAngle(value / 255.0L * kTurn);
}

void TOrviCustomImage::SetFloatAngle(long double value) {
  if (value == m_angle) return;
  Invalidate();
  m_angle = value;
  Invalidate();
}

bool TOrviCustomImage::Tick() {
  const bool finished = TOrviControl::Tick();
  if (m_relayoutPending) {
    m_relayoutPending = false;
    // Covers the old extent while WIDTH and HEIGHT still hold it; the second call covers the new
    // one.
    Invalidate();
    UpdateWidth();
    UpdateHeight();
    Invalidate();
  }
  BlurStep();
  return finished;
}

// Holds the values that BlurStep compares. A field added to one must be added to the other, or its
// change leaves no ghost.
void TOrviCustomImage::TakeTrailSnapshot() {
  m_trail.Index = GetIndex();
  m_trail.Left = GetLeft();
  m_trail.ScrollX = GetScrollX();
  m_trail.ScrollY = GetScrollY();
  m_trail.Angle = GetFloatAngle();
  m_trail.Top = GetTop();
  m_trail.ZoomX = m_zoomX;
  m_trail.ZoomY = m_zoomY;
}

void TOrviCustomImage::BlurStep() {
  if (m_blurSpan <= 0 || m_blurDelay <= 0) return;
  // FrameElapsed is at most a few hundred and the sum is cleared once it reaches the span.
  m_blurElapsed = AddWrap(m_blurElapsed, FrameElapsed);
  // With a span of 100 and frames of 40 the sum goes 40, 80, 120, so the third tick passes; the
  // extra 20 is dropped.
  if (m_blurElapsed < m_blurSpan) return;
  m_blurElapsed = 0;
  // An unchanged picture leaves no ghost. The snapshot is renewed only after a ghost was made, so
  // if one of the returns below is taken, the change still counts at the next span.
  if (GetIndex() == m_trail.Index && GetLeft() == m_trail.Left && GetTop() == m_trail.Top &&
      GetFloatAngle() == m_trail.Angle && m_zoomX == m_trail.ZoomX && m_zoomY == m_trail.ZoomY &&
      GetScrollX() == m_trail.ScrollX && GetScrollY() == m_trail.ScrollY)
    return;
  const TCustomDIBX* surface = GetSurface();
  if (surface == nullptr || surface->IsEmpty()) return;
  TOrviBaseList* scene = GetScene();
  const TBlurGhostMaker& maker = GhostMaker();
  if (scene == nullptr || !maker) return;
  TOrviControl* ghost = maker(*this, GetCompoType() == QT_TILE);
  if (ghost == nullptr) return;
  ghost->SetName(scene->MakeUniqueName(GetName()));
  ghost->SetParent(GetParent());
  ghost->SetPriority(SubWrap(GetPriority(), 1));
  ghost->SetLeft(GetLeft());
  ghost->SetTop(GetTop());
  ghost->SetFloatAngle(GetFloatAngle());
  ghost->SetFloatZoomX(GetFloatZoomX());
  ghost->SetFloatZoomY(GetFloatZoomY());
  ghost->SetScrollX(GetScrollX());
  ghost->SetScrollY(GetScrollY());
  ghost->SetClipLeft(GetClipLeft());
  ghost->SetClipTop(GetClipTop());
  ghost->SetClipWidth(GetClipWidth());
  ghost->SetClipHeight(GetClipHeight());
  ghost->SetFlipH(GetFlipH());
  ghost->SetFlipV(GetFlipV());
  ghost->SetDistanceX(GetDistanceX());
  ghost->SetDistanceY(GetDistanceY());
  ghost->SetOffsetX(GetOffsetX());
  ghost->SetOffsetY(GetOffsetY());
  TakeTrailSnapshot();
}

void TOrviCustomImage::ReleaseSurfaces() {
  m_surface->FreeDeviceResources();
  // The override is borrowed, so only the pointer is dropped; RestoreSurfaces does not bring it
  // back.
  m_surfaceOverride = nullptr;
}

void TOrviCustomImage::RestoreSurfaces() {
  m_surface->SetSize(1, 1, DisplayDepth());
  for (std::int32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->RestoreSurfaces();
}

// The order is the format that LoadFromStream reads back. Zoom Y, the blur fields and the capture
// level stand last, where older records end early.
void TOrviCustomImage::SaveToStream(TStream& stream) const {
  TOrviControl::SaveToStream(stream);
  WriteStreamInt(stream, m_alpha);
  WriteExtended(stream, m_zoomX);
  WriteExtended(stream, m_angle);
  WriteStreamByte(stream, m_antialias ? 1 : 0);
  WriteStreamByte(stream, m_mirrorH ? 1 : 0);
  WriteStreamByte(stream, m_flipV ? 1 : 0);
  WriteStreamByte(stream, m_captureMask ? 1 : 0);
  WriteExtended(stream, m_zoomY);
  WriteStreamInt(stream, m_blurSpan);
  WriteStreamInt(stream, m_blurDelay);
  WriteStreamInt(stream, m_captureLevel);
}

// Fields are set directly, without Invalidate or relayout. A record of version 120, for example,
// has integer zooms and angle, no antialias byte and no blur fields, and takes the capture level
// 128.
void TOrviCustomImage::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviControl::LoadFromStream(stream, version);
  m_alpha = ReadStreamInt(stream);
  if (version >= kImageFloatVersion) {
    m_zoomX = StreamReadExtended(stream);
    m_angle = StreamReadExtended(stream);
    m_antialias = ReadStreamByte(stream) != 0;
  } else {
    // The integer form counts 256 to the whole: 384 gives 1.5.
    m_zoomX = ReadStreamInt(stream) / 256.0L;
    m_angle = ReadStreamInt(stream) / 255.0L * kTurn;
  }
  m_mirrorH = ReadStreamByte(stream) != 0;
  m_flipV = ReadStreamByte(stream) != 0;
  m_captureMask = ReadStreamByte(stream) != 0;
  if (version >= kImageFloatVersion) {
    m_zoomY = StreamReadExtended(stream);
  } else if (version >= kImageZoomYVersion) {
    m_zoomY = ReadStreamInt(stream) / 256.0L;
  }
  if (version >= kImageBlurVersion) {
    m_blurSpan = ReadStreamInt(stream);
    m_blurDelay = ReadStreamInt(stream);
  }
  m_captureLevel =
      version >= kImageCaptureLevelVersion ? ReadStreamInt(stream) : kDefaultCaptureLevel;
}

}  // namespace orvi
