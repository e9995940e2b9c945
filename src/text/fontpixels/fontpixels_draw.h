#pragma once

// The pixel operations that lay a glyph's 8-bit coverage bitmap into a colour surface and its
// 8-bit mask surface, and the centring shift of a glyph in its cell; TFontPixel::Draw is built
// from them.
//
// Every operation takes the glyph's whole bitmap placed with its top-left at (x, y), writes only
// where the coverage g is above 0, and clips the glyph's box first to the clip rect (and bounds)
// of the surface it is given first: the colour surface, or the mask for GlyphMaskMax and
// GlyphMaskSolid. An operation that touches both surfaces also keeps to the mask's bounds. The
// surfaces are locked through TDIBXLock for the duration, so that no error leaves one locked.
//
// The colour-writing operations (GlyphDrawSolid, GlyphDrawBlend, GlyphDrawOver, GlyphDrawBorder)
// draw on colour surfaces of 15, 16 and 32 bits only, with the channels taken through the
// surface's masks and shifts; at any other depth they write nothing at all, mask included. A mask
// whose storage is not 8 bits is never written, nor read. Colours are raw pixel values of the
// colour surface. No operation raises.

#include <cstdint>
#include <optional>

#include "platform/font_rasterizer.h"

namespace orvi {

class TCustomDIBX;
class TDIBX;

// The widest border a glyph is drawn with: a border runs one composite pass per offset, so its
// width is held here for the pixel work (the width that layout measures with is not changed).
inline constexpr std::int32_t kMaxGlyphBorder = 16;
// The most pixel passes one glyph's border makes (its bitmap's area times the offsets drawn): a
// large glyph is drawn with the widest border within it, so that a page of large bordered text
// renders in bounded time. A glyph of up to 30 x 30 pixels keeps kMaxGlyphBorder.
inline constexpr std::int64_t kMaxGlyphBorderWork = std::int64_t{1} << 20;

// pixel := colour.
void GlyphDrawSolid(TCustomDIBX& colour, TDIBX& glyph, std::int32_t x, std::int32_t y,
                    std::uint32_t pixel);
// m := max(m, g).
void GlyphMaskMax(TCustomDIBX& mask, TDIBX& glyph, std::int32_t x, std::int32_t y);
// m := 255.
void GlyphMaskSolid(TCustomDIBX& mask, TDIBX& glyph, std::int32_t x, std::int32_t y);
// g = 255: pixel := text; else each channel := (g x text + (255 - g) x border) shr 8.
void GlyphDrawBlend(TCustomDIBX& colour, TDIBX& glyph, std::int32_t x, std::int32_t y,
                    std::uint32_t text, std::uint32_t border);
// g = 255: pixel := colour, m := 255. Else m := m + g x (255 - m) div 255, k := g x 255 div m
// (255 when m = 0), each channel := (k x colour + (255 - k) x pixel) shr 8; the bits outside the
// three channel masks become 0.
void GlyphDrawOver(TCustomDIBX& colour, TCustomDIBX& mask, TDIBX& glyph, std::int32_t x,
                   std::int32_t y, std::uint32_t pixel);
// GlyphDrawOver of the same coverage at every offset (dx, dy), -width <= dx, dy <= width, except
// (0, 0), each pass clipped on its own. A width above kMaxGlyphBorder counts as kMaxGlyphBorder,
// one below 0 as 0, and it is narrowed further while the glyph's area times the offsets exceeds
// kMaxGlyphBorderWork.
void GlyphDrawBorder(TCustomDIBX& colour, TCustomDIBX& mask, TDIBX& glyph, std::int32_t x,
                     std::int32_t y, std::uint32_t pixel, std::int32_t width);

// The centring shift of a glyph in its cell: avail = min(cell width, size) - bitmap width; 0 when
// left + extra advance >= avail; otherwise avail div 2 when the ABC widths are missing, A + C = 0
// or A + B + C = 0, else (A + B div 2) x avail / (A + B + C) rounded to nearest, halves to even.
// Then less left, and never below 0.
std::int32_t GlyphCentringShift(std::int32_t cellWidth, std::int32_t size, std::int32_t width,
                                std::int32_t left, std::int32_t extraAdvance,
                                const std::optional<platform::TAbcWidths>& abc);

}  // namespace orvi
