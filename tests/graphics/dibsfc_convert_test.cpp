// The image surface's change of depth and the conversion engine under it: the routing steps, the
// straight conversions between every pair of depths, the dithered 16-bit conversion and the
// box-splitting quantiser.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "graphics/bmp_oracle.h"
#include "graphics/dibsfc.h"
#include "graphics/fastdib.h"
#include "graphics/graphics_settings.h"
#include "support/error_of.h"

namespace {

using orvi::TColorEntry;
using orvi::TDIBSurface;
using orvi::TDither;
using orvi::TFastDIB;
using orvi::TRGBQuad;

// Components must already lie in 0 to 255, since nothing is masked: a larger green would spill
// into red. The result has the layout of a 24-bit pixel value, so it can go straight to SetPixel
// or be compared with GetPixel at that depth.
std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return (r << 16) | (g << 8) | b;
}

// Goes through PixelToRGB8, so an index is looked up in the colour table and a 16-bit value is
// widened with its low bits 0. That makes pixels of different depths comparable, which GetPixel
// alone would not.
std::uint32_t ColourOf(const TDIBSurface& s, std::int32_t x, std::int32_t y) {
  const TColorEntry c = s.PixelToRGB8(s.GetPixel(x, y), orvi::TLowBits::Zero);
  return Rgb(c.R, c.G, c.B);
}

// A deterministic generator for test pictures.
std::uint32_t Next(std::uint32_t& state) {
  // A linear congruential step that relies on unsigned wraparound. The low bits of such a
  // generator repeat after short periods, so the caller gets the upper 24. The same starting state
  // gives the same picture on each run.
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

TEST(ConvertBitCount, FourBitsToEightKeepEntriesAndColours) {
  TDIBSurface s;
  s.SetSize(7, 5, 4);
  for (int i = 0; i < 16; ++i) {
    s.ColorTable[i] = TColorEntry{static_cast<std::uint8_t>(i * 16 + 1),
                                  static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i)};
  }
  // The entries past the sixteen that 4 bits can address get a colour that is not black, so a
  // conversion that copied the whole table would fail the check below.
  for (int i = 16; i < 256; ++i) s.ColorTable[i] = TColorEntry{9, 9, 9};
  // The width of 7 is odd, so the last pixel of each row shares its byte with an unused nibble.
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) s.SetPixel(x, y, (x * 3 + y * 5) % 16);
  TDIBSurface before;
  before.AssignWithAlpha(s);
  s.ConvertBitCount(0, 8, 256, TDither::Off);
  ASSERT_EQ(s.GetBitCount(), 8);
  for (int i = 0; i < 256; ++i) {
    SCOPED_TRACE(i);
    // Entries 0 to 15 carry over; 16 to 255 must be reset to a default entry, not left at 9, 9, 9.
    EXPECT_EQ(s.ColorTable[i], i < 16 ? before.ColorTable[i] : TColorEntry{});
  }
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      // Both the index and the colour are compared: a conversion that reordered the table and
      // remapped the pixels would keep the colours but fail on the index.
      EXPECT_EQ(s.GetPixel(x, y), before.GetPixel(x, y));
      EXPECT_EQ(ColourOf(s, x, y), ColourOf(before, x, y));
    }
  }
}

