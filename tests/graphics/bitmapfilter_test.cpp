// The neighbourhood filter, error diffusion through it, and the fixed palette.

#include "graphics/bitmapfilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "graphics/mediancut.h"
#include "graphics/octree.h"
#include "quantize_pictures.h"
#include "support/error_of.h"

namespace {

using orvi::TDIB;
using orvi::test::MakePicture;
using orvi::test::PixelBytes;
using orvi::test::PixelOf;
using orvi::test::RandomPicture;
using orvi::test::TRgb;

// What a callback saw: the 11 x 33 bytes of its window at every pixel.
struct TSeen {
  int Width = 0;
  std::vector<std::vector<std::uint8_t>> Windows;  // index y x width + x
};

void RecordWindow(std::int32_t x, std::int32_t y, std::uint8_t* const* rows, std::uint8_t* pixel,
                  void* data) {
  auto& seen = *static_cast<TSeen*>(data);
  std::vector<std::uint8_t> window;
  for (int k = 0; k < orvi::kFilterRows; ++k) window.insert(window.end(), rows[k], rows[k] + 33);
  seen.Windows[static_cast<std::size_t>(y) * seen.Width + x] = window;
  // The result: the pixel's own bytes, turned round.
  pixel[0] = rows[5][17];
  pixel[1] = rows[5][16];
  pixel[2] = rows[5][15];
}

// The window is the neighbourhood of the pixel, with zeros for what lies outside the picture:
// 15 bytes beyond either end of a row and whole rows above the top and below the bottom.
TEST(FilterBitmap, WindowIsTheNeighbourhoodWithZerosOutside) {
  struct TCase {
    int Width, Height;
  };
  const TCase cases[] = {{1, 1}, {3, 2}, {6, 1}, {13, 14}, {2, 20}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    // Every byte of the picture is at least 1, so that no zero of the window can be a pixel's.
    const auto source = MakePicture(c.Width, c.Height, [](int x, int y) {
      return TRgb{static_cast<std::uint8_t>(1 + x), static_cast<std::uint8_t>(1 + y),
                  static_cast<std::uint8_t>(100 + x + 7 * y)};
    });
    const auto before = PixelBytes(*source);
    TSeen seen;
    seen.Width = c.Width;
    seen.Windows.resize(static_cast<std::size_t>(c.Width) * c.Height);
    const auto result = orvi::FilterBitmap(*source, RecordWindow, &seen);

    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        const auto& window = seen.Windows[static_cast<std::size_t>(y) * c.Width + x];
        ASSERT_EQ(window.size(), 11u * 33u);
        for (int k = 0; k < 11; ++k) {
          for (int j = 0; j < 33; ++j) {
            const int sx = x - 5 + j / 3, sy = y - 5 + k;
            std::uint8_t want = 0;
            if (sx >= 0 && sx < c.Width && sy >= 0 && sy < c.Height) {
              want = source->GetScanLine(sy)[3 * sx + j % 3];
            }
            ASSERT_EQ(window[static_cast<std::size_t>(k) * 33 + j], want)
                << "pixel (" << x << ", " << y << "), window row " << k << " byte " << j;
          }
        }
        const TRgb p = PixelOf(*source, x, y);
        EXPECT_EQ(PixelOf(*result, x, y), (TRgb{p.B, p.G, p.R}));
      }
    }
    EXPECT_EQ(result->GetBitCount(), 24);
    EXPECT_EQ(PixelBytes(*source), before);
  }
}

// Writes into the window reach the later calls (and never the source): each call adds its x + 1
// to its pixel's first byte in every row below it inside the window.
void AddBelow(std::int32_t x, std::int32_t, std::uint8_t* const* rows, std::uint8_t* pixel, void*) {
  for (int c = 0; c < 3; ++c) pixel[c] = rows[5][15 + c];
  for (int k = 6; k < 11; ++k) rows[k][15] = static_cast<std::uint8_t>(rows[k][15] + x + 1);
}

TEST(FilterBitmap, WritesIntoTheWindowReachLaterPixels) {
  const auto source = RandomPicture(9, 12, 5);
  const auto before = PixelBytes(*source);
  const auto result = orvi::FilterBitmap(*source, AddBelow, nullptr);
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 9; ++x) {
      // The rows y - 5 .. y - 1 each added x + 1 (those above the top added nothing).
      const int adds = std::min(y, 5);
      const auto want = static_cast<std::uint8_t>(PixelOf(*source, x, y).B + adds * (x + 1));
      EXPECT_EQ(PixelOf(*result, x, y).B, want) << x << ", " << y;
      EXPECT_EQ(PixelOf(*result, x, y).G, PixelOf(*source, x, y).G);
    }
  }
  EXPECT_EQ(PixelBytes(*source), before);
}

