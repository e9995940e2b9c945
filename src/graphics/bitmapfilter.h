#pragma once

// The neighbourhood filter that the colour quantisers diffuse their errors through, and the fixed
// 210-colour palette.
//
// Pictures here are TDIBs: the input must have 24 bits (rows of blue, green, red bytes); every
// result is a new picture of the same width and height that the caller owns. A colour value is
// R x 65536 + G x 256 + B. An empty input (width or height 0) gives an empty result.

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/dib.h"

namespace orvi {

// The message of FilterBitmap for an input that is not 24-bit.
inline constexpr const char* kFilterBitCountError = "BitmapFiletr accepts only 24Bit DIB";
// The messages of the quantisers' own checks of their arguments.
inline constexpr const char* kQuantizeBitCountError =
    "Colour quantiser: the picture must be 24-bit";
inline constexpr const char* kQuantizeColorsError = "Colour quantiser: Colors must be 2 to 256";
inline constexpr const char* kQuantizeBitsError = "Colour quantiser: Bits must not be negative";

// The rows of the window: Rows[k] is row Y - 5 + k, pointing 15 bytes (5 pixels) before pixel X,
// so pixel X of that row is at Rows[k] + 15 and the callback may read and write 5 pixels either
// side of it (bytes Rows[k][0] to Rows[k][32]). Rows above the top or below the bottom of the
// picture, and the 15 bytes beyond either end of a row, start as zeros.
inline constexpr int kFilterRows = 11;
inline constexpr int kFilterPad = 15;

// Called once for every pixel, row by row and left to right. It writes the result pixel (blue,
// green, red) to `pixel`. It may write into the window: later calls see those bytes (this is how
// diffused errors travel), the source picture never does. An exception it raises passes out of
// FilterBitmap, which then frees everything it made.
using TFilterCallback = void (*)(std::int32_t x, std::int32_t y, std::uint8_t* const* rows,
                                 std::uint8_t* pixel, void* data);

// A new 24-bit picture of the callback's pixels. Raises kFilterBitCountError when the bitmap is
// not 24-bit.
std::unique_ptr<TDIB> FilterBitmap(const TDIB& bitmap, TFilterCallback callback, void* data);

// Maps a colour to the colour of a palette.
class TQuantizeColor {
 public:
  virtual ~TQuantizeColor() = default;
  // Writes the palette colour of `color` (R x 65536 + G x 256 + B) as blue, green, red.
  virtual void MapColor(std::uint8_t* pixel, std::uint32_t color) = 0;
};

// Floyd-Steinberg error diffusion through FilterBitmap: each pixel, carrying the errors given to
// it, becomes the quantizer's colour q of it, and its error e = q - p (per channel) leaves each
// neighbour v as v - e x w div 16 (truncating toward zero) clamped to 0..255, with w = 7 for the
// right neighbour and 3, 5, 1 for the pixels below-left, below and below-right. A new 24-bit
// picture whose pixels are all colours the quantizer gives. Raises kFilterBitCountError.
std::unique_ptr<TDIB> DiffuseErrors(const TDIB& bitmap, TQuantizeColor& quantizer);

// The fixed palette: 6 levels of red, 7 of green and 5 of blue; entry r x 35 + g x 5 + b is (red
// level r, green level g, blue level b), 210 entries, the rest black.
inline constexpr int kStaticPaletteCount = 210;
const TColorTable& StaticPalette();
// The level of an 8-bit channel value in each channel (red 0..5, green 0..6, blue 0..4).
std::uint8_t StaticRedLevel(std::uint8_t value);
std::uint8_t StaticGreenLevel(std::uint8_t value);
std::uint8_t StaticBlueLevel(std::uint8_t value);
// The fixed palette's index of a colour: the entry of its three levels.
std::uint8_t StaticPaletteIndex(std::uint8_t r, std::uint8_t g, std::uint8_t b);

// Maps each channel to its level of the fixed palette.
class TQuantizeToStaticColor : public TQuantizeColor {
 public:
  void MapColor(std::uint8_t* pixel, std::uint32_t color) override;
};

// A new 8-bit picture with the fixed palette, error-diffused. Raises kFilterBitCountError when the
// bitmap is not 24-bit.
std::unique_ptr<TDIB> QuantizeStaticPalette(const TDIB& bitmap);

// Raises kQuantizeBitCountError unless the bitmap is 24-bit.
void CheckQuantizeInput(const TDIB& bitmap);
// A new 8-bit picture of the size of `source` with the given colour table, its pixels 0.
std::unique_ptr<TDIB> NewIndexedPicture(const TDIB& source, const TColorTable& colors);

}  // namespace orvi
