// What every quantiser keeps to, on random pictures and on photographs: palettes within their
// bounds, every pixel an index inside its palette, the rest of the table black, the same result
// every time, and an empty picture giving an empty one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "graphics/bitmapfilter.h"
#include "graphics/mediancut.h"
#include "graphics/octree.h"
#include "quantize_pictures.h"

namespace {

using orvi::TDIB;
using orvi::test::MakePicture;
using orvi::test::PixelBytes;
using orvi::test::TRgb;

// Pictures() gathers five synthetic pictures and any photographs found, and three of the tests run
// them all through the quantisers. The palette tests also fill a TOctree or TMedianCut by hand
// from the same pixels in row order, and take its colour count and palette as the expectation for
// the one-call function. CheckIndexed returns a message instead of asserting, so the caller's
// SCOPED_TRACE lines name the picture and setting. ColorAt packs a pixel stored blue first into
// 0xRRGGBB, the form AddColor is given: bytes 10, 20, 30 become 0x1E140A.
std::uint32_t ColorAt(const TDIB& picture, int x, int y) {
  const std::uint8_t* p = picture.GetScanLine(y) + 3 * x;
  return std::uint32_t{p[2]} << 16 | std::uint32_t{p[1]} << 8 | p[0];
}

struct TPicture {
  std::string Name;
  std::unique_ptr<TDIB> Picture;
};

// The first two pictures hold at most 1 and 21 colours, fewer than the larger palettes asked for,
// so palettes that come out short are covered too.
std::vector<TPicture> Pictures() {
  std::vector<TPicture> pictures;
  pictures.push_back({"1 x 1", orvi::test::RandomPicture(1, 1, 1)});
  pictures.push_back({"7 x 3", orvi::test::RandomPicture(7, 3, 2)});
  pictures.push_back({"noise 96 x 80", orvi::test::RandomPicture(96, 80, 3)});
  // No channel wraps: red ends at 238, green at 89, blue at 104. Red and green alone tell all
  // 10800 pixels apart, so every palette size has to merge colours.
  pictures.push_back({"gradient", MakePicture(120, 90, [](int x, int y) {
                        return TRgb{static_cast<std::uint8_t>(x * 2), static_cast<std::uint8_t>(y),
                                    static_cast<std::uint8_t>((x + y) / 2)};
                      })});
  std::mt19937 random(4);
  // Five colours at most, red 0 to 240 and blue 255 down to 55. The generator is captured by
  // reference so that it advances from pixel to pixel.
  pictures.push_back({"few colours", MakePicture(60, 40, [&](int, int) {
                        const int k = static_cast<int>(random() % 5);
                        return TRgb{static_cast<std::uint8_t>(k * 60), 40,
                                    static_cast<std::uint8_t>(255 - k * 50)};
                      })});
  for (auto& photo : orvi::test::DebianPhotos()) {
    pictures.push_back({photo.Name, std::move(photo.Picture)});
  }
  return pictures;
}

// Every pixel below `count`, every table entry from `count` on black; "" when so.
std::string CheckIndexed(const TDIB& result, const TDIB& source, int count) {
  // Depth comes first because the index loop below takes each byte for one pixel, which holds only
  // at 8 bits.
  if (result.GetBitCount() != 8) return "not 8-bit";
  if (result.GetWidth() != source.GetWidth() || result.GetHeight() != source.GetHeight()) {
    return "another size";
  }
  // At count 256 neither loop can fail: a byte cannot reach 256, and no table entry is left to
  // look at.
  for (const std::uint8_t i : PixelBytes(result)) {
    if (i >= count) return "index " + std::to_string(i) + " outside " + std::to_string(count);
  }
  for (int i = count; i < 256; ++i) {
    if (!(result.ColorTable[i] == orvi::TColorEntry{})) return "entry beyond the palette";
  }
  return "";
}

TEST(QuantizeProperties, OctreePalettesAndIndices) {
  for (const TPicture& p : Pictures()) {
    SCOPED_TRACE(p.Name);
    const TDIB& picture = *p.Picture;
    for (const int colors : {2, 3, 16, 100, 256}) {
      SCOPED_TRACE(colors);
      orvi::TOctree tree;
      for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) tree.AddColor(ColorAt(picture, x, y));
      }
      tree.Reduce(colors);
      // ASSERT, since the count is the bound for the checks below. It may fall short of `colors`:
      // a one-pixel picture cannot fill 256 leaves.
      ASSERT_LE(tree.LeafCount, colors);
      ASSERT_GE(tree.LeafCount, 1);
      const auto result = orvi::QuantizeOctree(picture, colors);
      // The tree's own count is the stricter limit: with 16 asked for and 5 leaves, index 5
      // already fails and entries 5 to 255 must be black.
      EXPECT_EQ(CheckIndexed(*result, picture, tree.LeafCount), "");
      EXPECT_EQ(result->ColorTable, orvi::ColorTableOf(tree.GetPalette()));
      const auto again = orvi::QuantizeOctree(picture, colors);
      EXPECT_EQ(PixelBytes(*again), PixelBytes(*result));
      EXPECT_EQ(again->ColorTable, result->ColorTable);
    }
  }
}