void ThrowAtSecondRow(std::int32_t x, std::int32_t y, std::uint8_t* const*, std::uint8_t* pixel,
                      void*) {
  if (y == 1 && x == 2) throw orvi::EOrviError("stop here");
  pixel[0] = pixel[1] = pixel[2] = 0;
}

// What the filter made is freed when the callback's error passes (the sanitizer build's leak
// check sees it).
TEST(FilterBitmap, AnErrorOfTheCallbackPassesOut) {
  const auto source = RandomPicture(5, 4, 1);
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::FilterBitmap(*source, ThrowAtSecondRow, nullptr); }),
            "stop here");
}

// A quantizer whose error escapes after some pixels.
class TFailingQuantizer : public orvi::TQuantizeColor {
 public:
  void MapColor(std::uint8_t* pixel, std::uint32_t) override {
    if (++m_calls == 7) throw orvi::EOrviError("quantizer failed");
    pixel[0] = pixel[1] = pixel[2] = 0;
  }

 private:
  int m_calls = 0;
};

TEST(FilterBitmap, AnErrorOfTheQuantizerPassesOutOfDiffuseErrors) {
  const auto source = RandomPicture(5, 4, 2);
  TFailingQuantizer quantizer;
  EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DiffuseErrors(*source, quantizer); }),
            "quantizer failed");
}

TEST(FilterBitmap, OnlyTwentyFourBitPicturesAreFiltered) {
  for (const int bits : {1, 4, 8, 15, 16, 32}) {
    SCOPED_TRACE(bits);
    TDIB picture;
    picture.SetSize(4, 3, bits);
    orvi::TQuantizeToStaticColor quantizer;
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::FilterBitmap(picture, RecordWindow, nullptr); }),
              orvi::kFilterBitCountError);
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::DiffuseErrors(picture, quantizer); }),
              orvi::kFilterBitCountError);
    EXPECT_EQ(orvi::test::ErrorOf([&] { orvi::QuantizeStaticPalette(picture); }),
              orvi::kFilterBitCountError);
  }
}

// The Floyd-Steinberg diffusion written over the whole picture at once, as a second reading of
// the rule: each pixel's error goes straight into a full copy of the picture.
std::vector<TRgb> ReferenceDiffusion(const TDIB& source, orvi::TQuantizeColor& quantizer) {
  const int w = source.GetWidth(), h = source.GetHeight();
  std::vector<int> work(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const TRgb p = PixelOf(source, x, y);
      int* v = &work[(static_cast<std::size_t>(y) * w + x) * 3];
      v[0] = p.R, v[1] = p.G, v[2] = p.B;
    }
  }
  std::vector<TRgb> out;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int* v = &work[(static_cast<std::size_t>(y) * w + x) * 3];
      std::uint8_t q[3];
      quantizer.MapColor(q, static_cast<std::uint32_t>(v[0] << 16 | v[1] << 8 | v[2]));
      const int qc[3] = {q[2], q[1], q[0]};
      out.push_back(TRgb{q[2], q[1], q[0]});
      const struct { int Dx, Dy, W; } spread[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
      for (const auto& s : spread) {
        const int nx = x + s.Dx, ny = y + s.Dy;
        if (nx < 0 || nx >= w || ny >= h) continue;
        int* n = &work[(static_cast<std::size_t>(ny) * w + nx) * 3];
        for (int c = 0; c < 3; ++c) {
          const int e = qc[c] - v[c];
          // The error scaled by the weight in sixteenths, truncated toward zero, then clamped.
          const int scaled = e >= 0 ? (e * s.W) / 16 : -((-e * s.W) / 16);
          n[c] = std::clamp(n[c] - scaled, 0, 255);
        }
      }
    }
  }
  return out;
}

