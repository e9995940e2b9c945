#pragma once

// A rasteriser for the glyph renderer's tests: every face not starting with "@" is installed,
// every character is a box whose coverage is a known ramp in each format, and any code or
// format can be made to fail.

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "platform/font_rasterizer.h"

namespace orvi::test {

class TFakeFontRasterizer : public platform::TFontRasterizer {
 public:
  // The raw value of pixel (x, y) of a box in `format`: (x + y) mod (levels + 1), so that
  // every value of the format appears; in GGO_BITMAP a set bit where x + y is odd.
  static std::uint8_t RampValue(std::uint32_t format, std::uint32_t x, std::uint32_t y);

  // The measures the fake gives `code` at cell height `size` (no style bits): a double-byte
  // character advances by the size, a single-byte one by half of it (rounded up); its box is two
  // pixels narrower than the advance, starts one pixel right of the pen and is three quarters of
  // the size high, its top an eighth of the size below the ascent. A space (0x20, 0x8140) has
  // no ink. Bold widens box and advance by 1.
  static platform::TGlyphMetrics MetricsOf(std::uint16_t code, std::int32_t size,
                                           std::uint8_t flags);
  // Ascent size - size / 8, underline and strike-out size max(1, size / 16), strike-out
  // position size / 3.
  static platform::TFontSelection SelectionOf(std::int32_t size);

  std::optional<platform::TFontSelection> SelectFont(const std::string& face,
                                                     std::int32_t cellHeight,
                                                     std::uint8_t flags) override;
  std::int32_t GlyphOutline(std::uint16_t code, std::uint32_t format,
                            platform::TGlyphMetrics& metrics, std::uint8_t* buffer,
                            std::uint32_t bufferSize) override;
  std::int32_t TextWidth(std::uint16_t code) override;
  std::optional<platform::TAbcWidths> CharAbcWidths(const std::string& face,
                                                    std::int32_t cellHeight, std::uint8_t flags,
                                                    std::uint16_t code) override;

  std::set<std::uint16_t> FailingCodes;    // GlyphOutline answers GDI_ERROR for these
  std::set<std::uint32_t> RefusedFormats;  // and for these formats
  std::set<std::string> MissingFaces;      // faces that do not select
  int Rasterisations = 0;                  // GlyphOutline calls that filled a buffer
  int Selections = 0;                      // SelectFont calls that selected

  // The selection in force: face, size (positive) and flags.
  std::string SelectedFace;
  std::int32_t SelectedSize = 0;
  std::uint8_t SelectedFlags = 0;
};

}  // namespace orvi::test
