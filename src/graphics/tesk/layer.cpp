/*
 * Turns a layer's colour key into zeros in its alpha plane, by comparing raw pixel values one at a
 * time.
 */
#include "graphics/tesk/layer.h"

namespace orvi {

TTeskLayer::TTeskLayer(TTeskFrame* frame) : Frame(frame) {}

void TTeskLayer::TransColorToAlpha(std::int32_t frameTransColor) {
  if (Surface.AlphaPlane() == nullptr) {
    Surface.CreateAlpha();
    Surface.FillAlphaOpaque();
  }
  const std::int32_t key = TransColor >= 0 ? TransColor : frameTransColor;
  // Without a key the method ends here, but a plane created above stays, fully opaque.
  if (key < 0) return;
  TDIBSurface& plane = *Surface.AlphaPlane();
  for (std::int32_t y = 0; y < Surface.GetHeight(); ++y) {
    std::uint8_t* alpha = plane.GetScanLine(y);
    for (std::int32_t x = 0; x < Surface.GetWidth(); ++x) {
      if (Surface.GetPixel(x, y) == static_cast<std::uint32_t>(key)) alpha[x] = 0;
    }
  }
}

}  // namespace orvi
