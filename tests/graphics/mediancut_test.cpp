// The median-cut quantiser: its histogram cells, its split rules, and the palettes it makes.

#include "graphics/mediancut.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "quantize_pictures.h"
#include "support/error_of.h"

namespace {

using orvi::TChannel;
using orvi::TDIB;
using orvi::TMedianCut;
using orvi::test::MakePicture;
using orvi::test::PixelBytes;
using orvi::test::TRgb;

using TQuantize = std::unique_ptr<TDIB> (*)(const TDIB&, std::int32_t);
// Pairs a whole quantising function with the rule and cell set that go to TMedianCut::Build, so a
// test can look at the finished picture and at the class's own tables for the same variant.
struct TVariant {
  const char* Name;
  TQuantize Quantize;
  orvi::TSplitRule Rule;
  orvi::TMedianCutCells Cells;
};
// Some tests pick entries by position: 0 and 1 are the undithered, compact forms and 3 is dithered
// variance. Reordering the table changes what they check.
const TVariant kVariants[] = {
    {"range", orvi::QuantizeMedianCutRange, orvi::TSplitRule::Range,
     orvi::TMedianCutCells::Compact},
    {"variance", orvi::QuantizeMedianCutVariance, orvi::TSplitRule::Variance,
     orvi::TMedianCutCells::Compact},
    {"dithered range", orvi::DitherMedianCutRange, orvi::TSplitRule::Range,
     orvi::TMedianCutCells::All},
    {"dithered variance", orvi::DitherMedianCutVariance, orvi::TSplitRule::Variance,
     orvi::TMedianCutCells::All},
};

// Packs red into bits 16 to 23, green into 8 to 15 and blue into the low byte, the order CellOf
// and AddColor are given here: {17, 202, 99} becomes 0x11CA63.
std::uint32_t ColorOf(TRgb c) {
  return std::uint32_t{c.R} << 16 | std::uint32_t{c.G} << 8 | c.B;
}

orvi::TColorEntry EntryOf(TRgb c) {
  return orvi::TColorEntry{c.R, c.G, c.B};
}

TEST(MedianCut, CellOfAColourIsSixSixFiveBits) {
  struct TCase {
    std::uint32_t Color;
    std::int32_t Cell;
  };
  // A cell is (R >> 2) * 2048 + (G >> 2) * 32 + (B >> 3). For 0x804020 that is 32, 16 and 4, so
  // cell 66052. 0x030307 sets just the bits that are dropped and stays in cell 0; the next three
  // cases each step one channel into its next cell.
  const TCase cases[] = {
      {0x000000, 0},         {0x030307, 0},
      {0x040000, 2048},      {0x000400, 32},
      {0x000008, 1},         {0xFFFFFF, 131071},
      {0xFC0000, 63 * 2048}, {0x00FC00, 63 * 32},
      {0x0000F8, 31},        {0x804020, 32 * 2048 + 16 * 32 + 4},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TMedianCut::CellOf(c.Color), c.Cell) << std::hex << c.Color;
}

// Bits 0: one entry, the mean of the pixels weighted by their counts (each colour here is alone
// in its cell, so a cell's colour is its pixels' colour).
TEST(MedianCut, BitsZeroGivesTheCountWeightedMean) {
  std::mt19937 random(3);
  std::vector<TRgb> colours;
  std::set<std::int32_t> cells;
  while (colours.size() < 12) {
    const std::uint32_t v = random();
    const TRgb c{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                 static_cast<std::uint8_t>(v >> 16)};
    // A colour whose cell is already taken is dropped and another drawn, so the loop ends with 12
    // colours in 12 different cells.
    if (cells.insert(TMedianCut::CellOf(ColorOf(c))).second) colours.push_back(c);
  }
  const int w = 31, h = 19;
  std::int64_t sum[3] = {0, 0, 0};
  std::vector<TRgb> pixels;
  // The square root of 0..143, cut to a whole number, is 0..11. Index k comes from the values k *
  // k up to (k + 1) * (k + 1) - 1, which is 2k + 1 of the 144: one for colour 0, 23 for colour 11.
  for (int i = 0; i < w * h; ++i) {
    // Uneven counts: colour k about k + 1 times as often as colour 0.
    const TRgb c = colours[static_cast<std::size_t>(std::sqrt(random() % 144))];
    pixels.push_back(c);
    sum[0] += c.R, sum[1] += c.G, sum[2] += c.B;
  }
  const auto picture = MakePicture(w, h, [&](int x, int y) { return pixels[y * w + x]; });
  // The expected mean is cut down, not rounded: a sum of 1000 over the 589 pixels gives 1.
  const orvi::TColorEntry mean{static_cast<std::uint8_t>(sum[0] / (w * h)),
                               static_cast<std::uint8_t>(sum[1] / (w * h)),
                               static_cast<std::uint8_t>(sum[2] / (w * h))};
  for (const TVariant& v : kVariants) {
    SCOPED_TRACE(v.Name);
    const auto result = v.Quantize(*picture, 0);
    EXPECT_EQ(result->ColorTable[0], mean);
    for (int i = 1; i < 256; ++i) ASSERT_EQ(result->ColorTable[i], orvi::TColorEntry{}) << i;
    EXPECT_EQ(PixelBytes(*result), std::vector<std::uint8_t>(w * h, 0));
  }
}

// A picture of one colour never splits: one entry, that colour.
TEST(MedianCut, OneColourAtBitsEightGivesOneEntry) {
  for (const TRgb c : {TRgb{0, 0, 0}, TRgb{255, 255, 255}, TRgb{17, 202, 99}}) {
    const auto picture = MakePicture(13, 7, [&](int, int) { return c; });
    // Compact variants only: over all cells, the cells without pixels take part as well, and one
    // colour no longer means one cell.
    for (const TVariant& v : {kVariants[0], kVariants[1]}) {
      SCOPED_TRACE(v.Name);
      TMedianCut cut;
      // The quantising function hands back only a picture, so the same 91 pixels are also fed to a
      // cutter whose ColorCount can be read.
      for (int i = 0; i < 13 * 7; ++i) cut.AddColor(ColorOf(c));
      cut.Build(8, v.Cells, v.Rule);
      EXPECT_EQ(cut.ColorCount, 1);
      const auto result = v.Quantize(*picture, 8);
      EXPECT_EQ(result->ColorTable[0], EntryOf(c));
      EXPECT_EQ(result->ColorTable[1], orvi::TColorEntry{});
      EXPECT_EQ(PixelBytes(*result), std::vector<std::uint8_t>(13 * 7, 0));
    }
  }
}

// Two colours apart in one channel: the first split parts them, and the upper half comes first.
TEST(MedianCut, FirstSplitPartsTheWidestChannelUpperHalfFirst) {
  struct TCase {
    TRgb Low, High;
  };
  // In the last two cases all three channels differ, but one spread is clearly the largest: 200 in
  // green, then 192 in blue. High holds the larger value in that channel, so it must come out as
  // entry 0.
  const TCase cases[] = {
      {{0, 0, 0}, {200, 0, 0}},      {{0, 0, 0}, {0, 100, 0}},   {{0, 0, 0}, {0, 0, 240}},
      {{10, 20, 30}, {40, 220, 60}}, {{8, 8, 8}, {64, 60, 200}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int{c.High.R} << ", " << int{c.High.G} << ", " << int{c.High.B});
    const auto picture = MakePicture(8, 2, [&](int x, int) { return x < 5 ? c.Low : c.High; });
    // Not the dithered range form: over all cells, its ranges are those of the whole cube.
    for (const TVariant& v : {kVariants[0], kVariants[1], kVariants[3]}) {
      SCOPED_TRACE(v.Name);
      const auto result = v.Quantize(*picture, 1);
      EXPECT_EQ(result->ColorTable[0], EntryOf(c.High));
      EXPECT_EQ(result->ColorTable[1], EntryOf(c.Low));
      const auto bytes = PixelBytes(*result);
      // Each row is five Low pixels, index 1, then three High pixels, index 0. The exact indices
      // are asked only of the undithered forms; the dithered one is held to its palette.
      if (v.Cells == orvi::TMedianCutCells::Compact) {
        EXPECT_EQ(bytes,
                  (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0}));
      }
    }
  }
}