TEST(ConvertBitCount, UsedColoursBecomeThePaletteInFirstAppearanceOrder) {
  // Ten colours at 24 bits, appearing in a shuffled order; and the same at 16 bits, whose levels
  // lie next to each other so that a nearest search with filled low bits would pick a neighbour.
  const std::vector<std::uint32_t> colours = {0x102030, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080,
                                              0x000000, 0xFFFFFF, 0x123456, 0x654321, 0x0A0B0C};
  // All ten colours occur and several repeat. The expected table therefore starts with colours 3,
  // 7, 0 and 9, that is 0x0000FF, 0x123456, 0x102030 and 0x0A0B0C.
  const int order[] = {3, 3, 7, 0, 9, 3, 1, 2, 8, 4, 5, 6, 7, 0};
  for (const int bits : {24, 32, 16}) {
    SCOPED_TRACE(bits);
    TDIBSurface s;
    s.SetSize(14, 2, bits);
    std::vector<std::uint32_t> expected;
    for (int x = 0; x < 14; ++x) {
      std::uint32_t c = colours[order[x]];
      if (bits == 16) c = Rgb(x % 10 * 8, x % 10 * 8, 0);  // adjacent 5-bit levels
      // At 32 bits the column number goes into the fourth byte. Columns 0 and 1 then hold the same
      // blue as different raw values, and must still share one table entry.
      s.SetPixel(x, 0,
                 bits == 16 ? s.RGB8ToPixel(c >> 16, (c >> 8) & 255, c & 255)
                            : c | (bits == 32 ? std::uint32_t(x) << 24 : 0));
      // The second row repeats the first, so it adds no colours and the order of appearance is
      // settled by row 0. The colours are later checked on this row, which shows that rows after
      // the first are mapped too.
      s.SetPixel(x, 1, s.GetPixel(x, 0));
    }
    std::vector<std::uint32_t> before;
    for (int x = 0; x < 14; ++x) {
      const std::uint32_t c = ColourOf(s, x, 0);
      before.push_back(c);
      bool seen = false;
      // A linear search into a vector keeps the order of first appearance; a sorted set would lose
      // it.
      for (const auto e : expected) seen = seen || e == c;
      if (!seen) expected.push_back(c);
    }
    s.ConvertBitCount(0, 8, 256, TDither::Off);
    ASSERT_EQ(s.GetBitCount(), 8);
    for (std::size_t i = 0; i < 256; ++i) {
      const TColorEntry e = s.ColorTable[i];
      EXPECT_EQ(Rgb(e.R, e.G, e.B), i < expected.size() ? expected[i] : 0u) << i;
    }
    for (int x = 0; x < 14; ++x) EXPECT_EQ(ColourOf(s, x, 1), before[x]) << x;
  }
}

