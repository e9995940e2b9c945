#pragma once

// What a layered image's frame is copied into when the screen is drawn on the GPU: a texture that
// loads a picture, with an optional alpha plane, from memory. The GPU surface implements it;
// nothing copies a frame into one while GraphicsSettings.UseD3D is false.

#include <cstdint>

#include "graphics/dib.h"

namespace orvi {

class TTeskTextureSink {
 public:
  virtual ~TTeskTextureSink() = default;

  // Loads the texture from the picture (its layout and bottom-up pixel buffer) and, when
  // alphaInfo is not null, from the 8-bit alpha plane of the same size (0 transparent). colorKey
  // is the colour made transparent, -1 for none. The buffers are valid during the call only.
  virtual void TexLoadFromMemory(const TDIBInfo& info, const std::uint8_t* bits,
                                 const TDIBInfo* alphaInfo, const std::uint8_t* alphaBits,
                                 std::int32_t colorKey) = 0;
  // The texture's pixel (x, y) for reading, or null; every non-null Lock is paired with Unlock.
  virtual std::uint8_t* Lock(std::int32_t x, std::int32_t y) = 0;
  virtual void Unlock() = 0;
};

}  // namespace orvi
