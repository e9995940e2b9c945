// Resizing an image surface: the area-average shrink, the bilinear enlarge, the nearest-pixel
// path, the depth each ends at and the alpha plane; and 2x shrinks against ImageMagick's box
// filter, an implementation nobody here wrote.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dibsfc.h"
#include "quantize_pictures.h"
#include "support/temp_dir.h"

namespace {

using orvi::TDIB;
using orvi::TDIBSurface;

using TPixels = std::vector<std::uint32_t>;  // raw values, top row first

TPixels PixelsOf(const TDIB& dib) {
  TPixels out;
  for (int y = 0; y < dib.GetHeight(); ++y) {
    for (int x = 0; x < dib.GetWidth(); ++x) out.push_back(dib.GetPixel(x, y));
  }
  return out;
}

void Make(TDIB& dib, int width, int height, int bitCount, const TPixels& values) {
  dib.SetSize(width, height, bitCount);
  for (int i = 0; i < width * height; ++i) dib.SetPixel(i % width, i / width, values.at(i));
}

// A grey pixel of 24 bits.
constexpr std::uint32_t Grey(std::uint32_t v) {
  return v * 0x010101;
}

constexpr std::int64_t kNoKey = -1;
constexpr std::uint32_t kGreenKey = 0x00FF00;

struct TResizeCase {
  const char* Name;
  int Width, Height, BitCount;
  TPixels Source;
  int NewWidth, NewHeight;
  orvi::TResizeFilter Filter;
  std::int64_t Key;
  orvi::TResizeDepth Depth;
  int WantBitCount;
  TPixels Want;
};

// A colour table whose nearest entries are unambiguous for the greys 0, 50, 150 and 200: black,
// 200, 60 and 140, then red.
orvi::TColorTable SparseGreys() {
  orvi::TColorTable table;
  table.fill(orvi::TColorEntry{255, 0, 0});
  table[0] = {0, 0, 0};
  table[1] = {200, 200, 200};
  table[2] = {60, 60, 60};
  table[3] = {140, 140, 140};
  return table;
}

const TResizeCase kResizeCases[] = {
    // Both dimensions as they are: not even the depth changes.
    {"CurrentSize",
     3,
     2,
     8,
     {1, 2, 3, 4, 5, 6},
     3,
     2,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdTrueColor,
     8,
     {1, 2, 3, 4, 5, 6}},
    {"OneColourHalves", 4, 4, 24, TPixels(16, 0xFF8001), 2, 2, orvi::rfSmooth, kNoKey,
     orvi::rdKeepBitCount, 24, TPixels(4, 0xFF8001)},
    // The middle row and column fall half into each result pixel: (1 + 0.5 + 0.5 + 0.25 - 1)
    // of the 2.25 pixels' area hold 180, which averages to 100.
    {"ThreeToTwoWeighsTheMiddleHalf",
     3,
     3,
     24,
     {0, Grey(180), 0, Grey(180), Grey(180), Grey(180), 0, Grey(180), 0},
     2,
     2,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     24,
     TPixels(4, Grey(100))},
    // Left block all key: the key. Right block half key: its two pixels of 100 over half the
    // area.
    {"ShrinkKeyBlocks",
     4,
     2,
     24,
     {kGreenKey, kGreenKey, Grey(100), kGreenKey, kGreenKey, kGreenKey, Grey(100), kGreenKey},
     2,
     1,
     orvi::rfSmooth,
     kGreenKey,
     orvi::rdKeepBitCount,
     24,
     {kGreenKey, Grey(100)}},
    // 255 over the three quarters of the area the key leaves is 340: it stays at 255. The second
    // pixel: 90 weighing 1 of its 1.5 - 0.5 area that is not key.
    {"ShrinkQuotientAbove255Clamps",
     3,
     1,
     24,
     {Grey(255), kGreenKey, Grey(90)},
     2,
     1,
     orvi::rfSmooth,
     kGreenKey,
     orvi::rdKeepBitCount,
     24,
     {Grey(255), Grey(120)}},
    {"OneToNineCopies",
     1,
     1,
     24,
     {0x123456},
     3,
     3,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     24,
     TPixels(9, 0x123456)},
    // Blue 0 to 100, green 100 to 0, red 40 throughout.
    {"TwoToFourQuarterSteps",
     2,
     1,
     24,
     {0x286400, 0x280064},
     4,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     24,
     {0x286400, 0x284B19, 0x28194B, 0x280064}},
    // 0.5 and 1.5 round to the even neighbour.
    {"EnlargeHalvesToEven",
     2,
     1,
     24,
     {0, Grey(2)},
     4,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     24,
     {0, 0, Grey(2), Grey(2)}},
    // Where all four samples are the key the result is the key; elsewhere the key samples take
    // their neighbour's value.
    {"EnlargeKeySamples",
     2,
     1,
     24,
     {kGreenKey, Grey(100)},
     4,
     1,
     orvi::rfSmooth,
     kGreenKey,
     orvi::rdKeepBitCount,
     24,
     {kGreenKey, Grey(100), Grey(100), Grey(100)}},
    // At (1, 1) the keyed upper left sample takes the lower left one (50), not the upper right
    // (100): 50 + 0.25 x 50 + 0.0625 x 50 = 65.6. At (0, 0) all four samples are the same key
    // pixel. 112.5 and 137.5 round to even.
    {"EnlargeKeyStandInOrder",
     2,
     2,
     24,
     {kGreenKey, Grey(100), Grey(50), Grey(150)},
     4,
     4,
     orvi::rfSmooth,
     kGreenKey,
     orvi::rdKeepBitCount,
     24,
     {kGreenKey, Grey(100), Grey(100), Grey(100),  //
      Grey(50), Grey(66), Grey(97), Grey(112),     //
      Grey(50), Grey(72), Grey(116), Grey(138),    //
      Grey(50), Grey(75), Grey(125), Grey(150)}},
    // Indices 0 and 1 (black, 200) interpolate to 0, 50, 150, 200, whose nearest entries are
    // 0, 2 (60), 3 (140) and 1.
    {"IndexedNearestEntries",
     2,
     1,
     8,
     {0, 1},
     4,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     8,
     {0, 2, 3, 1}},
    {"IndexedToTrueColour",
     2,
     1,
     8,
     {0, 1},
     4,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdTrueColor,
     24,
     {0, Grey(50), Grey(150), Grey(200)}},
    {"ThirtyTwoEndsAt24",
     2,
     2,
     32,
     TPixels(4, 0xAB102030),
     1,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     24,
     {0x102030}},
    // White of 15 bits stays white of 15 bits.
    {"FifteenBitsKeepTheirDepth",
     1,
     1,
     15,
     {0x7FFF},
     2,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdKeepBitCount,
     15,
     {0x7FFF, 0x7FFF}},
    {"SixteenBitsToTrueColour",
     1,
     1,
     16,
     {0xF800},
     2,
     1,
     orvi::rfSmooth,
     kNoKey,
     orvi::rdTrueColor,
     24,
     {0xFF0000, 0xFF0000}},
    // The plain path picks pixels at the surface's own depth, and keeps raw indices.
    {"NearestEnlarge",
     2,
     1,
     8,
     {7, 9},
     4,
     1,
     orvi::rfNearest,
     kNoKey,
     orvi::rdKeepBitCount,
     8,
     {7, 7, 9, 9}},
    {"NearestShrink",
     4,
     1,
     16,
     {1, 2, 3, 4},
     2,
     1,
     orvi::rfNearest,
     kNoKey,
     orvi::rdTrueColor,
     16,
     {1, 3}},
    // Sizes below 1 are refused without a change.
    {"NoWidth", 2, 1, 24, {1, 2}, 0, 1, orvi::rfSmooth, kNoKey, orvi::rdTrueColor, 24, {1, 2}},
};

TEST(ResizeSurface, Cases) {
  for (const TResizeCase& c : kResizeCases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface surface;
    surface.ColorTable = SparseGreys();
    Make(surface, c.Width, c.Height, c.BitCount, c.Source);
    surface.ResizeEx(c.NewWidth, c.NewHeight, c.Filter, c.Key, c.Depth);
    const bool changed = c.NewWidth >= 1 && c.NewHeight >= 1;
    EXPECT_EQ(surface.GetWidth(), changed ? c.NewWidth : c.Width);
    EXPECT_EQ(surface.GetHeight(), changed ? c.NewHeight : c.Height);
    EXPECT_EQ(surface.GetBitCount(), c.WantBitCount);
    EXPECT_EQ(PixelsOf(surface), c.Want);
    EXPECT_EQ(surface.ColorTable, SparseGreys());
  }
}

TEST(ResizeSurface, ResizeKeepsTheBitCount) {
  TDIBSurface surface;
  Make(surface, 2, 2, 16, {0xF800, 0xF800, 0x001F, 0x001F});
  surface.Resize(1, 1, orvi::rfSmooth, kNoKey);
  EXPECT_EQ(surface.GetBitCount(), 16);
  EXPECT_EQ(surface.GetGreenMask(), 0x07E0u);
  // Red and blue each cover a half that weighs 1.999999 of 4: 127.49997, 127, then 15 of 31.
  EXPECT_EQ(PixelsOf(surface), TPixels{(15u << 11) | 15u});
}

// The plane takes the new size and is averaged as a grey picture: columns of 0, 100, 200, 255
// halve to 50 and 227 (the last column of each pair weighs 0.999999).
TEST(ResizeSurface, AlphaPlaneIsResampledAsGrey) {
  TDIBSurface surface;
  Make(surface, 4, 2, 24, TPixels(8, 0x808080));
  surface.CreateAlpha();
  Make(*surface.AlphaPlane(), 4, 2, 8, {0, 100, 200, 255, 0, 100, 200, 255});
  surface.Resize(2, 1, orvi::rfSmooth, kNoKey);
  ASSERT_NE(surface.AlphaPlane(), nullptr);
  EXPECT_EQ(surface.AlphaPlane()->GetWidth(), 2);
  EXPECT_EQ(surface.AlphaPlane()->GetHeight(), 1);
  EXPECT_EQ(surface.AlphaPlane()->GetBitCount(), 8);
  EXPECT_EQ(PixelsOf(*surface.AlphaPlane()), (TPixels{50, 227}));
  EXPECT_EQ(surface.AlphaPlane()->ColorTable, orvi::GreyRamp());

  surface.Resize(4, 1, orvi::rfNearest, kNoKey);
  EXPECT_EQ(PixelsOf(*surface.AlphaPlane()), (TPixels{50, 50, 227, 227}));
  // At the current size the plane stays as it is too.
  surface.Resize(4, 1, orvi::rfSmooth, kNoKey);
  EXPECT_EQ(PixelsOf(*surface.AlphaPlane()), (TPixels{50, 50, 227, 227}));
}

// ---- Against ImageMagick ----------------------------------------------------------------------

std::string PpmOf(const TDIB& picture) {
  std::string out = "P6\n" + std::to_string(picture.GetWidth()) + " " +
                    std::to_string(picture.GetHeight()) + "\n255\n";
  for (int y = 0; y < picture.GetHeight(); ++y) {
    for (int x = 0; x < picture.GetWidth(); ++x) {
      const std::uint32_t p = picture.GetPixel(x, y);
      out += static_cast<char>(p >> 16);
      out += static_cast<char>(p >> 8);
      out += static_cast<char>(p);
    }
  }
  return out;
}

// A binary PPM of 8-bit samples as a 24-bit picture; null when it is not one.
std::unique_ptr<TDIB> ReadPpm(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (data.compare(0, 2, "P6") != 0) return nullptr;
  std::size_t at = 2;
  const auto number = [&]() -> long {
    while (at < data.size() &&
           (data[at] == '#' || std::isspace(static_cast<unsigned char>(data[at])))) {
      if (data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
      } else {
        ++at;
      }
    }
    long v = 0;
    while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) {
      v = v * 10 + (data[at++] - '0');
    }
    return v;
  };
  const long width = number(), height = number(), maximum = number();
  ++at;
  if (maximum != 255 || width <= 0 || height <= 0 ||
      data.size() < at + static_cast<std::size_t>(width * height * 3)) {
    return nullptr;
  }
  return orvi::test::MakePicture(
      static_cast<int>(width), static_cast<int>(height), [&](int x, int y) {
        const std::size_t p = at + (static_cast<std::size_t>(y) * width + x) * 3;
        return orvi::test::TRgb{static_cast<std::uint8_t>(data[p]),
                                static_cast<std::uint8_t>(data[p + 1]),
                                static_cast<std::uint8_t>(data[p + 2])};
      });
}