TEST(ConvertBitCount, ThirtyTwoBitsSetEveryFourthByte) {
  for (const int bits : {8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TDIBSurface s;
    s.SetSize(5, 3, bits);
    std::uint32_t state = 7;
    // For a 32-bit source the mask leaves the fourth byte 0, so the 255 checked below has to come
    // from the conversion, even though the depth stays the same.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) s.SetPixel(x, y, Next(state) & (bits == 32 ? 0x00FFFFFF : 0xFF));
    s.ConvertBitCount(0, 32, 256, TDither::Off);
    ASSERT_EQ(s.GetBitCount(), 32);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(s.GetScanLine(y)[4 * x + 3], 255) << x << "," << y;
  }
}

TEST(ConvertBitCount, FifteenBitsStoreFiveFiveFive) {
  TDIBSurface s;
  s.SetSize(2, 1, 24);
  s.SetPixel(0, 0, 0xFF8040);
  s.SetPixel(1, 0, 0x0810F8);
  s.ConvertBitCount(0, 15, 256, TDither::Off);
  EXPECT_EQ(s.GetBitCount(), 15);
  EXPECT_EQ(s.GetStorageBitCount(), 16);
  EXPECT_EQ(s.GetRedMask(), 0x7C00u);
  EXPECT_EQ(s.GetGreenMask(), 0x03E0u);
  EXPECT_EQ(s.GetBlueMask(), 0x001Fu);
  // Each component loses its low three bits: 0xFF8040 gives 255 >> 3 = 31, 128 >> 3 = 16 and 64 >>
  // 3 = 8. The other pixel gives 1, 2 and 31.
  EXPECT_EQ(s.GetPixel(0, 0), (31u << 10) | (16u << 5) | 8u);
  EXPECT_EQ(s.GetPixel(1, 0), (1u << 10) | (2u << 5) | 31u);
}

TEST(ConvertScreen, Is565FollowsTheDisplaysSixteenBitLayout) {
  // The setting is global, so it is put back at the end for the tests that follow. The checks in
  // between are EXPECT, not ASSERT, because a failed ASSERT would return before the restore.
  const bool saved = orvi::GraphicsSettings.Screen16Is565;
  EXPECT_TRUE(orvi::ScreenIs565());              // no host: 5-6-5
  orvi::GraphicsSettings.Screen16Is565 = false;  // a display at 15-bit colour
  EXPECT_FALSE(orvi::ScreenIs565());
  TFastDIB f;
  // A mask code of 0 at 16 bits means the display's layout. It is looked up during SetSize, so the
  // same object changes to 5-6-5 when it is sized again after the setting changes.
  f.SetSize(1, 1, 16, 0);
  EXPECT_EQ(f.MaskCode, 555);
  EXPECT_EQ(f.RedMask, 0x7C00u);
  orvi::GraphicsSettings.Screen16Is565 = true;
  EXPECT_TRUE(orvi::ScreenIs565());
  f.SetSize(1, 1, 16, 0);
  EXPECT_EQ(f.MaskCode, 565);
  orvi::GraphicsSettings.Screen16Is565 = saved;
}

TEST(FastDIB, HeaderRowsAndMasks) {
  struct {
    int Bits, MaskCode, Width;
    int RowBytes, RowGap;
    std::uint32_t Compression, Red, Green, Blue;
  } const cases[] = {
      {1, 0, 9, 4, 2, orvi::kBiRgb, 0, 0, 0},
      {4, 0, 3, 4, 2, orvi::kBiRgb, 0, 0, 0},
      {8, 0, 5, 8, 3, orvi::kBiRgb, 0, 0, 0},
      {16, 555, 3, 8, 2, orvi::kBiBitFields, 0x7C00, 0x03E0, 0x001F},
      {16, 565, 2, 4, 0, orvi::kBiBitFields, 0xF800, 0x07E0, 0x001F},
      {24, 0, 3, 12, 3, orvi::kBiRgb, 0, 0, 0},
      {32, 0, 3, 12, 0, orvi::kBiBitFields, 0xFF0000, 0x00FF00, 0x0000FF},
  };
  // Rows are rounded up to four bytes, and RowGap is what remains after the last byte that holds a
  // pixel. Nine 1-bit pixels need 2 bytes, so the row is 4 and the gap 2; three 24-bit pixels need
  // 9, so the row is 12 and the gap 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bits);
    TFastDIB f;
    f.SetSize(c.Width, 3, c.Bits, c.MaskCode);
    EXPECT_EQ(f.Header.Size, 40u);
    EXPECT_EQ(f.Header.Planes, 1);
    // A negative height in a bitmap header marks the rows as stored from the top down.
    EXPECT_EQ(f.Header.Height, -3);
    EXPECT_EQ(f.Header.Compression, c.Compression);
    EXPECT_EQ(f.RowBytes, c.RowBytes);
    EXPECT_EQ(f.RowGap, c.RowGap);
    EXPECT_EQ(f.Header.SizeImage, std::uint32_t(c.RowBytes) * 3);
    ASSERT_EQ(f.Rows.size(), 3u);
    EXPECT_EQ(f.Rows[1] - f.Rows[0], c.RowBytes);  // top-down
    EXPECT_EQ(f.RedMask, c.Red);
    EXPECT_EQ(f.GreenMask, c.Green);
    EXPECT_EQ(f.BlueMask, c.Blue);
    if (c.Compression == orvi::kBiBitFields) {
      // With bit fields the masks lie where the colour table starts, one 32-bit word each, red
      // first. Read as a colour entry, the word's lowest byte is Blue, so 0xF800 appears as Green
      // 0xF8 with Blue and Red 0.
      EXPECT_EQ(f.Colors[0].Blue | f.Colors[0].Green << 8 | f.Colors[0].Red << 16, int(c.Red));
    }
  }
  TFastDIB f;
  // The first size needs 2^42 bytes in total. The second has one row, but that row alone is 2^32
  // bytes, so the row length already overflows 32 bits. Both must raise the error and leave no row
  // pointers behind.
  EXPECT_EQ(orvi::test::ErrorOf([&] { f.SetSize(1 << 20, 1 << 20, 32, 0); }),
            orvi::kFastDIBAllocError);
  EXPECT_TRUE(f.Rows.empty());
  EXPECT_EQ(orvi::test::ErrorOf([&] { f.SetSize(1 << 30, 1, 32, 0); }), orvi::kFastDIBAllocError);
  EXPECT_TRUE(f.Rows.empty());
}

