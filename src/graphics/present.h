#pragma once

// Where a picture is shown: the host implements this over its window's back buffer, tests over
// memory. Pictures hand over their pixel buffer as it is, bottom row first, with what it takes to
// read it (graphics/dib.h, TDIBInfo).

#include <cstdint>

#include "graphics/dib.h"

namespace orvi {

class TPresentTarget {
 public:
  virtual ~TPresentTarget() = default;

  // Draws the source rectangle of the picture (xSrc, ySrc, srcWidth, srcHeight) stretched onto
  // the destination rectangle (xDest, yDest, destWidth, destHeight) of the target, copying the
  // colours. ySrc counts rows from the bottom of the picture: source row 0 is the first row in
  // `bits`, the picture's bottom row. `bits` and `info` stay valid only during the call. The
  // target clips both rectangles to what it has and draws nothing for empty ones; it never reads
  // outside info.WidthBytes x info.Height bytes of `bits`.
  virtual void StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                             std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                             std::int32_t srcWidth, std::int32_t srcHeight,
                             const std::uint8_t* bits, const TDIBInfo& info) = 0;
};

}  // namespace orvi