// Tries all 16,777,216 triples, because the ties are what could go wrong: 1.2 * 7 and 1.4 * 6 are
// both 8.4, and a rounding error on either side would pick another channel.
TEST(MedianCut, RangeRuleIsTheScaledComparison) {
  // The rule as written with the factors in extended precision, against the whole ratios used.
  const auto scaled = [](long double r, long double g, long double b) {
    if (1.2L * r >= 1.4L * g && 1.2L * r >= b) return TChannel::Red;
    // If red beats green here yet failed the line above, blue must have beaten red. Otherwise blue
    // has to beat green outright, so a tie of those two goes to green.
    if (1.2L * r > 1.4L * g || b > 1.4L * g) return TChannel::Blue;
    return TChannel::Green;
  };
  // Differences are counted and checked once after the loops, so a broken rule gives one failure
  // and not millions.
  int differences = 0;
  for (int r = 0; r < 256; ++r) {
    for (int g = 0; g < 256; ++g) {
      for (int b = 0; b < 256; ++b) {
        if (orvi::RangeSplitChannel(r, g, b) != scaled(r, g, b)) ++differences;
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(MedianCut, VarianceRuleAtAndAroundItsTies) {
  struct TCase {
    std::int64_t R, G, B;
    TChannel Want;
  };
  // {4, 3, 6} and {1000000, 750000, 1500000} have the same proportions and both give red, so the
  // tie must hold at any scale. One more unit of blue, {4, 3, 7}, turns the choice.
  const TCase cases[] = {
      {0, 0, 0, TChannel::Red},       {4, 3, 6, TChannel::Red},
      {4, 3, 7, TChannel::Blue},      {4, 4, 0, TChannel::Green},
      {3, 3, 5, TChannel::Blue},      {0, 1, 1, TChannel::Green},
      {0, 2, 4, TChannel::Blue},      {0, 2, 3, TChannel::Green},
      {100, 74, 151, TChannel::Blue}, {1000000, 750000, 1500000, TChannel::Red},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(orvi::VarianceSplitChannel(c.R, c.G, c.B), c.Want) << c.R << " " << c.G << " " << c.B;
  }
}

// Built over all cells, every cell has an index into the palette; built compact, the cells of no
// colour have 0.
TEST(MedianCut, LookupTableCoversTheCellsTakingPart) {
  const auto picture = orvi::test::RandomPicture(50, 40, 8);
  for (const TVariant& v : kVariants) {
    SCOPED_TRACE(v.Name);
    TMedianCut cut;
    // The cells that received at least one pixel, kept apart from the cutter so its table can be
    // checked against them.
    std::set<std::int32_t> counted;
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 50; ++x) {
        const std::uint32_t c = ColorOf(orvi::test::PixelOf(*picture, x, y));
        cut.AddColor(c);
        counted.insert(TMedianCut::CellOf(c));
      }
    }
    cut.Build(6, v.Cells, v.Rule);
    EXPECT_LE(cut.ColorCount, 64);
    std::set<int> used;
    for (std::int32_t i = 0; i < TMedianCut::kCellCount; ++i) {
      // ASSERT leaves the test at the first bad cell; EXPECT could report up to 131072 of them for
      // each variant.
      ASSERT_LT(cut.LookupTable[i], cut.ColorCount) << i;
      if (v.Cells == orvi::TMedianCutCells::Compact && !counted.count(i)) {
        ASSERT_EQ(cut.LookupTable[i], 0) << i;
      }
      used.insert(cut.LookupTable[i]);
    }
    // Every index seen is below ColorCount, so equal sizes mean that no palette entry is without a
    // cell.
    EXPECT_EQ(static_cast<int>(used.size()), cut.ColorCount);
    // The cells keep their numbers through the reordering.
    std::set<std::int32_t> numbers;
    // A number lost or held twice would leave the set smaller than kCellCount.
    for (const auto& cell : cut.Cells) numbers.insert(cell.CellNumber);
    EXPECT_EQ(static_cast<std::int32_t>(numbers.size()), TMedianCut::kCellCount);
  }
}

// Bits above 8 would give more entries than a palette holds: they are taken as 8.
TEST(MedianCut, BitsAboveEightAreTakenAsEight) {
  const auto picture = orvi::test::RandomPicture(64, 64, 12);
  for (const TVariant& v : kVariants) {
    SCOPED_TRACE(v.Name);
    const auto eight = v.Quantize(*picture, 8);
    // If a bit count reached a shift uncapped, 1 << 1000000 would be undefined, so the large
    // values check that the cap comes first.
    for (const int bits : {9, 16, 31, 1000000}) {
      const auto more = v.Quantize(*picture, bits);
      EXPECT_EQ(more->ColorTable, eight->ColorTable) << bits;
      EXPECT_EQ(PixelBytes(*more), PixelBytes(*eight)) << bits;
    }
    TMedianCut cut;
    for (int y = 0; y < 64; ++y) {
      for (int x = 0; x < 64; ++x) cut.AddColor(ColorOf(orvi::test::PixelOf(*picture, x, y)));
    }
    // Build is called directly as well, since it has to apply the cap itself. More than 128
    // entries shows that 9 was not taken as 7 or less, and at most 256 that it was not taken as 9.
    cut.Build(9, v.Cells, v.Rule);
    EXPECT_LE(cut.ColorCount, 256);
    EXPECT_GT(cut.ColorCount, 128);
  }
}

// Only negative bit counts raise, as those above 8 are capped. Each loop keeps the other argument
// valid, a 24-bit picture or 4 bits, so the error text can come from one cause only.
TEST(MedianCut, ArgumentsOutsideTheRangesRaise) {
  const auto picture = orvi::test::RandomPicture(4, 4, 1);
  for (const TVariant& v : kVariants) {
    SCOPED_TRACE(v.Name);
    for (const int bits : {-1, -100}) {
      EXPECT_EQ(orvi::test::ErrorOf([&] { v.Quantize(*picture, bits); }), orvi::kQuantizeBitsError);
    }
    for (const int depth : {8, 15, 16, 32}) {
      TDIB other;
      other.SetSize(4, 4, depth);
      EXPECT_EQ(orvi::test::ErrorOf([&] { v.Quantize(other, 4); }), orvi::kQuantizeBitCountError)
          << depth;
    }
  }
}

}  // namespace
