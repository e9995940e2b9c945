#pragma once

// Small conversions of texts, font styles and colours shared by the script and the scene.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/rects.h"

namespace orvi {

// Backslash escapes of script texts: \" gives ", \\ gives \, \n gives CR LF; any other backslash
// stays. Double-byte characters pass whole, so a trail byte 0x5C is never an escape.
std::string UnescapeText(std::string_view text);

inline TPoint MakePoint(std::int32_t x, std::int32_t y) {
  return {x, y};
}

// Font styles as bits 0..3 of an int32.
enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = std::uint8_t;
std::int32_t FontStylesToInt(TFontStyles styles);
// Bits above the four styles are ignored.
TFontStyles IntToFontStyles(std::int32_t value);

// Each of the three low bytes of a colour multiplied by factor / 256 (256 keeps the colour),
// held to 0..255; the top byte of the result is 0.
std::uint32_t ScaleColor(std::uint32_t color, std::int32_t factor);

}  // namespace orvi