// ImageMagick's box-filtered 50% shrink of the picture, or null without ImageMagick.
std::unique_ptr<TDIB> BoxHalf(const TDIB& picture, const orvi::test::TTempDir& dir) {
  const std::string in = dir.File("in.ppm"), out = dir.File("out.ppm");
  {
    std::ofstream file(in, std::ios::binary);
    file << PpmOf(picture);
  }
  const std::string command =
      "convert '" + in + "' -filter box -resize 50% '" + out + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return nullptr;
  return ReadPpm(out);
}

const char* const kSamples = "/usr/share/doc/wx3.2-examples/examples/samples/image/";

// The even-sized top left part of the picture.
std::unique_ptr<TDIB> EvenPart(const TDIB& picture) {
  return orvi::test::MakePicture(
      picture.GetWidth() & ~1, picture.GetHeight() & ~1, [&](int x, int y) {
        const std::uint32_t p = picture.GetPixel(x, y);
        return orvi::test::TRgb{static_cast<std::uint8_t>(p >> 16),
                                static_cast<std::uint8_t>(p >> 8), static_cast<std::uint8_t>(p)};
      });
}

TEST(ResizeOracle, HalvesLikeABoxFilter) {
  struct TNamed {
    std::string Name;
    std::unique_ptr<TDIB> Picture;
  };
  std::vector<TNamed> pictures;
  pictures.push_back({"gradient", orvi::test::MakePicture(256, 96, [](int x, int y) {
                        return orvi::test::TRgb{static_cast<std::uint8_t>(x),
                                                static_cast<std::uint8_t>(255 - 2 * y),
                                                static_cast<std::uint8_t>((3 * x + 5 * y) & 0xFF)};
                      })});
  pictures.push_back({"diagonal", orvi::test::MakePicture(98, 130, [](int x, int y) {
                        return orvi::test::TRgb{static_cast<std::uint8_t>((x * y) % 251),
                                                static_cast<std::uint8_t>(x + y),
                                                static_cast<std::uint8_t>(x * 2 + 1)};
                      })});
  for (auto& photo : orvi::test::DebianPhotos()) {
    pictures.push_back({photo.Name, EvenPart(*photo.Picture)});
  }
  orvi::test::TTempDir dir;
  // A photograph in PNG, decoded by ImageMagick itself.
  const std::string toucan = dir.File("toucan.ppm");
  const std::string decode = std::string("convert ") + kSamples +
                             "toucan.png -background white "
                             "-alpha remove -depth 8 '" +
                             toucan + "' >/dev/null 2>&1";
  if (std::system(decode.c_str()) == 0) {
    if (auto picture = ReadPpm(toucan)) pictures.push_back({"toucan.png", EvenPart(*picture)});
  }
  for (const TNamed& named : pictures) {
    SCOPED_TRACE(named.Name);
    const std::unique_ptr<TDIB> want = BoxHalf(*named.Picture, dir);
    if (!want) GTEST_SKIP() << "ImageMagick's convert is not installed";
    TDIBSurface surface;
    surface.Assign(*named.Picture);
    const int w = surface.GetWidth() / 2, h = surface.GetHeight() / 2;
    surface.Resize(w, h, orvi::rfSmooth, kNoKey);
    ASSERT_EQ(want->GetWidth(), w);
    ASSERT_EQ(want->GetHeight(), h);
    int worst = 0, off = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const std::uint32_t a = surface.GetPixel(x, y), b = want->GetPixel(x, y);
        for (int shift = 0; shift < 24; shift += 8) {
          const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                 static_cast<int>((b >> shift) & 0xFF));
          worst = std::max(worst, d);
          off += d != 0;
        }
      }
    }
    EXPECT_LE(worst, 1) << off << " channels differ";
  }
}

}  // namespace
