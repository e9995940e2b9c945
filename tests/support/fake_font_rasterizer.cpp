/*
 * Answers glyph and metric queries by arithmetic instead of from a real font, so a test can work
 * out each expected pixel and measure. SelectFont stores a face, size and flags, which
 * GlyphOutline and TextWidth then measure with; before a successful selection they answer
 * GDI_ERROR and 0. CharAbcWidths takes its own face and size and leaves the selection alone. All
 * of them get their measures from MetricsOf, so widths and boxes agree with each other.
 */
#include "support/fake_font_rasterizer.h"

#include <cstring>

namespace orvi::test {
namespace {

// The highest raw value a pixel can have in the format; 0 marks a format the fake does not draw,
// which GlyphOutline turns into GDI_ERROR.
std::int32_t Levels(std::uint32_t format) {
  switch (format) {
    case platform::GGO_BITMAP:
      return 1;
    case platform::GGO_GRAY2_BITMAP:
      return 4;
    case platform::GGO_GRAY4_BITMAP:
      return 16;
    case platform::GGO_GRAY8_BITMAP:
      return 64;
    default:
      return 0;
  }
}

// Drops the sign of a cell height, and answers 0 for a height to refuse: zero, or beyond 1024
// either way. The negation is done in 64 bits because the lowest 32-bit value has no positive
// counterpart.
std::int64_t SizeOf(std::int32_t cellHeight) {
  const std::int64_t size = cellHeight < 0 ? -std::int64_t{cellHeight} : cellHeight;
  return size == 0 || size > 1024 ? 0 : size;
}

}  // namespace

// In GGO_GRAY2_BITMAP the values run from 0 to 4, so pixel (3, 2) gives 5 mod 5 = 0. An unknown
// format has 0 levels, and the + 1 keeps the divisor from being zero.
std::uint8_t TFakeFontRasterizer::RampValue(std::uint32_t format, std::uint32_t x,
                                            std::uint32_t y) {
  const std::int32_t levels = Levels(format);
  return static_cast<std::uint8_t>((x + y) % static_cast<std::uint32_t>(levels + 1));
}

// At size 16 without bold, code 0x41 advances by 8, and its box is 6 wide and 12 high with its top
// at 14 - 2 = 12; bold makes the advance 9 and the box 7.
platform::TGlyphMetrics TFakeFontRasterizer::MetricsOf(std::uint16_t code, std::int32_t size,
                                                       std::uint8_t flags) {
  platform::TGlyphMetrics m;
  const std::int32_t bold = (flags & platform::FONT_BOLD) != 0 ? 1 : 0;
  const std::int32_t advance = (code < 0x100 ? (size + 1) / 2 : size) + bold;
  m.CellIncX = static_cast<std::int16_t>(advance);
  // A space returns before its box is set; GlyphOutline and CharAbcWidths take a box width of 0 to
  // mean no ink.
  if (code == 0x20 || code == 0x8140) return m;
  m.BlackBoxX = static_cast<std::uint32_t>(advance > 2 ? advance - 2 : 1);
  m.BlackBoxY = static_cast<std::uint32_t>(size * 3 / 4 > 0 ? size * 3 / 4 : 1);
  m.GlyphOriginX = 1;
  m.GlyphOriginY = SelectionOf(size).Ascent - size / 8;
  return m;
}

platform::TFontSelection TFakeFontRasterizer::SelectionOf(std::int32_t size) {
  platform::TFontSelection s;
  s.Ascent = size - size / 8;
  s.UnderlineSize = size / 16 > 0 ? size / 16 : 1;
  s.StrikeoutPosition = size / 3;
  s.StrikeoutSize = s.UnderlineSize;
  return s;
}

std::optional<platform::TFontSelection> TFakeFontRasterizer::SelectFont(const std::string& face,
                                                                        std::int32_t cellHeight,
                                                                        std::uint8_t flags) {
  const std::int64_t size = SizeOf(cellHeight);
  // A refused face or size returns before the fields change, so the earlier selection stays in
  // force and Selections does not move.
  if (size == 0 || face.empty() || face[0] == '@' || MissingFaces.count(face) != 0) {
    return std::nullopt;
  }
  SelectedFace = face;
  SelectedSize = static_cast<std::int32_t>(size);
  SelectedFlags = flags;
  ++Selections;
  return SelectionOf(SelectedSize);
}

std::int32_t TFakeFontRasterizer::GlyphOutline(std::uint16_t code, std::uint32_t format,
                                               platform::TGlyphMetrics& metrics,
                                               std::uint8_t* buffer, std::uint32_t bufferSize) {
  if (SelectedSize == 0 || Levels(format) == 0 || FailingCodes.count(code) != 0 ||
      RefusedFormats.count(format) != 0) {
    return platform::GDI_ERROR;
  }
  metrics = MetricsOf(code, SelectedSize, SelectedFlags);
  const std::uint32_t w = metrics.BlackBoxX;
  const std::uint32_t h = metrics.BlackBoxY;
  if (w == 0) return 0;
  const bool mono = format == platform::GGO_BITMAP;
  // Rows are padded to a multiple of four bytes: a box 6 wide takes 4 bytes a row as a bitmap and
  // 8 in the grey formats.
  const std::uint32_t rowBytes = mono ? (w + 31) / 32 * 4 : (w + 3) & ~3u;
  const std::uint32_t size = rowBytes * h;
  // A null buffer asks for the size needed; the metrics are already filled in, and the call is not
  // counted as a rasterisation.
  if (buffer == nullptr) return static_cast<std::int32_t>(size);
  if (bufferSize < size) return platform::GDI_ERROR;
  // Clears the row padding too, and the bitmap branch depends on it because it only ORs bits in.
  std::memset(buffer, 0, size);
  for (std::uint32_t y = 0; y < h; ++y) {
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t v = RampValue(format, x, y);
      if (mono) {
        // The leftmost pixel is the high bit: x = 9 lands in byte 1 as 0x40.
        if (v != 0) buffer[y * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      } else {
        buffer[y * rowBytes + x] = v;
      }
    }
  }
  ++Rasterisations;
  return static_cast<std::int32_t>(size);
}

std::int32_t TFakeFontRasterizer::TextWidth(std::uint16_t code) {
  if (SelectedSize == 0) return 0;
  return MetricsOf(code, SelectedSize, SelectedFlags).CellIncX;
}

std::optional<platform::TAbcWidths> TFakeFontRasterizer::CharAbcWidths(const std::string& face,
                                                                       std::int32_t cellHeight,
                                                                       std::uint8_t flags,
                                                                       std::uint16_t code) {
  const std::int64_t size = SizeOf(cellHeight);
  if (size == 0 || face.empty() || face[0] == '@' || MissingFaces.count(face) != 0) {
    return std::nullopt;
  }
  const platform::TGlyphMetrics m = MetricsOf(code, static_cast<std::int32_t>(size), flags);
  platform::TAbcWidths abc;
  if (m.BlackBoxX != 0) {
    abc.A = m.GlyphOriginX;
    abc.B = m.BlackBoxX;
  }
  // C is whatever remains, so A + B + C equals the advance: 1 + 6 + 1 = 8 for code 0x41 at size
  // 16. It can be negative: at size 1 it is 1 - 1 - 1 = -1.
  abc.C = m.CellIncX - abc.A - static_cast<std::int32_t>(abc.B);
  return abc;
}

}  // namespace orvi::test
