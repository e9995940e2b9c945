#pragma once

// One layer of a layered image's frame: its pixels with an optional alpha plane, and how the
// frame's composition uses them (graphics/tesk/frame.h, TTeskFrame::Compose).

#include <cstdint>
#include <string>

#include "graphics/dibsfc.h"

namespace orvi {

class TTeskFrame;

class TTeskLayer {
 public:
  // A layer of `frame`, which may be null (a writer's temporary layer); the frame does not take
  // it: TTeskFrame::AddLayer does.
  explicit TTeskLayer(TTeskFrame* frame);
  TTeskLayer(const TTeskLayer&) = delete;
  TTeskLayer& operator=(const TTeskLayer&) = delete;

  // Borrowed: the frame that owns this layer, or null.
  TTeskFrame* Frame = nullptr;
  std::string Name;
  // The layer's pixels; after a load of the same size and depth as the frame's composite (a
  // JPEG-coded layer has 24 bits), its alpha plane, when present, of the same size.
  TDIBSurface Surface;
  bool Visible = true;
  // The raw pixel value of Surface that is transparent, -1 for none.
  std::int32_t TransColor = -1;
  // Opacity 0..255.
  std::int32_t Alpha = 255;
  // Whether the alpha plane takes part in composition.
  bool AlphaOn = false;

  // Gives the surface an alpha plane when it has none, every value 255, then alpha 0 wherever the
  // pixel equals the key: TransColor when it is 0 or more, else frameTransColor (none when that
  // is negative too). An existing plane gets the key's zeros over its values.
  void TransColorToAlpha(std::int32_t frameTransColor);
};

}  // namespace orvi
