// The colour statistics of an image surface: how many pixel values it holds, which colours they
// are and in what order, and which colour-table index no pixel uses.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "graphics/dibsfc.h"

namespace {

using orvi::TDIBSurface;
using orvi::TRGBQuad;

using TPixels = std::vector<std::uint32_t>;  // raw values, top row first
using TQuads = std::vector<TRGBQuad>;

void Make(TDIBSurface& dib, int width, int height, int bitCount, const TPixels& values) {
  dib.SetSize(width, height, bitCount);
  for (int i = 0; i < width * height; ++i) dib.SetPixel(i % width, i / width, values.at(i));
}

TRGBQuad Quad(std::uint32_t rgb) {
  return TRGBQuad{static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb >> 16), 0};
}

// A colour table of distinct entries: entry i is (i, 255 - i, i xor 0x5A).
orvi::TColorTable Distinct() {
  orvi::TColorTable table;
  for (int i = 0; i < 256; ++i) {
    table[i] = orvi::TColorEntry{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                 static_cast<std::uint8_t>(i ^ 0x5A)};
  }
  return table;
}

TRGBQuad Entry(int i) {
  const orvi::TColorEntry c = Distinct()[i];
  return TRGBQuad{c.B, c.G, c.R, 0};
}

struct TColorCase {
  const char* Name;
  int Width, Height, BitCount;
  TPixels Pixels;
  int WantCount;
  TQuads WantList;
  int WantUnused;
};

TPixels Iota(int n) {
  TPixels v(n);
  for (int i = 0; i < n; ++i) v[i] = static_cast<std::uint32_t>(i);
  return v;
}

TQuads Entries(const std::vector<int>& indices) {
  TQuads out;
  for (const int i : indices) out.push_back(Entry(i));
  return out;
}

const TColorCase kColorCases[] = {
    {"OneBitAllOne", 5, 3, 1, TPixels(15, 1), 1, Entries({1}), 0},
    {"OneBitAllZeroWide", 9, 2, 1, TPixels(18, 0), 1, Entries({0}), 1},
    // A first byte that holds both values lists entry 1 before entry 0.
    {"OneBitMixedFirstByte", 8, 1, 1, {0, 0, 0, 1, 0, 0, 0, 0}, 2, Entries({1, 0}), -1},
    {"OneBitLaterOne",
     10,
     2,
     1,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
     2,
     Entries({0, 1}),
     -1},
    {"OneBitNarrowStartsAtPixelZero", 3, 1, 1, {1, 0, 1}, 2, Entries({1, 0}), -1},
    {"EightBitsEveryIndex", 16, 16, 8, Iota(256), 256, Entries([] {
       std::vector<int> v;
       for (int i = 0; i < 256; ++i) v.push_back(i);
       return v;
     }()),
     -1},
    {"EightBitsSomeIndices", 3, 1, 8, {4, 0, 4}, 2, Entries({4, 0}), 1},
    // The last column of an odd width comes after every row.
    {"FourBitsOddWidthLastColumn", 3, 2, 4, {1, 2, 9, 3, 1, 9}, 4, Entries({1, 2, 3, 9}), 0},
    {"FourBitsEveryIndex", 4, 4, 4, Iota(16), 16,
     Entries({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}), -1},
    // One colour, two 32-bit values.
    {"ThirtyTwoFourthByte",
     3,
     1,
     32,
     {0x01102030, 0x02102030, 0x01102030},
     1,
     {Quad(0x102030), Quad(0x102030)},
     -1},
    {"TwentyFour",
     2,
     2,
     24,
     {0x102030, 0x405060, 0x102030, 0x0000FF},
     3,
     {Quad(0x102030), Quad(0x405060), Quad(0x0000FF)},
     -1},
    // 15 bits: white and blue, their colours without the low bits.
    {"FifteenBits", 3, 1, 15, {0x7FFF, 0x001F, 0x7FFF}, 2, {Quad(0xF8F8F8), Quad(0x0000F8)}, -1},
    {"SixteenBits", 2, 1, 16, {0xFFFF, 0x07E0}, 2, {Quad(0xF8FCF8), Quad(0x00FC00)}, -1},
};

TEST(ColorStats, Cases) {
  for (const TColorCase& c : kColorCases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface surface;
    surface.ColorTable = Distinct();
    Make(surface, c.Width, c.Height, c.BitCount, c.Pixels);
    EXPECT_EQ(surface.CountColors(), c.WantCount);
    TQuads list{Quad(0xFFFFFF)};  // emptied first
    EXPECT_EQ(surface.GetUsedColors(list), static_cast<int>(c.WantList.size()));
    EXPECT_EQ(list, c.WantList);
    EXPECT_EQ(surface.FindUnusedColor(), c.WantUnused);
  }
}

