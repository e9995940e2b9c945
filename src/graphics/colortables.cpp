/*
 * Keeps the grey and flame pixel tables in function-local statics, made for depth 32 on first use.
 * The Build functions assign over those same objects, so a reference obtained earlier stays valid
 * and shows the new values after a rebuild.
 */
#include "graphics/colortables.h"

#include "graphics/dibx_memory.h"

namespace orvi {

namespace {

struct TGreyTables {
  TPixelTable Table16{};
  TPixelTable Table32{};
};

// Each grey is written into a one-pixel surface of the format and its raw pixel read back, so the
// tables hold exactly what that surface stores for the colour.
TPixelTable GreyPixels(std::int32_t bitCount) {
  TPixelTable table{};
  TDIBX pixel;
  pixel.SetSize(1, 1, bitCount);
  for (std::int32_t i = 0; i < 256; ++i) {
    // The three channels are equal, so the colour reads the same whichever end holds red: level
    // 0x80 is 0x808080.
    pixel.SetPixel(0, 0, pixel.ColorToPixel(i | (i << 8) | (i << 16)));
    table[static_cast<std::size_t>(i)] = pixel.GetPixel(0, 0);
  }
  return table;
}

TGreyTables MakeGreyTables(std::int32_t depth) {
  return {GreyPixels(depth == 15 ? 15 : 16), GreyPixels(32)};
}

TGreyTables& GreyTables() {
  static TGreyTables tables = MakeGreyTables(32);
  return tables;
}

std::array<std::uint16_t, 256> MakeFlameTable(std::int32_t depth) {
  std::array<std::uint16_t, 256> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const std::uint16_t p = FlamePixel565(static_cast<std::uint8_t>(i));
    // The entry is packed as 5-6-5 first and then loses its lowest green bit at depth 15: 0xFFFF
    // becomes 0x7FFF.
    table[i] = depth == 15 ? Pixel565To555(p) : p;
  }
  return table;
}

std::array<std::uint16_t, 256>& FlameTable() {
  static std::array<std::uint16_t, 256> table = MakeFlameTable(32);
  return table;
}

}  // namespace

std::uint32_t FlamePixel32(std::uint8_t heat) {
  const TFlameColor& c = FlamePalette[heat];
  return static_cast<std::uint32_t>(c.B) | (static_cast<std::uint32_t>(c.G) << 8) |
         (static_cast<std::uint32_t>(c.R) << 16);
}

std::uint16_t FlamePixel565(std::uint8_t heat) {
  const TFlameColor& c = FlamePalette[heat];
  // For example (255, 128, 0) gives 31, 32 and 0, packed as 0xF800 | 0x0400 = 0xFC00.
  return static_cast<std::uint16_t>(((c.R >> 3) << 11) | ((c.G >> 2) << 5) | (c.B >> 3));
}

void BuildGreyTables(std::int32_t depth) {
  GreyTables() = MakeGreyTables(depth);
}

const TPixelTable& GreyTable16() {
  return GreyTables().Table16;
}

const TPixelTable& GreyTable32() {
  return GreyTables().Table32;
}

void BuildFlameTable(std::int32_t depth) {
  // If this is the first use, the depth 32 table is built and then overwritten.
  FlameTable() = MakeFlameTable(depth);
}

const std::array<std::uint16_t, 256>& FlameTable16() {
  return FlameTable();
}

}  // namespace orvi
