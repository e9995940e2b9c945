#pragma once

// The median-cut colour quantiser. Colours are counted in a histogram of 6-6-5 bits (131072 cells,
// the cell of a colour being (R shr 2) x 2048 + (G shr 2) x 32 + (B shr 3)), and the cells are
// split into at most 2^Bits runs, each a palette entry: a run is cut in two against the mean of
// one channel, chosen by the channels' ranges or by their variances.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/bitmapfilter.h"
#include "graphics/dib.h"

namespace orvi {

// One histogram cell.
struct TMedianCutCell {
  std::int32_t PaletteIndex = 0;
  std::int32_t CellNumber = 0;  // its own position, kept when the cells are reordered
  std::int32_t Count = 0;
  // Before Build the sums of the low bits (2 of red and green, 3 of blue) of the colours counted;
  // after it the cell's colour.
  std::uint32_t R = 0;
  std::uint32_t G = 0;
  std::uint32_t B = 0;
};
static_assert(sizeof(TMedianCutCell) == 24);

// How a run chooses the channel it is split by.
enum class TSplitRule {
  Range,     // the channel of the largest range, red and blue favoured over green
  Variance,  // the channel of the largest count-weighted variance
};

// Which cells take part in Build.
enum class TMedianCutCells {
  All,      // all 131072, so that every colour has an index (for error diffusion)
  Compact,  // only the cells that counted a colour
};

enum class TChannel { Red, Green, Blue };

// The channel a run of the given ranges (largest minus smallest cell colour) is split by: red
// when 1.2 dR >= 1.4 dG and 1.2 dR >= dB, else blue when 1.2 dR > 1.4 dG or dB > 1.4 dG, else
// green.
TChannel RangeSplitChannel(std::int64_t dR, std::int64_t dG, std::int64_t dB);
// The channel a run of the given variances is split by: red when 3 vR >= 4 vG and 3 vR >= 2 vB,
// else blue when 3 vR > 4 vG or 2 vB > 3 vG, else green.
TChannel VarianceSplitChannel(std::int64_t vR, std::int64_t vG, std::int64_t vB);

class TMedianCut {
 public:
  static constexpr std::int32_t kCellCount = 32 * 64 * 64;
  // A palette of more than 2^8 entries would not fit Colors nor an 8-bit picture.
  static constexpr std::int32_t kMaxBits = 8;

  // The histogram, empty, each cell numbered by its position.
  TMedianCut();

  static std::int32_t CellOf(std::uint32_t color);
  // Counts a colour (R x 65536 + G x 256 + B).
  void AddColor(std::uint32_t color);
  // Gives every cell its colour and splits the cells taking part into at most 2^bits runs, each
  // a palette entry; bits is taken as 0..kMaxBits. Call it once, after the last AddColor.
  void Build(std::int32_t bits, TMedianCutCells cells, TSplitRule rule);
  // The palette index of a colour's cell. After a compact Build, only the colours counted have
  // one (the others give 0).
  std::uint8_t Lookup(std::uint32_t color) const { return LookupTable[CellOf(color)]; }
  // The first ColorCount entries of Colors, the rest black.
  TColorTable GetPalette() const;

  // One palette entry as stored: blue, green, red, 0.
  struct TQuad {
    std::uint8_t Blue = 0;
    std::uint8_t Green = 0;
    std::uint8_t Red = 0;
    std::uint8_t Reserved = 0;
  };

  std::vector<TMedianCutCell> Cells;
  std::vector<std::uint8_t> LookupTable;
  std::int32_t ColorCount = 0;
  std::array<TQuad, 256> Colors{};

 private:
  void Split(std::int32_t start, std::int32_t end, std::int32_t depth);

  std::int32_t m_bits = 0;
  TSplitRule m_rule = TSplitRule::Range;
};

// Maps a colour to the palette colour of its median-cut cell.
class TMedianCutQuantizeColor : public TQuantizeColor {
 public:
  // Borrows the built histogram, which must outlive this.
  explicit TMedianCutQuantizeColor(const TMedianCut& cut);
  void MapColor(std::uint8_t* pixel, std::uint32_t color) override;

 private:
  const TMedianCut& m_cut;
  TColorTable m_palette;
};

// New 8-bit pictures of at most 2^bits palette entries (bits above 8 are taken as 8), each pixel
// the index of its source pixel's cell; the Dither forms diffuse the errors first. They raise
// kQuantizeBitsError for negative bits and kQuantizeBitCountError for a picture that is not 24-bit.
std::unique_ptr<TDIB> QuantizeMedianCutRange(const TDIB& bitmap, std::int32_t bits);
std::unique_ptr<TDIB> QuantizeMedianCutVariance(const TDIB& bitmap, std::int32_t bits);
std::unique_ptr<TDIB> DitherMedianCutRange(const TDIB& bitmap, std::int32_t bits);
std::unique_ptr<TDIB> DitherMedianCutVariance(const TDIB& bitmap, std::int32_t bits);

}  // namespace orvi
