#pragma once

// The canvas and the device context of a drawing surface, over memory. A surface hands out a
// canvas (GetCanvas) for the few shape operations that the scene draws with the system's own
// rasteriser, and a present target (GetDC, graphics/present.h) through which another picture can
// be stretched onto its pixels.
//
// Colours of the canvas are Windows colour values: red in bits 0-7, green in 8-15, blue in 16-23;
// the bits above are ignored.

#include <cstdint>

#include "core/rects.h"
#include "graphics/present.h"

namespace orvi {

class TDIB;

class TCanvas {
 public:
  virtual ~TCanvas() = default;

  // Fills the rectangle (right and bottom exclusive) with the colour.
  virtual void FillRect(const TRect& rect, std::int32_t color) = 0;
  // Fills the ellipse inscribed in the rectangle: every pixel whose centre lies inside it.
  // Ellipse and Pie fill row spans, so that their cost grows with the rows, not the pixels.
  virtual void Ellipse(const TRect& rect, std::int32_t color) = 0;
  // Fills the sector of the ellipse inscribed in the rectangle that runs counter-clockwise (as
  // seen on the screen) from the ray through `start` to the ray through `end`, both rays leaving
  // the ellipse's centre. Equal rays give the whole ellipse.
  virtual void Pie(const TRect& rect, TPoint start, TPoint end, std::int32_t color) = 0;
  // The colour of the pixel, or -1 outside the pixels.
  virtual std::int32_t GetPixel(std::int32_t x, std::int32_t y) const = 0;
};

// A canvas over a picture, borrowed for the canvas's lifetime. Colours become pixel values by the
// picture's RGB8ToPixel (the nearest colour-table entry up to 8 bits); reads give PixelToRGB8
// with the low bits filled.
class TDIBCanvas : public TCanvas {
 public:
  explicit TDIBCanvas(TDIB& picture) : m_picture(picture) {}

  void FillRect(const TRect& rect, std::int32_t color) override;
  void Ellipse(const TRect& rect, std::int32_t color) override;
  void Pie(const TRect& rect, TPoint start, TPoint end, std::int32_t color) override;
  std::int32_t GetPixel(std::int32_t x, std::int32_t y) const override;

 private:
  std::uint32_t PixelOf(std::int32_t color) const;
  // Sets pixels [left, right) of row y (inside the picture) to the value.
  void FillRow(std::int64_t y, std::int64_t left, std::int64_t right, std::uint32_t value);

  TDIB& m_picture;
};

// A present target that draws into a picture, borrowed for the target's lifetime: nearest-pixel
// stretching of the clipped source rectangle. A source of the picture's own stored bit count and
// masks is copied as raw values; any other is converted through its 8-bit colours. Sizes of 0 or
// less (the mirrored forms of the system's stretch call) draw nothing.
class TDIBPresentTarget : public TPresentTarget {
 public:
  explicit TDIBPresentTarget(TDIB& picture) : m_picture(picture) {}

  void StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                     std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                     std::int32_t srcWidth, std::int32_t srcHeight, const std::uint8_t* bits,
                     const TDIBInfo& info) override;

 private:
  TDIB& m_picture;
};

}  // namespace orvi
