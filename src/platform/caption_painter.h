#pragma once

// Short captions drawn into a 32-bit picture (toolbar buttons, labels of the host's own
// controls) in the desktop's sans-serif face, outside the game's own text rendering.

#include <cstdint>
#include <string_view>

namespace orvi::platform {

enum class TCaptionText {
  Cp932,  // the system's text
  Utf8,
};

struct TCaptionExtent {
  std::int32_t Width = 0;   // the sum of the advances
  std::int32_t Height = 0;  // the line height: ascent plus descent
  std::int32_t Ascent = 0;

  bool operator==(const TCaptionExtent&) const = default;
};

class TCaptionPainter {
 public:
  virtual ~TCaptionPainter() = default;

  // The extent of `text` at `pixelSize` (1..1024; other sizes measure nothing).
  virtual TCaptionExtent MeasureCaption(std::string_view text, TCaptionText coding,
                                        std::int32_t pixelSize) = 0;

  // Draws `text` with its line's top-left corner at (x, y) of a picture of `width` x `height`
  // pixels of 32 bits (0x00RRGGBB in the low 24 bits), `stride` pixels from one row to the next:
  // each pixel blends towards `colour` by the coverage; the top byte is left as it was. Only
  // pixels inside the picture are touched.
  virtual void DrawCaption(std::uint32_t* pixels, std::int32_t width, std::int32_t height,
                           std::int32_t stride, std::int32_t x, std::int32_t y,
                           std::uint32_t colour, std::string_view text, TCaptionText coding,
                           std::int32_t pixelSize) = 0;
};

// Draws nothing and measures every caption as empty.
class TNullCaptionPainter : public TCaptionPainter {
 public:
  TCaptionExtent MeasureCaption(std::string_view, TCaptionText, std::int32_t) override {
    return {};
  }
  void DrawCaption(std::uint32_t*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, std::uint32_t, std::string_view, TCaptionText,
                   std::int32_t) override {}
};

}  // namespace orvi::platform