TEST(QuantizeProperties, MedianCutPalettesAndIndices) {
  // Ties each one-call function to the rule and cell choice that the hand-made cut must use; with
  // another pairing the counts or palettes could differ.
  struct TVariant {
    const char* Name;
    std::unique_ptr<TDIB> (*Quantize)(const TDIB&, std::int32_t);
    orvi::TSplitRule Rule;
    orvi::TMedianCutCells Cells;
  };
  const TVariant variants[] = {
      {"range", orvi::QuantizeMedianCutRange, orvi::TSplitRule::Range,
       orvi::TMedianCutCells::Compact},
      {"variance", orvi::QuantizeMedianCutVariance, orvi::TSplitRule::Variance,
       orvi::TMedianCutCells::Compact},
      {"dithered range", orvi::DitherMedianCutRange, orvi::TSplitRule::Range,
       orvi::TMedianCutCells::All},
      {"dithered variance", orvi::DitherMedianCutVariance, orvi::TSplitRule::Variance,
       orvi::TMedianCutCells::All},
  };
  for (const TPicture& p : Pictures()) {
    SCOPED_TRACE(p.Name);
    const TDIB& picture = *p.Picture;
    for (const TVariant& v : variants) {
      SCOPED_TRACE(v.Name);
      for (const int bits : {0, 1, 3, 5, 8, 9}) {
        SCOPED_TRACE(bits);
        orvi::TMedianCut cut;
        for (int y = 0; y < picture.GetHeight(); ++y) {
          for (int x = 0; x < picture.GetWidth(); ++x) cut.AddColor(ColorAt(picture, x, y));
        }
        cut.Build(bits, v.Cells, v.Rule);
        // The bit count is held to 8: 9 allows 256 colours, not 512, as an index has to fit a
        // byte. With 0 the two bounds leave exactly one colour.
        ASSERT_LE(cut.ColorCount, 1 << std::min(bits, 8));
        ASSERT_GE(cut.ColorCount, 1);
        const auto result = v.Quantize(picture, bits);
        EXPECT_EQ(CheckIndexed(*result, picture, cut.ColorCount), "");
        EXPECT_EQ(result->ColorTable, cut.GetPalette());
        const auto again = v.Quantize(picture, bits);
        EXPECT_EQ(PixelBytes(*again), PixelBytes(*result));
      }
    }
  }
}

TEST(QuantizeProperties, StaticPaletteIndices) {
  for (const TPicture& p : Pictures()) {
    SCOPED_TRACE(p.Name);
    const auto result = orvi::QuantizeStaticPalette(*p.Picture);
    EXPECT_EQ(CheckIndexed(*result, *p.Picture, orvi::kStaticPaletteCount), "");
    // The palette does not depend on the picture, so the whole table must match even for a single
    // pixel.
    EXPECT_EQ(result->ColorTable, orvi::StaticPalette());
    EXPECT_EQ(PixelBytes(*orvi::QuantizeStaticPalette(*p.Picture)), PixelBytes(*result));
  }
}

