/*
 * Rebuilds an object's own pixels from the first frame of a cached picture and then darkens them
 * in place. Both setters store their value and hand over to LoadPicture, as do stream loading and
 * the restoring of surfaces. Since each rebuild starts from the cached pixels when there are any,
 * successive brightness changes do not darken on top of each other.
 */
#include <algorithm>
#include <cstdint>
#include <string>

#include "core/records.h"
#include "graphics/dibx.h"
#include "scene/picturecache_link.h"
#include "scene/qitemex/images.h"
#include "scene/qitemex/teskman.h"

namespace orvi {

// The still picture of film tracks.

void TOrviImage::SetSource(const std::string& value) {
  if (value == m_source) return;
  m_source = value;
  LoadPicture();
}

void TOrviImage::SetBrightness(std::int32_t value) {
  value = std::clamp(value, 0, 255);
  if (value == m_brightness) return;
  m_brightness = value;
  LoadPicture();
}

void TOrviImage::LoadPicture() {
  // Called here with the old size and again at the end with the new one, so that both areas are
  // repainted when the size changes.
  Invalidate();
  if (TeskMan != nullptr) {
    TTeskItem& item = TeskMan->Acquire(this, m_source, false, false);
    StoreWidth(RoundToInt32(GetFloatZoomX() * item.Width));
    StoreHeight(RoundToInt32(GetFloatZoomY() * item.Height));
    TCustomDIBX& own = OwnSurface();
    if (item.FrameCount() > 0) {
      TCustomDIBX& frame = *item.Frame(0).Surface;
      own.SetSize(frame.GetWidth(), frame.GetHeight(), frame.GetBitCount());
      own.DrawAll(frame);
    }
    // The object keeps a copy, not the picture: the item may go with this release.
    item.Release(this);
  }
  TCustomDIBX& own = OwnSurface();
  if (!own.IsEmpty() && m_brightness < 255) {
    // Brightness 200 gives grey 55, so 55 is taken from every channel; at 255 nothing would be
    // taken and the step is skipped.
    const std::int32_t grey = 255 - m_brightness;
    own.FillRectSub(own.GetBoundsRect(), own.ColorToPixel(grey | grey << 8 | grey << 16));
  }
  Invalidate();
}

void TOrviImage::SaveToStream(TStream& stream) const {
  TOrviCustomImage::SaveToStream(stream);
  WriteStreamString(stream, m_source);
  WriteStreamInt(stream, m_brightness);
}

void TOrviImage::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviCustomImage::LoadFromStream(stream, version);
  SetSource(ReadStreamString(stream));
  SetBrightness(ReadStreamInt(stream));
}

void TOrviImage::RestoreSurfaces() {
  TOrviCustomImage::RestoreSurfaces();
  // A film that lends its own surface redraws it itself.
  if (GetSurface() == &OwnSurface()) LoadPicture();
}

}  // namespace orvi