// Picks the nearest of a few fixed colours.
class TFourColours : public orvi::TQuantizeColor {
 public:
  void MapColor(std::uint8_t* pixel, std::uint32_t color) override {
    const int r = color >> 16 & 0xFF, g = color >> 8 & 0xFF, b = color & 0xFF;
    static constexpr int kColours[4][3] = {
        {0, 0, 0}, {255, 255, 255}, {200, 30, 90}, {20, 160, 230}};
    int best = 0, bestDistance = 1 << 30;
    for (int i = 0; i < 4; ++i) {
      const int dr = r - kColours[i][0], dg = g - kColours[i][1], db = b - kColours[i][2];
      const int d = dr * dr + dg * dg + db * db;
      if (d < bestDistance) best = i, bestDistance = d;
    }
    pixel[0] = static_cast<std::uint8_t>(kColours[best][2]);
    pixel[1] = static_cast<std::uint8_t>(kColours[best][1]);
    pixel[2] = static_cast<std::uint8_t>(kColours[best][0]);
  }
};

TEST(FilterBitmap, DiffusionAgreesWithTheWholePictureReading) {
  struct TCase {
    int Width, Height;
    std::uint32_t Seed;
  };
  const TCase cases[] = {{1, 1, 1}, {1, 9, 2}, {9, 1, 3}, {17, 13, 4}, {64, 48, 5}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Width << " x " << c.Height);
    const auto source = RandomPicture(c.Width, c.Height, c.Seed);
    TFourColours four;
    orvi::TQuantizeToStaticColor fixed;
    for (orvi::TQuantizeColor* quantizer :
         {static_cast<orvi::TQuantizeColor*>(&four), static_cast<orvi::TQuantizeColor*>(&fixed)}) {
      const auto want = ReferenceDiffusion(*source, *quantizer);
      const auto got = orvi::DiffuseErrors(*source, *quantizer);
      for (int y = 0; y < c.Height; ++y) {
        for (int x = 0; x < c.Width; ++x) {
          ASSERT_EQ(PixelOf(*got, x, y), want[static_cast<std::size_t>(y) * c.Width + x])
              << x << ", " << y;
        }
      }
    }
  }
}

// A pixel's error never reaches the row above nor the pixels left of it on its row: two pictures
// that differ only from pixel (x, y) on, in reading order, give the same results before it. The
// quantizers are fixed beforehand (the median cut's is built from the first picture), so that
// only the diffusion can carry the difference.
TEST(FilterBitmap, ErrorsNeverTravelUpOrLeft) {
  std::mt19937 random(77);
  const int w = 23, h = 17;
  for (int trial = 0; trial < 8; ++trial) {
    const int fx = static_cast<int>(random() % w), fy = static_cast<int>(random() % h);
    SCOPED_TRACE(testing::Message() << "differs from (" << fx << ", " << fy << ")");
    const auto a = RandomPicture(w, h, 100 + trial);
    const auto b = MakePicture(w, h, [&](int x, int y) {
      const TRgb p = PixelOf(*a, x, y);
      if (y < fy || (y == fy && x < fx)) return p;
      return TRgb{static_cast<std::uint8_t>(255 - p.R), static_cast<std::uint8_t>(p.G ^ 0x5A),
                  static_cast<std::uint8_t>(p.B + 97)};
    });
    const auto before = [&](int x, int y) { return y < fy || (y == fy && x < fx); };

    const auto sa = orvi::QuantizeStaticPalette(*a), sb = orvi::QuantizeStaticPalette(*b);
    orvi::TMedianCut cut;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const TRgb p = PixelOf(*a, x, y);
        cut.AddColor(std::uint32_t{p.R} << 16 | std::uint32_t{p.G} << 8 | p.B);
      }
    }
    cut.Build(5, orvi::TMedianCutCells::All, orvi::TSplitRule::Variance);
    orvi::TMedianCutQuantizeColor median(cut);
    TFourColours four;
    const auto ma = orvi::DiffuseErrors(*a, median), mb = orvi::DiffuseErrors(*b, median);
    const auto fa = orvi::DiffuseErrors(*a, four), fb = orvi::DiffuseErrors(*b, four);
    bool differsLater = false;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (!before(x, y)) {
          differsLater |= !(PixelOf(*fa, x, y) == PixelOf(*fb, x, y));
          continue;
        }
        ASSERT_EQ(sa->GetScanLine(y)[x], sb->GetScanLine(y)[x]) << x << ", " << y;
        ASSERT_EQ(PixelOf(*ma, x, y), PixelOf(*mb, x, y)) << x << ", " << y;
        ASSERT_EQ(PixelOf(*fa, x, y), PixelOf(*fb, x, y)) << x << ", " << y;
      }
    }
    // The pictures do differ where they were made to.
    EXPECT_TRUE(differsLater);
  }
}