// The mapped photograph stays near the photograph: a bound on the mean error per channel, well
// above what each quantiser gives (about 2 with a palette made for the picture, about 17 with the
// fixed one, whose dithering trades each pixel's error for the mean's) and well below what a
// wrong mapping gives.
TEST(QuantizeProperties, PhotographsStayNearThemselves) {
  auto photos = orvi::test::DebianPhotos();
  // Skipping reports that nothing was measured; without photographs the loop would run zero times
  // and the test would pass.
  if (photos.empty()) GTEST_SKIP() << "wx3.2-examples is not installed";
  for (const auto& photo : photos) {
    SCOPED_TRACE(photo.Name);
    const TDIB& picture = *photo.Picture;
    struct TResult {
      const char* Name;
      std::unique_ptr<TDIB> Picture;
      double Bound;
    };
    const TResult results[] = {
        {"octree", orvi::QuantizeOctree(picture, 256), 4},
        {"range", orvi::QuantizeMedianCutRange(picture, 8), 4},
        {"variance", orvi::QuantizeMedianCutVariance(picture, 8), 4},
        {"dithered range", orvi::DitherMedianCutRange(picture, 8), 4},
        {"dithered variance", orvi::DitherMedianCutVariance(picture, 8), 4},
        {"fixed palette", orvi::QuantizeStaticPalette(picture), 20},
    };
    for (const TResult& r : results) {
      SCOPED_TRACE(r.Name);
      const TDIB& result = *r.Picture;
      double error = 0;
      for (int y = 0; y < picture.GetHeight(); ++y) {
        for (int x = 0; x < picture.GetWidth(); ++x) {
          const std::uint32_t c = ColorAt(picture, x, y);
          const orvi::TColorEntry e = result.ColorTable[result.GetScanLine(y)[x]];
          // The casts to int matter: in unsigned arithmetic a channel of 10 against 12 would wrap
          // to a huge value instead of giving a difference of 2.
          error += std::abs(int(c >> 16 & 0xFF) - e.R) + std::abs(int(c >> 8 & 0xFF) - e.G) +
                   std::abs(int(c & 0xFF) - e.B);
        }
      }
      // A total of 12 over two pixels is 12 / 6 = 2 per channel. The leading 3.0 keeps the whole
      // product in double.
      const double mean = error / (3.0 * picture.GetWidth() * picture.GetHeight());
      EXPECT_LT(mean, r.Bound);
    }
  }
}

TEST(QuantizeProperties, AnEmptyPictureGivesAnEmptyOne) {
  TDIB empty;
  empty.SetSize(0, 0, 24);
  ASSERT_EQ(empty.GetBitCount(), 24);
  const std::pair<const char*, std::unique_ptr<TDIB>> results[] = {
      {"octree", orvi::QuantizeOctree(empty, 256)},
      {"range", orvi::QuantizeMedianCutRange(empty, 8)},
      {"variance", orvi::QuantizeMedianCutVariance(empty, 8)},
      {"dithered range", orvi::DitherMedianCutRange(empty, 8)},
      {"dithered variance", orvi::DitherMedianCutVariance(empty, 8)},
      {"fixed palette", orvi::QuantizeStaticPalette(empty)},
  };
  for (const auto& [name, result] : results) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(result->IsEmpty());
    EXPECT_EQ(result->GetBitCount(), 8);
  }
  orvi::TQuantizeToStaticColor quantizer;
  // Error diffusion yields colours, not indices, so its empty result is expected at 24 bits where
  // the six above have 8.
  const auto diffused = orvi::DiffuseErrors(empty, quantizer);
  EXPECT_TRUE(diffused->IsEmpty());
  EXPECT_EQ(diffused->GetBitCount(), 24);
}

}  // namespace