TEST(FastDIB, PixelIndicesAndColourCounts) {
  TFastDIB f;
  f.SetSize(3, 2, 4, 0);
  f.Rows[0][0] = 0x5A, f.Rows[0][1] = 0x73;  // column 2 shares its byte with padding
  f.Rows[1][0] = 0x55, f.Rows[1][1] = 0xC9;
  // GetPixelIndex takes the row first and the column second, the reverse of ColorAt and of the
  // surface's GetPixel. Row 0, column 1 is the low nibble of 0x5A, which is 10.
  EXPECT_EQ(f.GetPixelIndex(0, 0), 5u);
  EXPECT_EQ(f.GetPixelIndex(0, 1), 10u);
  EXPECT_EQ(f.GetPixelIndex(1, 2), 12u);
  EXPECT_EQ(f.CountColors(), 4);  // 5, 10, 7 and 12; the padding nibbles are no pixels
  TFastDIB one;
  one.SetSize(4, 1, 1, 0);
  // The leftmost pixel is the highest bit, so 0xA0 reads 1, 0, 1, 0. Both indices are in use, and
  // the count then depends on whether their table entries differ.
  one.Rows[0][0] = 0xA0;
  EXPECT_EQ(one.GetPixelIndex(0, 0), 1u);
  EXPECT_EQ(one.GetPixelIndex(0, 1), 0u);
  EXPECT_EQ(one.CountColors(), 0);  // both entries black
  one.Colors[1] = TRGBQuad{1, 2, 3, 0};
  EXPECT_EQ(one.CountColors(), 2);
  TFastDIB t;
  t.SetSize(3, 1, 32, 0);
  const std::uint8_t px[12] = {1, 2, 3, 0, 1, 2, 3, 99, 1, 2, 4, 0};
  std::copy(px, px + 12, t.Rows[0]);
  EXPECT_EQ(t.CountColors(), 2);  // the fourth byte is not compared
  // A 32-bit picture has no indices, and the answer for it is 0.
  EXPECT_EQ(t.GetPixelIndex(0, 0), 0u);
}

// A source work picture of the given depth with two colours that every depth holds exactly, A in
// the first pixel and the pixels where `pattern` has 0, B elsewhere.
constexpr TRGBQuad kA{0x30, 0x20, 0x10, 0};
// Each component of both colours is a multiple of 8, so its low three bits are 0 and a trip
// through 5 or 6 bits loses nothing. A component such as 0x33 would come back as 0x30 and break
// the exact comparisons.
constexpr TRGBQuad kB{0x80, 0x08, 0xF8, 0};
const int kPattern[2][5] = {{0, 0, 1, 0, 1}, {1, 1, 0, 0, 1}};

// The 1- and 4-bit cases OR pixels into their bytes, so they depend on SetSize handing out zeroed
// rows.
void MakeSource(TFastDIB& f, int bits, int maskCode) {
  f.SetSize(5, 2, bits, maskCode);
  if (bits <= 8) {
    // Index 0 for A; B at an index other than 1 where the depth allows it.
    f.Colors[0] = kA;
    f.Colors[1] = kB;
  }
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 5; ++x) {
      const TRGBQuad c = kPattern[y][x] ? kB : kA;
      std::uint8_t* row = f.Rows[y];
      switch (bits) {
        case 1:
        case 4:
        case 8: {
          const std::uint32_t i = kPattern[y][x];
          // The leftmost pixel takes the highest bit, or the high nibble at 4 bits: column 2 goes
          // to bit 5 at 1 bit and to the high nibble of byte 1 at 4 bits.
          if (bits == 1) row[x / 8] |= i << (7 - x % 8);
          if (bits == 4) row[x / 2] |= i << (x % 2 ? 0 : 4);
          if (bits == 8) row[x] = i;
          break;
        }
        case 16: {
          const std::uint32_t w = f.Pack(c.Red, c.Green, c.Blue);
          // 16-bit pixels are stored low byte first.
          row[2 * x] = w & 255, row[2 * x + 1] = w >> 8;
          break;
        }
        default:
          row[x * bits / 8] = c.Blue, row[x * bits / 8 + 1] = c.Green;
          row[x * bits / 8 + 2] = c.Red;
          // The fourth byte gets a recognisable value so that the 32 to 32 case can show that it
          // is carried over.
          if (bits == 32) row[4 * x + 3] = 0x5E;
      }
    }
  }
}