TEST(StaticPalette, LevelsOfEveryChannel) {
  // The last value of each level and the first of the next.
  struct TCase {
    const char* Channel;
    std::uint8_t (*Level)(std::uint8_t);
    std::vector<int> LastOfLevel;
  };
  const TCase cases[] = {
      {"red", orvi::StaticRedLevel, {25, 76, 127, 178, 230, 255}},
      {"green", orvi::StaticGreenLevel, {21, 63, 106, 149, 192, 233, 255}},
      {"blue", orvi::StaticBlueLevel, {31, 95, 159, 223, 255}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Channel);
    int level = 0;
    for (int v = 0; v < 256; ++v) {
      EXPECT_EQ(c.Level(static_cast<std::uint8_t>(v)), level) << v;
      if (v == c.LastOfLevel[level]) ++level;
    }
    EXPECT_EQ(level, static_cast<int>(c.LastOfLevel.size()));
  }
}

TEST(StaticPalette, EntryOfEveryLevelTriple) {
  const int red[] = {0, 51, 102, 153, 204, 255};
  const int green[] = {0, 43, 85, 128, 171, 214, 255};
  const int blue[] = {0, 64, 128, 192, 255};
  const orvi::TColorTable& palette = orvi::StaticPalette();
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 7; ++g) {
      for (int b = 0; b < 5; ++b) {
        const int i = r * 35 + g * 5 + b;
        EXPECT_EQ(palette[i], (orvi::TColorEntry{static_cast<std::uint8_t>(red[r]),
                                                 static_cast<std::uint8_t>(green[g]),
                                                 static_cast<std::uint8_t>(blue[b])}))
            << i;
        // Each level's own value is inside its level.
        EXPECT_EQ(orvi::StaticPaletteIndex(palette[i].R, palette[i].G, palette[i].B), i);
      }
    }
  }
  for (int i = orvi::kStaticPaletteCount; i < 256; ++i) EXPECT_EQ(palette[i], orvi::TColorEntry{});
}

TEST(StaticPalette, PureRedAndMidGrey) {
  const auto red = orvi::QuantizeStaticPalette(*MakePicture(16, 9, [](int, int) {
    return TRgb{255, 0, 0};
  }));
  EXPECT_EQ(red->GetBitCount(), 8);
  EXPECT_EQ(red->ColorTable, orvi::StaticPalette());
  EXPECT_EQ(PixelBytes(*red), std::vector<std::uint8_t>(16 * 9, 175));

  const auto grey = orvi::QuantizeStaticPalette(*MakePicture(16, 9, [](int, int) {
    return TRgb{128, 128, 128};
  }));
  const auto bytes = PixelBytes(*grey);
  EXPECT_EQ(bytes[0], 122);
  // The diffused error moves the next pixels off the nearest entry.
  EXPECT_NE(bytes, std::vector<std::uint8_t>(16 * 9, 122));
}

// Floyd-Steinberg keeps a flat picture's mean colour. Errors of 2 or less pass nothing on (7 x 2
// div 16 is 0) and an error of 3 only 1 to the right, so the mean may stick up to 3 values off;
// without the diffusion it would be off by up to half a level step (32).
TEST(StaticPalette, DiffusionKeepsTheMeanOfAFlatPicture) {
  const int w = 64, h = 64;
  double worst[3] = {0, 0, 0};
  for (int v = 0; v < 256; ++v) {
    const auto c = static_cast<std::uint8_t>(v);
    // The three channels at once, each at another value.
    const TRgb flat{c, static_cast<std::uint8_t>(255 - v),
                    static_cast<std::uint8_t>((v * 7) & 0xFF)};
    const auto picture = MakePicture(w, h, [&](int, int) { return flat; });
    const auto result = orvi::QuantizeStaticPalette(*picture);
    double sum[3] = {0, 0, 0};
    for (const std::uint8_t i : PixelBytes(*result)) {
      const orvi::TColorEntry e = result->ColorTable[i];
      sum[0] += e.R, sum[1] += e.G, sum[2] += e.B;
    }
    const double want[3] = {static_cast<double>(flat.R), static_cast<double>(flat.G),
                            static_cast<double>(flat.B)};
    for (int k = 0; k < 3; ++k) worst[k] = std::max(worst[k], std::abs(sum[k] / (w * h) - want[k]));
  }
  for (int k = 0; k < 3; ++k) EXPECT_LE(worst[k], 3.0) << "channel " << k;
}

}  // namespace
