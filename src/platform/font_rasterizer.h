#pragma once

// The outline rasteriser behind the glyph renderer: it selects one font (face, cell height,
// style bits) and renders or measures characters of it in the four outline formats the renderer's
// level tables are written for. Engine code sees only this interface.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/glyphmetrics.h"

namespace orvi::platform {

// The style bits of a font request.
constexpr std::uint8_t FONT_BOLD = 1;
constexpr std::uint8_t FONT_ITALIC = 2;
constexpr std::uint8_t FONT_UNDERLINE = 4;  // drawn by the renderer as a band, never here
constexpr std::uint8_t FONT_STRIKEOUT = 8;  // likewise

// The outline formats: one bit a pixel, or one byte of 0..4, 0..16 or 0..64 a pixel.
constexpr std::uint32_t GGO_BITMAP = 1;
constexpr std::uint32_t GGO_GRAY2_BITMAP = 4;
constexpr std::uint32_t GGO_GRAY4_BITMAP = 5;
constexpr std::uint32_t GGO_GRAY8_BITMAP = 6;

// The answer of an outline request the rasteriser cannot serve.
constexpr std::int32_t GDI_ERROR = -1;

// The measures of the selected font, in pixels: what a glyph's top and the renderer's underline
// and strike-out bands are placed by.
struct TFontSelection {
  std::int32_t Ascent = 0;
  std::int32_t UnderlineSize = 0;
  std::int32_t StrikeoutPosition = 0;  // above the baseline
  std::int32_t StrikeoutSize = 0;

  bool operator==(const TFontSelection&) const = default;
};

// A character's horizontal measures: the left bearing, the ink's width and the rest of the
// advance (negative when the ink runs past it).
struct TAbcWidths {
  std::int32_t A = 0;
  std::uint32_t B = 0;
  std::int32_t C = 0;

  bool operator==(const TAbcWidths&) const = default;
};

class TFontRasterizer {
 public:
  virtual ~TFontRasterizer() = default;

  // Selects the font that the next outline and width requests use: `face` a face name as the
  // catalogue lists it (CP932), `cellHeight` in pixels (a negative one counts as its
  // magnitude), `flags` the style bits. Nothing when the face is not installed or the size is 0
  // or above 1024; the previous selection then stays in force.
  virtual std::optional<TFontSelection> SelectFont(const std::string& face, std::int32_t cellHeight,
                                                   std::uint8_t flags) = 0;

  // Renders character `code` (Shift-JIS, lead byte high) of the selected font in `format`
  // (GGO_BITMAP, GGO_GRAY2_BITMAP, GGO_GRAY4_BITMAP or GGO_GRAY8_BITMAP) and fills `metrics`.
  // Without a buffer only the size is answered. Answers GDI_ERROR when there is no selection,
  // the format is another, the character cannot be rendered or `bufferSize` is too small; 0 when
  // the character has no ink; else the byte size of the bitmap: rows top down, in GGO_BITMAP one
  // bit a pixel, most significant first, rows padded to 32 bits; in the others one byte a pixel,
  // rows padded to 4 bytes.
  virtual std::int32_t GlyphOutline(std::uint16_t code, std::uint32_t format,
                                    TGlyphMetrics& metrics, std::uint8_t* buffer,
                                    std::uint32_t bufferSize) = 0;

  // The advance of `code` in the selected font, as text is measured; 0 without a selection.
  virtual std::int32_t TextWidth(std::uint16_t code) = 0;

  // The ABC widths of `code` in the font (face, cell height, flags), leaving the selection as it
  // is; nothing when that font cannot be selected.
  virtual std::optional<TAbcWidths> CharAbcWidths(const std::string& face, std::int32_t cellHeight,
                                                  std::uint8_t flags, std::uint16_t code) = 0;
};

// A rasteriser without fonts: nothing selects, and every request fails.
class TNullFontRasterizer : public TFontRasterizer {
 public:
  std::optional<TFontSelection> SelectFont(const std::string&, std::int32_t,
                                           std::uint8_t) override {
    return std::nullopt;
  }
  std::int32_t GlyphOutline(std::uint16_t, std::uint32_t, TGlyphMetrics&, std::uint8_t*,
                            std::uint32_t) override {
    return GDI_ERROR;
  }
  std::int32_t TextWidth(std::uint16_t) override { return 0; }
  std::optional<TAbcWidths> CharAbcWidths(const std::string&, std::int32_t, std::uint8_t,
                                          std::uint16_t) override {
    return std::nullopt;
  }
};

}  // namespace orvi::platform