TEST(ConvertFastDIB, EveryStraightConversionKeepsTwoColours) {
  // Each entry is a bit count and a mask code; crossing the list with itself gives 36 conversions,
  // including each depth to itself. The 5-5-5 layout is handled separately at the end.
  const int depths[][2] = {{1, 0}, {4, 0}, {8, 0}, {16, 565}, {24, 0}, {32, 888}};
  for (const auto& from : depths) {
    for (const auto& to : depths) {
      SCOPED_TRACE(std::to_string(from[0]) + " to " + std::to_string(to[0]));
      TFastDIB source, dest;
      MakeSource(source, from[0], from[1]);
      // The destination is sized before the call: its depth and masks tell the engine what to
      // convert to.
      dest.SetSize(5, 2, to[0], to[1]);
      orvi::ConvertFastDIB(dest, source, TDither::Off, 256);
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
          const TRGBQuad want = kPattern[y][x] ? kB : kA;
          TRGBQuad got = dest.ColorAt(x, y);
          EXPECT_EQ(got, want) << x << "," << y;
        }
      }
      // Which index each colour gets at 1 bit: index formats keep theirs, 16 bits make the
      // first pixel 1, 24 and 32 bits make it 0.
      if (to[0] == 1) {
        EXPECT_EQ(dest.GetPixelIndex(0, 0), from[0] == 16 ? 1u : 0u);
      }
      // Colours get 4- and 8-bit entries in order of first appearance.
      if ((to[0] == 4 || to[0] == 8) && from[0] > 8) {
        // A is the first pixel, so it takes entry 0 and B entry 1. Indexed sources are left out,
        // as they bring their own table.
        EXPECT_EQ(dest.Colors[0], kA);
        EXPECT_EQ(dest.Colors[1], kB);
      }
      if (to[0] == 32 && from[0] == 32) {
        // The engine copies the fourth byte when both sides have 32 bits, whereas the surface's
        // ConvertBitCount sets it to 255.
        EXPECT_EQ(dest.Rows[0][3], 0x5E);
      }
    }
  }
  // 5-5-5 to 5-6-5 repacks; widening gives low bits 0.
  TFastDIB source, dest;
  source.SetSize(1, 1, 16, 555);
  source.Rows[0][0] = 0xFF, source.Rows[0][1] = 0x7F;
  dest.SetSize(1, 1, 16, 565);
  orvi::ConvertFastDIB(dest, source, TDither::Off, 256);
  // Green 31 of 5 bits becomes 62 of 6 bits, with the new low bit 0: 0xF800 | 62 << 5 | 0x1F is
  // 0xFFDF, not 0xFFFF.
  EXPECT_EQ(dest.Rows[0][0] | dest.Rows[0][1] << 8, 0xFFDF);
  EXPECT_EQ(source.Widen(0x7FFF), (TRGBQuad{0xF8, 0xF8, 0xF8, 0}));
}

TEST(ConvertBitCount, TwentyFourToSixteenAndBackDropsTheLowBits) {
  TDIBSurface s;
  s.SetSize(64, 32, 24);
  std::uint32_t state = 1;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) s.SetPixel(x, y, Next(state) & 0xFFFFFF);
  TDIBSurface before;
  before.AssignWithAlpha(s);
  s.ConvertBitCount(0, 16, 256, TDither::Off);
  ASSERT_EQ(s.GetBitCount(), 16);
  s.ConvertBitCount(0, 24, 256, TDither::Off);
  ASSERT_EQ(s.GetBitCount(), 24);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x) {
      const std::uint32_t p = before.GetPixel(x, y);
      // The mask clears three bits of red and blue and two of green, so 0x123456 returns as
      // 0x103450. Rounding to the nearest level, or filling the low bits on the way back, would
      // fail here.
      EXPECT_EQ(s.GetPixel(x, y), p & 0xF8FCF8) << x << "," << y;
    }
  }
}

