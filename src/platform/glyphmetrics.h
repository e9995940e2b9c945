#pragma once

// The measures of one rendered glyph, in the form every glyph source gives them: the pixel-font
// files of a game and the installed outline fonts alike.

#include <cstdint>

namespace orvi::platform {

struct TGlyphMetrics {
  std::uint32_t BlackBoxX = 0;  // width of the glyph's coverage bitmap, in pixels
  std::uint32_t BlackBoxY = 0;  // its height
  // The bitmap's top-left corner relative to the pen on the baseline; y counts upward.
  std::int32_t GlyphOriginX = 0;
  std::int32_t GlyphOriginY = 0;
  // How far the pen moves after the glyph.
  std::int16_t CellIncX = 0;
  std::int16_t CellIncY = 0;

  bool operator==(const TGlyphMetrics&) const = default;
};

}  // namespace orvi::platform
