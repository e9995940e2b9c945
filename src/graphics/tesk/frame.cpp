/*
 * Composes layers one after another into a frame's picture, then can turn its transparent colour
 * into an alpha plane or cut it down to its opaque area. Compose remembers whether a visible layer
 * has been drawn, so the layers have to arrive in order. Trim prefers a plane to the colour key,
 * so calling TransColorToAlpha first makes it cut by TransColor even while TransRGB is negative.
 */
#include "graphics/tesk/frame.h"

#include <algorithm>

#include "core/errors.h"
#include "graphics/tesk/frame_list.h"

namespace orvi {

TTeskFrame::TTeskFrame(TTeskFrameList* owner) : Owner(owner) {}

TTeskFrame::~TTeskFrame() = default;

TTeskLayer& TTeskFrame::GetLayer(std::int32_t index) const {
  if (index < 0 || index >= Count()) RaiseListIndexError(index);
  return *m_layers[static_cast<std::size_t>(index)];
}

TTeskLayer& TTeskFrame::AddLayer() {
  m_layers.push_back(std::make_unique<TTeskLayer>(this));
  return *m_layers.back();
}

void TTeskFrame::Clear() {
  // The composed flag is not reset, so a layer composed later does not count as the first visible
  // one.
  m_layers.clear();
}

std::int32_t TTeskFrame::Width() const {
  // While layers exist, a trimmed composite does not show here: with a first layer 100 wide and a
  // composite cut to 40, the result is 100.
  return m_layers.empty() ? Composite.GetWidth() : m_layers.front()->Surface.GetWidth();
}

std::int32_t TTeskFrame::Height() const {
  return m_layers.empty() ? Composite.GetHeight() : m_layers.front()->Surface.GetHeight();
}

std::int32_t TTeskFrame::BitCount() const {
  return m_layers.empty() ? Composite.GetBitCount() : m_layers.front()->Surface.GetBitCount();
}

void TTeskFrame::Compose(std::int32_t index, const TTeskLayer& layer) {
  if (!layer.Visible) return;
  const bool first = !m_composedVisible;
  const TDIBSurface& s = layer.Surface;
  const bool planed = s.AlphaPlane() != nullptr && layer.AlphaOn;
  // Comes before the draw. If layer 0 is invisible and layer 1 has a plane, layer 1 both gives its
  // plane here and is drawn through it below.
  if (planed && first) Composite.LoadAlpha(*s.AlphaPlane());
  const bool notFillBG = Owner != nullptr && Owner->NotFillBG;
  if (planed && index > 0) {
    Composite.DrawAlphaPlane(0, 0, s, s.GetBounds(), 255);
  } else if ((layer.TransColor < 0 || (first && notFillBG)) && layer.Alpha >= 255) {
    Composite.CopyFrom(0, 0, s);
  } else {
    Composite.DrawTranslucent(0, 0, s, s.GetBounds(), layer.TransColor, layer.Alpha);
  }
  m_composedVisible = true;
}

void TTeskFrame::TransColorToAlpha(TLayers keepLayers) {
  if (Composite.AlphaPlane() == nullptr) {
    // A negative key matches no pixel, which leaves the new plane opaque.
    Composite.AlphaFromKey(TransColor);
  }
  if (keepLayers == lyKeep) {
    // Layers get the frame's key even when the composite already had a plane.
    for (const auto& layer : m_layers) layer->TransColorToAlpha(TransColor);
  }
}

namespace {

// Clips every rectangle to the bounds, moved to the bounds' origin; those left empty go.
void ClipFrameRects(std::vector<TRect>& rects, const TRect& bounds) {
  std::vector<TRect> kept;
  kept.reserve(rects.size());
  for (const TRect& r : rects) {
    const TRect c = IntersectRects(r, bounds);
    if (RectIsEmpty(c)) continue;
    // Bounds (10, 20, 50, 60) cut (5, 25, 30, 70) to (10, 25, 30, 60), which is stored as (0, 5,
    // 20, 40).
    kept.push_back(TRect{c.Left - bounds.Left, c.Top - bounds.Top, c.Right - bounds.Left,
                         c.Bottom - bounds.Top});
  }
  rects.swap(kept);
}

}  // namespace

TRect TTeskFrame::Trim() {
  const TRect whole = Composite.GetBounds();
  TRect bounds;
  if (const TDIBSurface* plane = Composite.AlphaPlane()) {
    bounds = plane->GetOpaqueBounds(0);
  } else if (TransRGB < 0) {
    return whole;
  } else {
    bounds = Composite.GetOpaqueBounds(TransColor);
  }
  if (RectIsEmpty(bounds) && !Composite.IsEmpty()) bounds = TRect{0, 0, 1, 1};
  // An empty composite also ends here, and the frame rectangles then stay unclipped.
  if (RectIsEmpty(bounds) || bounds == whole) return whole;
  Composite.Crop(bounds);
  ClipFrameRects(FrameRectsA, bounds);
  ClipFrameRects(FrameRectsB, bounds);
  return bounds;
}

}  // namespace orvi