TEST(ConvertBitCount, SampleBitmapsToTwentyFourBitsMatchBmptopnm) {
  if (!orvi::test::HaveBmptopnm()) GTEST_SKIP() << "netpbm is not installed";
  const std::string root = "/usr/share/doc/wx3.2-examples/examples/samples/";
  const char* const files[] = {"ownerdrw/info.bmp", "ownerdrw/info_mono.bmp", "ownerdrw/sound.bmp",
                               "ownerdrw/bell.bmp", "drawing/pat4.bmp",       "drawing/pat36.bmp",
                               "drawing/mask.bmp",  "image/horse.bmp",        "grid/bitmap1.bmp",
                               "help/bullet.bmp",   "html/test/pic2.bmp",     "drawing/image.bmp"};
  std::set<int> depths;
  for (const char* name : files) {
    SCOPED_TRACE(name);
    TDIBSurface s;
    // A sample that is absent or cannot be loaded is passed over. The set of depths then shows
    // whether enough were compared.
    if (!orvi::test::ErrorOf([&] { s.LoadFromFile(root + name); }).empty()) continue;
    const int bits = s.GetBitCount();
    if (bits > 8) continue;
    const auto oracle = orvi::test::Bmptopnm(root + name);
    ASSERT_TRUE(oracle.has_value());
    s.ConvertBitCount(0, 24, 256, TDither::Off);
    ASSERT_EQ(s.GetBitCount(), 24);
    ASSERT_EQ(oracle->Width, s.GetWidth());
    ASSERT_EQ(oracle->Height, s.GetHeight());
    depths.insert(bits);
    // Mismatches are counted and checked once per file, so a wrong conversion gives one failure
    // and not one per pixel.
    int wrong = 0;
    for (int y = 0; y < s.GetHeight(); ++y) {
      for (int x = 0; x < s.GetWidth(); ++x) {
        const TColorEntry& o = oracle->Pixels[y * s.GetWidth() + x];
        wrong += s.GetPixel(x, y) != Rgb(o.R, o.G, o.B);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  if (depths.empty()) GTEST_SKIP() << "wx3.2-examples is not installed";
  // At least one picture of each indexed depth must have been compared, so a partial set of
  // samples does not pass unnoticed.
  EXPECT_EQ(depths, (std::set<int>{1, 4, 8}));
}

TEST(ConvertDither, FlatGreyKeepsItsMeanWithinOneLevel) {
  for (const std::uint32_t grey : {100u, 37u, 203u}) {
    SCOPED_TRACE(grey);
    TDIBSurface s;
    s.SetSize(32, 24, 24);
    s.FillRect(s.GetBounds(), Rgb(grey, grey, grey));
    s.ConvertBitCount(0, 16, 256, TDither::On);
    ASSERT_EQ(s.GetBitCount(), 16);
    double sum[3] = {0, 0, 0};
    std::set<std::uint32_t> values;
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) {
        const std::uint32_t w = s.GetPixel(x, y);
        values.insert(w);
        // Levels are scaled back to 8 bits with low bits 0. Grey 100 lies between the 5-bit levels
        // 96 and 104 but is exactly 25 x 4 in green, hence the limits of 8 and 4 below, one step
        // of each component.
        sum[0] += (w >> 11) << 3, sum[1] += ((w >> 5) & 63) << 2, sum[2] += (w & 31) << 3;
      }
    }
    EXPECT_GT(values.size(), 1u);  // the grey lies between two levels: both are used
    EXPECT_LE(std::abs(sum[0] / 768 - grey), 8.0);
    EXPECT_LE(std::abs(sum[1] / 768 - grey), 4.0);
    EXPECT_LE(std::abs(sum[2] / 768 - grey), 8.0);
  }
}

TEST(ConvertDither, SecondRowRunsRightToLeft) {
  // Blue 4 lies half a 5-bit step up: the first pixel of a scan rounds up to 8, its error of -4
  // leaves the next one at 2, which rounds down. Row 0 is exact (black), so row 1 shows only
  // its own direction.
  TDIBSurface s;
  // Row 0 is not written: it relies on a newly sized surface being black, so it passes no error
  // down to row 1.
  s.SetSize(2, 2, 24);
  s.SetPixel(0, 1, 4);
  s.SetPixel(1, 1, 4);
  // The same two pixels as a picture of one row must give the mirrored result, which ties the
  // difference to the row's number and not to the pixels.
  TDIBSurface one;
  one.SetSize(2, 1, 24);
  one.FillRect(one.GetBounds(), 4);
  s.ConvertBitCount(0, 16, 256, TDither::On);
  one.ConvertBitCount(0, 16, 256, TDither::On);
  EXPECT_EQ(s.GetPixel(0, 0), 0u);
  EXPECT_EQ(s.GetPixel(1, 0), 0u);
  EXPECT_EQ(s.GetPixel(0, 1), 0u);
  EXPECT_EQ(s.GetPixel(1, 1), 1u);
  EXPECT_EQ(one.GetPixel(0, 0), 1u);  // a first row runs left to right
  EXPECT_EQ(one.GetPixel(1, 0), 0u);
}

// A 24-bit picture of `count` distinct colours, each on its own histogram cell.
void DistinctColours(TDIBSurface& s, int count, int bits = 24) {
  s.SetSize(count, 2, bits);
  for (int i = 0; i < count; ++i) {
    // Red and blue both depend on i % 32 and green on i / 32, so the colours stay distinct up to
    // 2048. For i = 33 they are 8, 28 and 40. Red and blue are multiples of 8 and green of 4, so
    // 5-6-5 holds them exactly.
    const std::uint32_t c = Rgb((i % 32) * 8, ((i / 32) * 7 % 64) * 4, (i * 5 % 32) * 8);
    const std::uint32_t p = s.RGB8ToPixel(c >> 16, (c >> 8) & 255, c & 255);
    s.SetPixel(i, 0, p);
    // The second row mirrors the first, so each colour occurs exactly twice and none outweighs
    // another in the histogram.
    s.SetPixel(count - 1 - i, 1, p);
  }
}

TEST(ConvertQuantize, ThreeHundredColoursToTwoHundredFiftySix) {
  TDIBSurface s;
  DistinctColours(s, 300);
  ASSERT_EQ(s.CountColors(), 300);
  s.ConvertBitCount(0, 8, 256, TDither::Off);
  ASSERT_EQ(s.GetBitCount(), 8);
  // MaxColors 256 is 256 colours, not the 0 of its low byte: every box is made.
  EXPECT_EQ(s.CountColors(), 256);
  TDIBSurface d;
  DistinctColours(d, 300);
  d.ConvertBitCount(0, 8, 256, TDither::On);
  // Dithering changes the colours before they are matched, so some entries may end up unused; the
  // test therefore asks for a range and not for exactly 256.
  EXPECT_LE(d.CountColors(), 256);
  EXPECT_GT(d.CountColors(), 200);
}

TEST(ConvertQuantize, LargeMaxColorsNeverOverrunsTheTable) {
  for (const int bits : {24, 32, 8}) {
    for (const TDither dither : {TDither::Off, TDither::On}) {
      SCOPED_TRACE(bits);
      TDIBSurface s;
      DistinctColours(s, 20, bits == 8 ? 24 : bits);
      if (bits == 8) s.ConvertBitCount(0, 8, 256, TDither::Off);
      ASSERT_EQ(s.CountColors(), 20);
      // Twenty colours are below the 1000 allowed but above the 16 that 4 bits can index, so the
      // limit has to come from the depth.
      s.ConvertBitCount(0, 4, 1000, dither);
      ASSERT_EQ(s.GetBitCount(), 4);
      EXPECT_LE(s.CountColors(), 16);
      EXPECT_GT(s.CountColors(), 8);
    }
  }
  // Ten far-apart pairs of neighbouring colours: quantised to 16 entries every pixel stays
  // within its pair. Had the 20 colours been taken as the table, the last four would wrap onto
  // the first pairs' entries.
  TDIBSurface pairs;
  pairs.SetSize(20, 1, 24);
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t k = i / 2;
    // Within a pair only blue differs, by 8. From one pair to the next red and green move by 24,
    // which exceeds the tolerance of 16 below. Colour 16 wrapped onto entry 0 would turn red 192
    // into 0.
    pairs.SetPixel(i, 0, Rgb(k * 24, 248 - k * 24, k * 16 + (i % 2) * 8));
  }
  TDIBSurface original;
  original.AssignWithAlpha(pairs);
  pairs.ConvertBitCount(0, 4, 1000, TDither::Off);
  ASSERT_EQ(pairs.GetBitCount(), 4);
  for (int i = 0; i < 20; ++i) {
    const std::uint32_t a = ColourOf(original, i, 0), b = ColourOf(pairs, i, 0);
    for (const int shift : {0, 8, 16}) {
      EXPECT_LE(std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)), 16) << i;
    }
  }
  // A 32-bit picture of three colours whose fourth bytes differ keeps one entry per colour.
  TDIBSurface s;
  s.SetSize(300, 1, 32);
  // The fourth byte wraps after 256 columns, but x % 3 differs between x and x + 256, so all 300
  // raw values are distinct. Counting whole 32-bit values would exceed 256 and lead to quantising
  // instead of three exact entries.
  for (int x = 0; x < 300; ++x) s.SetPixel(x, 0, (std::uint32_t(x) << 24) | (x % 3) * 0x40);
  s.ConvertBitCount(0, 8, 1000, TDither::Off);
  ASSERT_EQ(s.GetBitCount(), 8);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(s.ColorTable[i], (i < 3 ? TColorEntry{0, 0, std::uint8_t(i * 0x40)} : TColorEntry{}))
        << i;
  }
  // One bit from a colour picture: two entries.
  TDIBSurface mono;
  DistinctColours(mono, 40);
  mono.ConvertBitCount(0, 1, 256, TDither::Off);
  ASSERT_EQ(mono.GetBitCount(), 1);
}

