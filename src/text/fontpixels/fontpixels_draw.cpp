// The glyph's pixel operations and TFontPixel::Draw: plain glyphs, bordered and shadowed glyphs,
// and their underline and strike-out bands.

#include "text/fontpixels/fontpixels_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "text/fontpixels/fontpixels.h"

namespace orvi {

namespace {

// The depths whose channels the colour-writing operations know.
bool ColourDepth(const TCustomDIBX& surface) {
  const std::int32_t bits = surface.GetBitCount();
  return bits == 15 || bits == 16 || bits == 32;
}

// Both counts must be 8, because the mask operations address the mask as one byte per pixel
// (`m[i]`).
bool MaskDepth(const TCustomDIBX& mask) {
  return mask.GetStorageBitCount() == 8 && mask.GetBitCount() == 8;
}

// The part of the glyph's box at (x, y) that may be written: inside `clip` (a surface's clip rect
// met with its bounds) and, for operations on two surfaces, inside `bounds`; computed wide, so
// that no position near the int32 range wraps.
struct TGlyphBox {
  TRect Dest;             // in the destination's pixels
  std::int32_t SrcX = 0;  // the glyph pixel at Dest's top-left
  std::int32_t SrcY = 0;
};

// Saturates where a plain cast would wrap: 2147483647 + 10 stays 2147483647, so a box past the
// range collapses to an empty one instead of reappearing on the other side.
std::int32_t Hold(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Returns false, with `box` untouched, when nothing is left to write or the glyph is not stored as
// one byte per pixel. A glyph 10 pixels wide at x = -3 against a clip starting at 0 gives
// Dest.Left = 0 and SrcX = 3, with 7 columns left.
bool ClipGlyphBox(TDIBX& glyph, std::int64_t x, std::int64_t y, const TCustomDIBX& first,
                  const TCustomDIBX* second, TGlyphBox& box) {
  if (glyph.IsEmpty() || glyph.GetStorageBitCount() != 8) return false;
  const TRect whole{Hold(x), Hold(y), Hold(x + glyph.GetWidth()), Hold(y + glyph.GetHeight())};
  TRect dest = IntersectRects(whole, IntersectRects(first.GetClipRect(), first.GetBoundsRect()));
  if (second != nullptr) dest = IntersectRects(dest, second->GetBoundsRect());
  if (RectIsEmpty(dest)) return false;
  box.Dest = dest;
  // Measured from the wide `x`, not from the held edge of `whole`, so the glyph column still
  // matches when `x` itself lies below the int32 range.
  box.SrcX = static_cast<std::int32_t>(dest.Left - x);
  box.SrcY = static_cast<std::int32_t>(dest.Top - y);
  return true;
}

// Any size other than 2 is read as 4 bytes, so callers must have passed ColourDepth first. The
// memcpy makes the read valid at any address alignment.
std::uint32_t ReadPixel(const std::uint8_t* p, std::int32_t bytes) {
  if (bytes == 2) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
  }
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

void WritePixel(std::uint8_t* p, std::int32_t bytes, std::uint32_t v) {
  if (bytes == 2) {
    const auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

// The three channels of a colour surface, each a mask and the shift to its lowest bit.
struct TChannels {
  std::uint32_t Mask[3];
  std::int32_t Shift[3];

  explicit TChannels(const TCustomDIBX& s)
      : Mask{s.GetRedMask(), s.GetGreenMask(), s.GetBlueMask()},
        Shift{s.GetRedShift(), s.GetGreenShift(), s.GetBlueShift()} {}

  // Each channel (a x first + (255 - a) x second) shr 8, a in 0..255.
  std::uint32_t Mix(std::uint32_t first, std::uint32_t second, std::uint32_t a) const {
    // Starting from 0 drops the bits outside the three masks. The weights add up to 255 but the
    // shift divides by 256, so mixing 255 with 255 gives 65025 shr 8 = 254; callers therefore
    // write full coverage directly, without Mix.
    std::uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t f = (first & Mask[i]) >> Shift[i];
      const std::uint32_t s = (second & Mask[i]) >> Shift[i];
      out |= (((a * f + (255 - a) * s) >> 8) << Shift[i]) & Mask[i];
    }
    return out;
  }
};

// Runs `f`(glyph row, first destination row, second destination row, width) over each row of the
// box, with both destinations locked at the box's top-left; `second` may be null.
template <class F>
void ForEachRow(TDIBX& glyph, const TGlyphBox& box, TCustomDIBX& first, TCustomDIBX* second, F f) {
  TDIBXLock firstLock(first, box.Dest.Left, box.Dest.Top);
  if (firstLock.Bits() == nullptr) return;
  std::uint8_t* secondBits = nullptr;
  // Optional, so that a lock is taken only when there is a second surface. Every early return
  // below releases whatever is already locked through the destructors.
  std::optional<TDIBXLock> secondLock;
  if (second != nullptr) {
    secondLock.emplace(*second, box.Dest.Left, box.Dest.Top);
    secondBits = secondLock->Bits();
    if (secondBits == nullptr) return;
  }
  TDIBXLock glyphLock(glyph, box.SrcX, box.SrcY);
  if (glyphLock.Bits() == nullptr) return;
  // The pitches are widened to 64 bits so that `r * pitch` is not computed in 32 bits.
  const std::int64_t firstPitch = first.GetPitch();
  const std::int64_t secondPitch = second != nullptr ? second->GetPitch() : 0;
  const std::int64_t glyphPitch = glyph.GetPitch();
  const std::int32_t width = box.Dest.Right - box.Dest.Left;
  for (std::int32_t r = 0; r < box.Dest.Bottom - box.Dest.Top; ++r) {
    f(glyphLock.Bits() + r * glyphPitch, firstLock.Bits() + r * firstPitch,
      secondBits != nullptr ? secondBits + r * secondPitch : nullptr, width);
  }
}

// Composites one pass of `pixel` over what the surfaces already hold, with the mask as the opacity
// so far. It checks no depths, so both callers do that first. The position is 64-bit because
// GlyphDrawBorder adds offsets to x and y that could leave the int32 range.
void DrawOverAt(TCustomDIBX& colour, TCustomDIBX& mask, TDIBX& glyph, std::int64_t x,
                std::int64_t y, std::uint32_t pixel) {
  TGlyphBox box;
  if (!ClipGlyphBox(glyph, x, y, colour, &mask, box)) return;
  const std::int32_t bytes = colour.BytesPerPixel();
  const TChannels channels(colour);
  ForEachRow(glyph, box, colour, &mask,
             [&](const std::uint8_t* g, std::uint8_t* c, std::uint8_t* m, std::int32_t width) {
               for (std::int32_t i = 0; i < width; ++i, c += bytes) {
                 const std::uint32_t gi = g[i];
                 if (gi == 0) continue;
                 if (gi == 255) {
                   WritePixel(c, bytes, pixel);
                   m[i] = 255;
                   continue;
                 }
                 // The new opacity is found first, then `k`, the share of it that the new colour
                 // holds. With g = 128 over m = 128, mi = 128 + 63 = 191 and k = 32640 / 191 =
                 // 170. Over an empty mask mi = g and k = 255, so the old pixel, which carries no
                 // opacity, adds nothing to the result.
                 const std::uint32_t mi = m[i] + gi * (255 - m[i]) / 255;
                 m[i] = static_cast<std::uint8_t>(mi);
                 const std::uint32_t k =
                     mi == 0 ? 255 : std::min<std::uint32_t>(gi * 255 / mi, 255);
                 WritePixel(c, bytes, channels.Mix(pixel, ReadPixel(c, bytes), k));
               }
             });
}

}  // namespace

// Any coverage above 0 writes the full colour, with no blending against the surface. The soft edge
// is thus not in the colour pixels; in Draw's plain path GlyphMaskMax records it in the mask.
void GlyphDrawSolid(TCustomDIBX& colour, TDIBX& glyph, std::int32_t x, std::int32_t y,
                    std::uint32_t pixel) {
  if (!ColourDepth(colour)) return;
  TGlyphBox box;
  if (!ClipGlyphBox(glyph, x, y, colour, nullptr, box)) return;
  const std::int32_t bytes = colour.BytesPerPixel();
  ForEachRow(glyph, box, colour, nullptr,
             [&](const std::uint8_t* g, std::uint8_t* c, std::uint8_t*, std::int32_t width) {
               for (std::int32_t i = 0; i < width; ++i, c += bytes) {
                 if (g[i] != 0) WritePixel(c, bytes, pixel);
               }
             });
}

// Taking the larger value keeps glyphs that overlap from thinning each other: coverage 90 over a
// stored 200 leaves 200.
void GlyphMaskMax(TCustomDIBX& mask, TDIBX& glyph, std::int32_t x, std::int32_t y) {
  if (!MaskDepth(mask)) return;
  TGlyphBox box;
  if (!ClipGlyphBox(glyph, x, y, mask, nullptr, box)) return;
  ForEachRow(glyph, box, mask, nullptr,
             [](const std::uint8_t* g, std::uint8_t* m, std::uint8_t*, std::int32_t width) {
               for (std::int32_t i = 0; i < width; ++i) m[i] = std::max(m[i], g[i]);
             });
}

void GlyphMaskSolid(TCustomDIBX& mask, TDIBX& glyph, std::int32_t x, std::int32_t y) {
  if (!MaskDepth(mask)) return;
  TGlyphBox box;
  if (!ClipGlyphBox(glyph, x, y, mask, nullptr, box)) return;
  ForEachRow(glyph, box, mask, nullptr,
             [](const std::uint8_t* g, std::uint8_t* m, std::uint8_t*, std::int32_t width) {
               for (std::int32_t i = 0; i < width; ++i) {
                 if (g[i] != 0) m[i] = 255;
               }
             });
}

// Never reads the surface: soft edges become a mix of the two given colours, so g = 128 with text
// 255 and border 0 gives a channel of 127. The mask is not touched, so Draw pairs this with
// GlyphMaskSolid, which marks the same pixels opaque.
void GlyphDrawBlend(TCustomDIBX& colour, TDIBX& glyph, std::int32_t x, std::int32_t y,
                    std::uint32_t text, std::uint32_t border) {
  if (!ColourDepth(colour)) return;
  TGlyphBox box;
  if (!ClipGlyphBox(glyph, x, y, colour, nullptr, box)) return;
  const std::int32_t bytes = colour.BytesPerPixel();
  const TChannels channels(colour);
  ForEachRow(glyph, box, colour, nullptr,
             [&](const std::uint8_t* g, std::uint8_t* c, std::uint8_t*, std::int32_t width) {
               for (std::int32_t i = 0; i < width; ++i, c += bytes) {
                 if (g[i] == 0) continue;
                 WritePixel(c, bytes, g[i] == 255 ? text : channels.Mix(text, border, g[i]));
               }
             });
}

void GlyphDrawOver(TCustomDIBX& colour, TCustomDIBX& mask, TDIBX& glyph, std::int32_t x,
                   std::int32_t y, std::uint32_t pixel) {
  // Both depths are tested before anything is written, so an unsuitable surface leaves the other
  // one unchanged too.
  if (!ColourDepth(colour) || !MaskDepth(mask)) return;
  DrawOverAt(colour, mask, glyph, x, y, pixel);
}

void GlyphDrawBorder(TCustomDIBX& colour, TCustomDIBX& mask, TDIBX& glyph, std::int32_t x,
                     std::int32_t y, std::uint32_t pixel, std::int32_t width) {
  if (!ColourDepth(colour) || !MaskDepth(mask)) return;
  std::int32_t w = std::clamp(width, 0, kMaxGlyphBorder);
  // A 100 x 100 glyph has an area of 10000. At w = 5 its 120 offsets make 1200000 passes, above
  // the limit of 1048576; at w = 4 its 80 offsets make 800000, so 4 is used. Draw still places
  // text and bands by its own width, so narrowing the border moves nothing.
  const std::int64_t area = std::int64_t{glyph.GetWidth()} * glyph.GetHeight();
  while (w > 0 && (std::int64_t{2 * w + 1} * (2 * w + 1) - 1) * area > kMaxGlyphBorderWork) --w;
  for (std::int32_t dy = -w; dy <= w; ++dy) {
    for (std::int32_t dx = -w; dx <= w; ++dx) {
      // Every pass clips on its own, so a box partly outside the clip writes only its inside.
      if (dx != 0 || dy != 0)
        DrawOverAt(colour, mask, glyph, std::int64_t{x} + dx, std::int64_t{y} + dy, pixel);
    }
  }
}

std::int32_t GlyphCentringShift(std::int32_t cellWidth, std::int32_t size, std::int32_t width,
                                std::int32_t left, std::int32_t extraAdvance,
                                const std::optional<platform::TAbcWidths>& abc) {
  const std::int64_t avail = std::int64_t{std::min(cellWidth, size)} - width;
  // With a cell of 20, size 24, width 8 and left 1, avail is 12. Without ABC widths the result is
  // 6 - 1 = 5; with A = 1, B = 8, C = 3 it is 5 * 12 / 12 = 5, less 1, so 4.
  if (std::int64_t{left} + extraAdvance >= avail) return 0;
  std::int64_t s = avail / 2;
  if (abc) {
    const std::int64_t a = abc->A;
    const std::int64_t b = abc->B;
    const std::int64_t c = abc->C;
    // A + B + C = 0 with A + C not 0 would divide by zero: such a glyph is centred as one
    // without side bearings.
    if (a + c != 0 && a + b + c != 0) {
      const std::int64_t product = (a + b / 2) * avail;
      s = static_cast<std::int64_t>(
          std::nearbyint(static_cast<double>(product) / static_cast<double>(a + b + c)));
    }
  }
  // Draw adds Left to the shift again, so taking it off here puts the bitmap at the computed
  // distance from the cell's left edge. When that would be negative, the glyph simply stays at
  // Left.
  s -= left;
  return s < 0 ? 0 : Hold(s);
}

// ---- TFontPixel::Draw

namespace {

// The rectangle (left, top, width, height), computed wide and held to the int32 range.
TRect Box(std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
  return TRect{Hold(left), Hold(top), Hold(left + width), Hold(top + height)};
}

// An empty `covered` is replaced, not extended, since otherwise its zero corner would stretch the
// union to the origin.
void Join(TRect& covered, const TRect& r) {
  if (RectIsEmpty(r)) return;
  if (RectIsEmpty(covered)) {
    covered = r;
    return;
  }
  covered.Left = std::min(covered.Left, r.Left);
  covered.Top = std::min(covered.Top, r.Top);
  covered.Right = std::max(covered.Right, r.Right);
  covered.Bottom = std::max(covered.Bottom, r.Bottom);
}

}  // namespace

// Paints back to front: shadow, underline, border, text, strike-out. Later steps rely on the mask
// left by earlier ones, so the order matters. `covered` returns the area laid out, not clipped to
// the surfaces, and is empty when there is no bitmap.
void TFontPixel::Draw(TCustomDIBX& colour, TCustomDIBX& mask, TRect& covered,
                      std::uint32_t shadowColour, std::uint32_t borderColour,
                      std::uint32_t textColour, bool shortenRight, bool shiftShadowLeft,
                      std::int32_t shadowOffset, std::int32_t borderWidth, const TRect& cell) {
  covered = TRect{};
  if (!Surface || Surface->IsEmpty()) return;
  TDIBX& glyph = *Surface;
  const std::int64_t w = glyph.GetWidth();
  const std::int64_t h = glyph.GetHeight();
  const std::int64_t cl = cell.Left;
  const std::int64_t ct = cell.Top;
  const std::int64_t cw = std::int64_t{cell.Right} - cell.Left;
  const std::int64_t ch = std::int64_t{cell.Bottom} - cell.Top;
  // A border costs one pass per offset: its pixel work is held to kMaxGlyphBorder. Negative
  // widths and offsets draw as none.
  const std::int64_t bw = std::clamp(borderWidth, 0, kMaxGlyphBorder);
  const std::int64_t d = std::max(shadowOffset, 0);

  std::int32_t s = 0;
  const std::int64_t avail = std::int64_t{std::min<std::int64_t>(cw, Size)} - w;
  // The same test as in GlyphCentringShift, made here first so that the ABC widths are looked up
  // only when the shift can be other than 0.
  if (std::int64_t{Left} + ExtraAdvance < avail) {
    std::optional<platform::TAbcWidths> abc;
    if (FontPixelMan) abc = FontPixelMan->GetCharAbcWidths(Code, Face, Flags, Size);
    s = GlyphCentringShift(Hold(cw), Size, static_cast<std::int32_t>(w), Left, ExtraAdvance, abc);
  }

  // Room for the glyph, a border on both sides and the shadow: w = 10, bw = 2 and d = 3 give a
  // width of 17. Bands and shadow may widen it further through Join.
  covered = Box(cl + Left + s, ct + Top, w + 2 * bw + d, h + 2 * bw + d);
  const std::int64_t u = UnderlineSize;
  const std::int64_t st = StrikeSize;
  const std::int64_t sp = StrikePosition;
  // Bands are fully opaque, so the mask gets 255 wherever the colour is filled; leaving out either
  // fill would separate the two surfaces.
  auto band = [&](const TRect& r, std::uint32_t pixel) {
    if (RectIsEmpty(r)) return;
    colour.FillRect(r, pixel);
    mask.FillRect(r, 255);
    Join(covered, r);
  };

  if (bw == 0 && d == 0) {
    const std::int64_t x = cl + Left + s;
    const std::int64_t y = ct + Top;
    GlyphDrawSolid(colour, glyph, Hold(x), Hold(y), textColour);
    GlyphMaskMax(mask, glyph, Hold(x), Hold(y));
    if (u > 0) band(Box(cl, ct + ch - u, cw, u), textColour);
    if (st > 0) band(Box(cl, ct + sp, cw, st), textColour);
    return;
  }

  if (d > 0) {
    // With `shiftShadowLeft` the band starts d further right but keeps its right end: a cell from
    // 0 to 20 with d = 3 gives 3 to 20.
    const std::int64_t shadowLeft = shiftShadowLeft ? cl + d : cl;
    const std::int64_t shadowWidth = shiftShadowLeft ? cw - d : cw;
    // The text's underline with its two border bands, moved down by d, so it ends exactly at the
    // cell's bottom.
    if (u > 0) band(Box(shadowLeft, ct + ch - 2 * bw - u, shadowWidth, 2 * bw + u), shadowColour);
    if (bw == 0) {
      const std::int64_t x = cl + Left + d + s;
      const std::int64_t y = ct + Top + d;
      mask.Draw(Hold(x), Hold(y), glyph, glyph.GetBoundsRect(), false, false, false);
      GlyphDrawSolid(colour, glyph, Hold(x), Hold(y), shadowColour);
      Join(covered, Box(x, y, w, h));
    } else {
      // The extra bw makes room for the passes at negative offsets, so the outermost one starts at
      // cl + Left + d + s.
      const std::int64_t x = cl + bw + Left + d + s;
      const std::int64_t y = ct + bw + Top + d;
      GlyphDrawBorder(colour, mask, glyph, Hold(x), Hold(y), shadowColour,
                      static_cast<std::int32_t>(bw));
      Join(covered, Box(x - bw, y - bw, w + 2 * bw, h + 2 * bw));
    }
    // Spans the strike-out and both its border bands, moved down by d.
    if (st > 0) band(Box(shadowLeft, ct + d + sp, shadowWidth, 2 * bw + st), shadowColour);
  }

  // The text's bands lose D at their right end at the last glyph of a run, so that the run's
  // shadow shows past them.
  const std::int64_t textWidth = shortenRight ? cw - d : cw;
  const std::int64_t x = cl + bw + Left + s;
  const std::int64_t y = ct + bw + Top;
  // Drawn before the glyph, so that descenders and their border lie over the line. With ct = 0, ch
  // = 30, d = 2, bw = 1 and u = 3, the border takes rows 23 and 27, the text colour 24 to 26, and
  // the shadow above filled 25 to 29.
  if (u > 0) {
    band(Box(cl, ct + ch - d - bw - u, textWidth, u), textColour);
    if (bw > 0) {
      band(Box(cl, ct + ch - d - 2 * bw - u, textWidth, bw), borderColour);
      band(Box(cl, ct + ch - d - bw, textWidth, bw), borderColour);
    }
  }
  if (bw == 0) {
    GlyphDrawOver(colour, mask, glyph, Hold(x), Hold(y), textColour);
  } else {
    // The border passes also spill into the glyph's own pixels, so the text must come last.
    // GlyphDrawBlend then overwrites every pixel with coverage, and GlyphMaskSolid makes those
    // same pixels opaque.
    GlyphDrawBorder(colour, mask, glyph, Hold(x), Hold(y), borderColour,
                    static_cast<std::int32_t>(bw));
    GlyphMaskSolid(mask, glyph, Hold(x), Hold(y));
    GlyphDrawBlend(colour, glyph, Hold(x), Hold(y), textColour, borderColour);
  }
  // Comes after the glyph, so the line crosses over the letter. The border bands sit directly
  // above and below the text-coloured one.
  if (st > 0) {
    band(Box(cl, ct + bw + sp, textWidth, st), textColour);
    if (bw > 0) {
      band(Box(cl, ct + sp, textWidth, bw), borderColour);
      band(Box(cl, ct + sp + bw + st, textWidth, bw), borderColour);
    }
  }
}

}  // namespace orvi