TEST(ColorStats, EmptySurface) {
  for (const int bits : {1, 4, 8, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TDIBSurface surface;
    surface.SetSize(0, 0, bits);
    TQuads list{Quad(1)};
    EXPECT_EQ(surface.CountColors(), 0);
    EXPECT_EQ(surface.GetUsedColors(list), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(surface.FindUnusedColor(), bits <= 8 ? 0 : -1);
  }
}

// ---- Random pictures against references written from the rules ------------------------------

// The colour of a raw value at each depth, as the list gives it.
TRGBQuad ColourOf(const TDIBSurface& s, std::uint32_t v) {
  switch (s.GetBitCount()) {
    case 1:
    case 4:
    case 8:
      return TRGBQuad{s.ColorTable[v].B, s.ColorTable[v].G, s.ColorTable[v].R, 0};
    case 15:
      return Quad((((v >> 10) & 31) << 19) | (((v >> 5) & 31) << 11) | ((v & 31) << 3));
    case 16:
      return Quad(((v >> 11) << 19) | (((v >> 5) & 63) << 10) | ((v & 31) << 3));
    default:
      return Quad(v & 0xFFFFFF);
  }
}

// The values in the order the list takes them: rows top first, pixels left first; at 4 bits
// and an odd width the last column after all rows; at 1 bit and 8 pixels or more a start by the
// first byte.
TPixels ScanOrder(const TDIBSurface& s) {
  const int w = s.GetWidth(), h = s.GetHeight();
  TPixels order;
  if (s.GetBitCount() == 1 && w >= 8) {
    std::uint32_t ones = 0;
    for (int x = 0; x < 8; ++x) ones += s.GetPixel(x, 0);
    if (ones != 0) order.push_back(1);
    if (ones != 8) order.push_back(0);
  }
  const int columns = s.GetBitCount() == 4 ? w - w % 2 : w;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < columns; ++x) order.push_back(s.GetPixel(x, y));
  }
  for (int y = 0; columns < w && y < h; ++y) order.push_back(s.GetPixel(w - 1, y));
  return order;
}

// The list by the linear search of the values listed so far.
TQuads LinearUsedColors(const TDIBSurface& s) {
  TPixels listed;
  TQuads out;
  for (std::uint32_t v : ScanOrder(s)) {
    if (s.GetBitCount() == 24) v &= 0xFFFFFF;
    bool found = false;
    for (const std::uint32_t l : listed) found = found || l == v;
    if (found) continue;
    listed.push_back(v);
    out.push_back(ColourOf(s, v));
  }
  return out;
}

TEST(ColorStats, RandomPicturesAtEveryDepth) {
  std::mt19937 random(66);
  for (const int bits : {1, 4, 8, 15, 16, 24, 32}) {
    for (const int width : {1, 5, 8, 13, 40}) {
      for (const std::uint32_t distinct : {1u, 2u, 3u, 17u, 0u}) {  // 0: any value
        SCOPED_TRACE(testing::Message() << bits << " bits, width " << width << ", " << distinct);
        const int height = 1 + static_cast<int>(random() % 9);
        TDIBSurface surface;
        surface.ColorTable = Distinct();
        surface.SetSize(width, height, bits);
        // The padding after each row's pixels holds noise that no answer may see.
        for (int y = 0; y < height; ++y) {
          std::uint8_t* row = surface.GetScanLine(y);
          for (int b = 0; b < surface.GetWidthBytes(); ++b)
            row[b] = static_cast<std::uint8_t>(random());
        }
        TPixels palette;
        for (std::uint32_t i = 0; i < distinct; ++i) palette.push_back(random());
        std::set<std::uint32_t> values;
        for (int y = 0; y < height; ++y) {
          for (int x = 0; x < width; ++x) {
            const std::uint32_t v = distinct ? palette[random() % distinct] : random();
            surface.SetPixel(x, y, v);
            std::uint32_t stored = surface.GetPixel(x, y);
            if (bits == 24 || bits == 32) stored &= 0xFFFFFF;
            values.insert(stored);
          }
        }
        EXPECT_EQ(surface.CountColors(), static_cast<int>(values.size()));
        TQuads list;
        const int listed = surface.GetUsedColors(list);
        EXPECT_EQ(listed, static_cast<int>(list.size()));
        EXPECT_EQ(list, LinearUsedColors(surface));
        int unused = -1;
        if (bits <= 8) {
          for (int i = (1 << bits) - 1; i >= 0; --i) {
            if (!values.count(static_cast<std::uint32_t>(i))) unused = i;
          }
        }
        EXPECT_EQ(surface.FindUnusedColor(), unused);
      }
    }
  }
}

}  // namespace