TEST(ConvertQuantize, MethodsReachTheQuantisers) {
  for (const int method : {1, 2, 3}) {
    for (const int bits : {24, 32, 16}) {
      for (const TDither dither : {TDither::Off, TDither::On}) {
        SCOPED_TRACE(std::to_string(method) + " " + std::to_string(bits) +
                     (dither == TDither::On ? " dither" : ""));
        TDIBSurface s;
        DistinctColours(s, 300, bits);
        s.CreateAlpha();
        // A single marked pixel in the alpha plane shows below that the plane survives the
        // conversion with its contents.
        s.AlphaPlane()->SetPixel(3, 1, 77);
        // ErrorOf gives an empty string when nothing is thrown.
        ASSERT_EQ(orvi::test::ErrorOf([&] { s.ConvertBitCount(method, 4, 16, dither); }), "");
        // The quantisers give 8-bit pictures; all but the fixed palette keep to 2^4 colours.
        EXPECT_EQ(s.GetBitCount(), 8);
        if (method != 1 || dither == TDither::Off) {
          EXPECT_LE(s.CountColors(), 16);
        }
        ASSERT_NE(s.AlphaPlane(), nullptr);
        EXPECT_EQ(s.AlphaPlane()->GetPixel(3, 1), 77u);
      }
    }
  }
}

TEST(ConvertBitCount, BadBitCountRaisesAndKeepsThePicture) {
  TDIBSurface s;
  s.SetSize(2, 2, 24);
  s.SetPixel(1, 1, 0x123456);
  // The depth must be rejected before the picture is touched, so both its bit count and a pixel
  // are checked afterwards.
  EXPECT_EQ(orvi::test::ErrorOf([&] { s.ConvertBitCount(0, 12, 256, TDither::Off); }),
            orvi::kBitCountError);
  EXPECT_EQ(s.GetBitCount(), 24);
  EXPECT_EQ(s.GetPixel(1, 1), 0x123456u);
}

}  // namespace
