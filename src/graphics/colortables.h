#pragma once

// The colour tables that effects share, built for the display's depth: the grey-level tables of the
// grey-adding transitions and the flame palette of the fire effect. Each table holds depth 32's
// values until it is first rebuilt, so drawing before the display exists reads a valid table.
// Main thread only.

#include <array>
#include <cstdint>

namespace orvi {

// 256 raw pixel values, indexed by grey level or heat.
using TPixelTable = std::array<std::uint32_t, 256>;

// One colour of the flame palette, 8 bits a channel.
struct TFlameColor {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
};

// The flame palette, indexed by heat 0..255: black through red and orange to a pale yellow.
extern const std::array<TFlameColor, 256> FlamePalette;

// The palette entry as a 32-bit 8-8-8 pixel (blue in the low byte, fourth byte 0).
std::uint32_t FlamePixel32(std::uint8_t heat);
// The palette entry in 5-6-5: the high 5, 6 and 5 bits of red, green and blue.
std::uint16_t FlamePixel565(std::uint8_t heat);
// A 5-6-5 pixel in 5-5-5; the lowest green bit is dropped.
constexpr std::uint16_t Pixel565To555(std::uint16_t pixel) {
  return static_cast<std::uint16_t>((((pixel >> 6) << 5) & 0x7FFF) | (pixel & 0x1F));
}

// Rebuilds the grey tables for a display of that depth: the 16-bit one in 5-5-5 at depth 15,
// else 5-6-5; the 32-bit one in 8-8-8 at every depth.
void BuildGreyTables(std::int32_t depth);
// Grey level i (red = green = blue = i) as a pixel of the display's 16-bit format.
const TPixelTable& GreyTable16();
// Grey level i as a 32-bit 8-8-8 pixel, fourth byte 0.
const TPixelTable& GreyTable32();

// Rebuilds the flame table for a display of that depth: 5-5-5 at depth 15, else 5-6-5.
void BuildFlameTable(std::int32_t depth);
// The flame palette in the display's 16-bit format.
const std::array<std::uint16_t, 256>& FlameTable16();

}  // namespace orvi
