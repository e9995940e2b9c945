#include "text/fontpixels/fontpixels.h"

namespace orvi {

namespace {

// A row of the given values, then full coverage for raw values the level does not have.
template <std::size_t N>
constexpr TGrayLevelRow Row(const std::uint8_t (&values)[N]) {
  TGrayLevelRow row{};
  for (std::size_t v = 0; v < row.size(); ++v) row[v] = v < N ? values[v] : 255;
  return row;
}

// 0 for 0; for v = 1..64, 3v + 15 + 16k with k the number of 8, 24 and 40 that are at most v:
// four ramps, 18..36, 55..100, 119..164 and 183..255.
constexpr TGrayLevelRow Gray8Row() {
  TGrayLevelRow row{};
  for (std::uint32_t v = 1; v < row.size(); ++v) {
    const std::uint32_t k = (v >= 8 ? 1 : 0) + (v >= 24 ? 1 : 0) + (v >= 40 ? 1 : 0);
    row[v] = static_cast<std::uint8_t>(3 * v + 15 + 16 * k);
  }
  return row;
}

constexpr std::uint8_t kBitRow[] = {0, 255};
constexpr std::uint8_t kGray2Row[] = {0, 79, 127, 207, 255};
constexpr std::uint8_t kGray4Row[] = {0,   43,  55,  67,  79,  91,  103, 115, 159,
                                      171, 183, 195, 207, 219, 231, 243, 255};

}  // namespace

// Level 0 asks for one bit a pixel, levels 1..3 for 5, 17 and 65 grey steps.
const std::array<std::uint32_t, kMaxAntiAliasLevel + 1> GlyphFormatTable = {
    platform::GGO_BITMAP,        // 0
    platform::GGO_GRAY2_BITMAP,  // 1
    platform::GGO_GRAY4_BITMAP,  // 2
    platform::GGO_GRAY8_BITMAP,  // 3
};

const std::array<TGrayLevelRow, kMaxAntiAliasLevel + 1> GrayLevelTable = {
    Row(kBitRow),    // 0: a set bit is full coverage
    Row(kGray2Row),  // 1: 48v + 31 below the midpoint, 32 more from it on
    Row(kGray4Row),  // 2: 12v + 31 below the midpoint, 32 more from it on
    Gray8Row(),      // 3
};

std::uint8_t GrayLevel(std::int32_t level, std::uint32_t raw) {
  if (level <= 0) return raw != 0 ? 255 : 0;
  const TGrayLevelRow& row =
      GrayLevelTable[level > kMaxAntiAliasLevel ? kMaxAntiAliasLevel : level];
  return raw < row.size() ? row[raw] : 255;
}

}  // namespace orvi
