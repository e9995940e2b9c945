// The software fills and frames of the drawing surface: plain fills per depth, the translucent,
// additive and subtractive fills against a per-channel oracle, clipping to the surface and the
// clip region, and the bands of frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::RowCodeName;
using orvi::TDIBX;
using orvi::TRect;
using orvi::TRowCode;
using orvi::test::kRowCodes;
using orvi::test::TRowCodeScope;

// 29 pixels a row: at 16 bits one AVX2 register, one SSE2 register and 5 pixels left, at 32
// bits three and one registers and one pixel left, so a hand case reaches every coding's code.
constexpr int kRowWidth = 29;

// Restores MMXAvailable when a test that sets it ends.
struct TMMXScope {
  bool saved = orvi::MMXAvailable;
  explicit TMMXScope(bool value) { orvi::MMXAvailable = value; }
  ~TMMXScope() { orvi::MMXAvailable = saved; }
};

void Prepare(TDIBX& s, int width, int height, int bitCount, std::uint32_t background) {
  s.SetSize(width, height, bitCount);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) s.SetPixel(x, y, background);
  }
}

bool Inside(const TRect& r, int x, int y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// Checks every pixel of the surface: `inside` within `expected`, `outside` elsewhere.
void ExpectPixels(const TDIBX& s, const TRect& expected, std::uint32_t inside,
                  std::uint32_t outside) {
  for (int y = 0; y < s.GetHeight(); ++y) {
    for (int x = 0; x < s.GetWidth(); ++x) {
      ASSERT_EQ(s.GetPixel(x, y), Inside(expected, x, y) ? inside : outside)
          << "pixel (" << x << ", " << y << ")";
    }
  }
}

// The channel layout of a depth, to compute expectations on channel values rather than on the
// bits in place.
struct TLayout {
  int redShift, greenShift;
  std::uint32_t redMax, greenMax, blueMax;
};

TLayout LayoutOf(int bitCount) {
  switch (bitCount) {
    case 15:
      return {10, 5, 31, 31, 31};
    case 16:
      return {11, 5, 31, 63, 31};
    default:
      return {16, 8, 255, 255, 255};
  }
}

// Applies `op` (source channel, destination channel, channel maximum) to each of the three
// channels; the fourth byte of the result is 0.
template <typename TOp>
std::uint32_t PerChannel(int bitCount, std::uint32_t source, std::uint32_t dest, TOp op) {
  const TLayout l = LayoutOf(bitCount);
  const auto channel = [&](int shift, std::uint32_t max) {
    return op((source >> shift) & max, (dest >> shift) & max, max) << shift;
  };
  return channel(l.redShift, l.redMax) | channel(l.greenShift, l.greenMax) | channel(0, l.blueMax);
}

std::uint32_t BlendOracle(int bitCount, std::uint32_t s, std::uint32_t d, std::uint32_t w) {
  if (d == s) return d;
  return PerChannel(bitCount, s, d, [w](std::uint32_t sc, std::uint32_t dc, std::uint32_t) {
    return (w * sc + (255 - w) * dc) >> 8;
  });
}
std::uint32_t AddOracle(int bitCount, std::uint32_t s, std::uint32_t d) {
  return PerChannel(bitCount, s, d, [](std::uint32_t sc, std::uint32_t dc, std::uint32_t max) {
    return std::min(max, sc + dc);
  });
}
std::uint32_t SubOracle(int bitCount, std::uint32_t s, std::uint32_t d) {
  return PerChannel(bitCount, s, d, [](std::uint32_t sc, std::uint32_t dc, std::uint32_t) {
    return dc > sc ? dc - sc : 0;
  });
}

TEST(FillRect, EachDepthStoresTheLowBitsOfThePixel) {
  struct TCase {
    int bitCount;
    std::uint32_t pixel;
    std::vector<std::uint8_t> bytes;  // one filled pixel as stored
  };
  const TCase cases[] = {
      {8, 0x123456AB, {0xAB}},
      {15, 0xABCD1234, {0x34, 0x12}},
      {16, 0xABCDF81F, {0x1F, 0xF8}},
      {24, 0xAB123456, {0x56, 0x34, 0x12}},
      {32, 0xAB123456, {0x56, 0x34, 0x12, 0xAB}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.bitCount) + " bits");
    TDIBX s;
    Prepare(s, 7, 5, c.bitCount, 0);
    const TRect rect{2, 1, 6, 4};
    s.FillRect(rect, c.pixel);
    for (int y = 0; y < 5; ++y) {
      for (int x = 0; x < 7; ++x) {
        const std::uint8_t* p = s.Lock(x, y);
        ASSERT_NE(p, nullptr);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) {
          ASSERT_EQ(p[i], Inside(rect, x, y) ? c.bytes[i] : 0)
              << "pixel (" << x << ", " << y << ") byte " << i;
        }
        s.Unlock();
      }
    }
  }
}

// 1- and 4-bit surfaces are only ever sources: no fill, frame or masked colour writes them.
TEST(FillRect, PaletteDepthsBelowEightAreNotDrawnOn) {
  TDIBX mask;
  Prepare(mask, 9, 3, 8, 200);
  for (const int bitCount : {1, 4}) {
    for (const bool mmx : {false, true}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, fast " + std::to_string(mmx));
      const TMMXScope scope(mmx);
      TDIBX s;
      Prepare(s, 9, 3, bitCount, 1);
      const TRect all{0, 0, 9, 3};
      s.FillRect(all, 0);
      s.FillRectAlpha(all, 0, 128);
      s.FillRectAdd(all, 1);
      s.FillRectSub(all, 1);
      s.FrameRect(all, 1, 0);
      s.FrameRectAlpha(all, 1, 0, 128);
      s.FrameRectAdd(all, 1, 1);
      s.DrawColorMasked(0, 0, mask, all, false, false, 0, 255);
      ExpectPixels(s, {}, 0, 1);
    }
  }
}

TEST(FillRect, TrueColourFillRespectsTheClip) {
  for (const int bitCount : {24, 32}) {
    SCOPED_TRACE(bitCount);
    TDIBX s;
    Prepare(s, 6, 4, bitCount, 0x010203);
    s.AddClip({1, 1, 3, 4});
    s.Fill(0x445566);
    ExpectPixels(s, {1, 1, 3, 4}, 0x445566, 0x010203);
  }
}

// Every fill reaches exactly the rectangle cut to the surface and to the clip region, and
// nothing beyond, at every depth it draws on.
TEST(FillClip, EveryFillStaysInsideTheSurfaceAndTheClip) {
  enum TOp { opFill, opAlpha, opAdd, opSub };
  struct TClipCase {
    const char* name;
    TRect clip;  // stored as it is; Right 0 means none
    TRect rect;
    TRect expected;
  };
  const TClipCase clips[] = {
      {"inside, no clip", {}, {1, 1, 4, 3}, {1, 1, 4, 3}},
      {"past every edge", {}, {-5, -7, 100, 90}, {0, 0, 8, 6}},
      {"past the left and top", {}, {-3, -2, 2, 1}, {0, 0, 2, 1}},
      {"wholly left of the surface", {}, {-9, 0, 0, 6}, {}},
      {"wholly below the surface", {}, {0, 6, 8, 20}, {}},
      {"empty", {}, {3, 3, 3, 5}, {}},
      {"inverted", {}, {5, 4, 2, 1}, {}},
      {"cut by the clip", {2, 1, 6, 5}, {0, 0, 8, 6}, {2, 1, 6, 5}},
      {"partly in the clip", {2, 1, 6, 5}, {4, 3, 7, 6}, {4, 3, 6, 5}},
      {"outside the clip", {2, 1, 6, 5}, {0, 0, 2, 6}, {}},
      // A clip stored past the surface does not let a fill write beyond its pixels.
      {"clip larger than the surface", {-10, -10, 50, 40}, {-4, -4, 60, 60}, {0, 0, 8, 6}},
  };
  struct TDepth {
    int bitCount;
    std::uint32_t background, pixel;
  };
  const TDepth depths[] = {
      {8, 0x11, 0x22},          {15, 0x1234, 0x0421},     {16, 0x8410, 0x0841},
      {24, 0x102030, 0x010203}, {32, 0x102030, 0x010203},
  };
  const TMMXScope generic(false);
  for (const TOp op : {opFill, opAlpha, opAdd, opSub}) {
    for (const TDepth& d : depths) {
      for (const TClipCase& c : clips) {
        SCOPED_TRACE(std::string(c.name) + ", op " + std::to_string(op) + ", " +
                     std::to_string(d.bitCount) + " bits");
        TDIBX s;
        Prepare(s, 8, 6, d.bitCount, d.background);
        s.SetClipRect(c.clip);
        std::uint32_t inside = d.pixel;
        switch (op) {
          case opFill:
            s.FillRect(c.rect, d.pixel);
            break;
          case opAlpha:
            s.FillRectAlpha(c.rect, d.pixel, 100);
            inside = BlendOracle(d.bitCount, d.pixel, d.background, 100);
            break;
          case opAdd:
            s.FillRectAdd(c.rect, d.pixel);
            inside = AddOracle(d.bitCount, d.pixel, d.background);
            break;
          case opSub:
            s.FillRectSub(c.rect, d.pixel);
            inside = SubOracle(d.bitCount, d.pixel, d.background);
            break;
        }
        ExpectPixels(s, c.expected, inside, d.background);
      }
    }
  }
}

TEST(FillClip, EmptySurfaceIsNeverWritten) {
  // A new surface still holds a one-pixel image, which no fill may reach.
  TDIBX s;
  s.FillRect({0, 0, 1, 1}, 0x7FFF);
  s.FillRectAlpha({0, 0, 1, 1}, 0x7FFF, 128);
  s.FillRectAdd({0, 0, 1, 1}, 0x7FFF);
  s.FrameRect({0, 0, 1, 1}, 1, 0x7FFF);
  EXPECT_EQ(s.Image.GetPixel(0, 0), 0u);
}

TEST(FillRectAlpha, HandCases) {
  struct TCase {
    const char* name;
    int bitCount;
    bool mmx;
    std::uint32_t pixel, dest;
    int alpha;
    std::uint32_t expected;
  };
  const TCase cases[] = {
      {"half white over black", 16, true, 0xFFFF, 0x0000, 128, 0x7BEF},
      {"half white over black, generic", 16, false, 0xFFFF, 0x0000, 128, 0x7BEF},
      {"alpha 255 still darkens", 16, true, 0xFFFF, 0x0000, 255, (30u << 11) | (62u << 5) | 30u},
      {"half white over black", 15, true, 0x7FFF, 0x0000, 128, 0x3DEF},
      {"half white over black", 24, false, 0xFFFFFF, 0x000000, 128, 0x7F7F7F},
      {"half white over black", 32, false, 0xFFFFFF, 0x000000, 128, 0x7F7F7F},
      {"equal pixel left alone", 16, true, 0x1234, 0x1234, 128, 0x1234},
      {"equal pixel left alone", 24, false, 0x808080, 0x808080, 1, 0x808080},
      {"equal pixel left alone", 32, true, 0x80808080, 0x80808080, 200, 0x80808080},
      {"alpha 0 draws nothing", 16, true, 0xFFFF, 0x1234, 0, 0x1234},
      {"negative alpha draws nothing", 24, false, 0xFFFFFF, 0x123456, -5, 0x123456},
      {"alpha above 255 is 255", 24, false, 0xFFFFFF, 0x000000, 400, 0xFEFEFE},
      {"generic drops the fourth byte", 32, false, 0x00FFFFFF, 0xFF000000, 128, 0x007F7F7F},
      {"fast routine blends the fourth byte", 32, true, 0x00FFFFFF, 0xFF000000, 128, 0x7E7F7F7F},
      // 15- and 16-bit fast and generic results are the same.
      {"channels in place", 16, true, 0xF800, 0x07FF, 64, 0x3DF7},
      // An index takes the generic routine with the 8-8-8 masks, under which the index is the
      // blue channel: ((alpha * p + (255 - alpha) * d) >> 8) & 0xFF, with or without the flag.
      {"index blended", 8, false, 0xFF, 0x10, 128, 135},  // (128*255 + 127*16) >> 8
      {"index blended, flag set", 8, true, 0xFF, 0x10, 128, 135},
      {"index at alpha 255 still darkens", 8, false, 0xFF, 0x00, 255, 254},
      {"index over a brighter one", 8, false, 0x20, 0xF0, 64, 187},  // (64*32 + 191*240) >> 8
      {"equal index left alone", 8, true, 0x40, 0x40, 200, 0x40},
      // The pixel's bits above the index fall in the red and green masks and are not stored.
      {"bits above the index dropped", 8, false, 0xFFFFFF80, 0x00, 128, 0x40},
      {"index compared as stored", 8, false, 0x140, 0x40, 200, 0x40},
  };
  for (const TRowCode code : kRowCodes) {
    const TRowCodeScope scope(code);
    if (!scope.Active()) continue;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(c.bitCount) + " bits, " +
                   RowCodeName(code));
      const TMMXScope mmx(c.mmx);
      TDIBX s;
      Prepare(s, kRowWidth, 2, c.bitCount, c.dest);
      s.FillRectAlpha({0, 0, kRowWidth, 2}, c.pixel, c.alpha);
      ExpectPixels(s, {0, 0, kRowWidth, 2}, c.expected, 0);
    }
  }
}

TEST(FillRectAddSub, HandCases) {
  struct TCase {
    const char* name;
    bool sub;
    int bitCount;
    bool mmx;
    std::uint32_t pixel, dest, expected;
  };
  const TCase cases[] = {
      {"saturates each channel", false, 32, false, 0x808080, 0x909090, 0xFFFFFF},
      {"saturates each channel", false, 32, true, 0x808080, 0x909090, 0xFFFFFF},
      {"generic drops the fourth byte", false, 32, false, 0xD0000000, 0x40000000, 0x00000000},
      {"fast routine adds the fourth byte", false, 32, true, 0xD0010203, 0x40102030, 0xFF112233},
      {"no carry into the next channel", false, 16, true, 0x0821, 0xFFFF, 0xFFFF},
      {"adds per channel", false, 15, false, 0x0421, 0x3DEF, 0x4210},
      {"adds per channel", false, 24, false, 0x01F080, 0xFE2080, 0xFFFFFF},
      // Indexes: the blue channel of the 8-8-8 masks, so the index sum stopping at 255.
      {"indexes summed", false, 8, false, 0x21, 0x10, 0x31},
      {"indexes summed, flag set", false, 8, true, 0x21, 0x10, 0x31},
      {"index sum saturates", false, 8, false, 0x90, 0x80, 0xFF},
      {"only the index byte of the pixel", false, 8, false, 0xFFFF0001, 0x10, 0x11},
      {"stops at 0", true, 16, true, 0xF800, 10u << 11, 0x0000},
      {"only the channels it covers", true, 16, false, 0xF800, (10u << 11) | 0x07FF, 0x07FF},
      {"no borrow from the next channel", true, 15, false, 0x0001, 0x7C00, 0x7C00},
      {"subtracts per channel", true, 24, false, 0x102030, 0x201020, 0x100000},
      {"generic drops the fourth byte", true, 32, false, 0x10000000, 0x80102030, 0x00102030},
      {"fast routine subtracts the fourth byte", true, 32, true, 0x10000001, 0x80102030,
       0x7010202F},
      {"index difference", true, 8, false, 0x01, 0x10, 0x0F},
      {"index difference stops at 0", true, 8, true, 0x20, 0x10, 0x00},
      {"only the index byte subtracted", true, 8, false, 0xFFFF0001, 0x10, 0x0F},
  };
  for (const TRowCode code : kRowCodes) {
    const TRowCodeScope scope(code);
    if (!scope.Active()) continue;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (c.sub ? ", sub, " : ", add, ") +
                   std::to_string(c.bitCount) + " bits, " + RowCodeName(code));
      const TMMXScope mmx(c.mmx);
      TDIBX s;
      Prepare(s, kRowWidth, 2, c.bitCount, c.dest);
      if (c.sub) {
        s.FillRectSub({0, 0, kRowWidth, 2}, c.pixel);
      } else {
        s.FillRectAdd({0, 0, kRowWidth, 2}, c.pixel);
      }
      ExpectPixels(s, {0, 0, kRowWidth, 2}, c.expected, 0);
    }
  }
}

// One coding of the row routines a case, as the exhaustive tests are long under the sanitizers.
class FillChannels : public testing::TestWithParam<TRowCode> {};

// Every destination value of a 15- or 16-bit surface against sources that take every value of
// each channel, for the blend at a few weights, the add and the subtraction.

TEST_P(FillChannels, EverySixteenBitValueMatchesTheChannelFormula) {
  const TRowCode code = GetParam();
  const TRowCodeScope scope(code);
  if (!scope.Active()) GTEST_SKIP() << "the processor lacks this coding";
  {
    for (const int bitCount : {15, 16}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, " + RowCodeName(code));
      const TLayout l = LayoutOf(bitCount);
      TDIBX s;
      s.SetSize(256, bitCount == 15 ? 128 : 256, bitCount);
      const int count = s.GetWidth() * s.GetHeight();
      const auto reset = [&] {
        for (int v = 0; v < count; ++v) s.SetPixel(v % 256, v / 256, static_cast<std::uint32_t>(v));
      };
      for (std::uint32_t k = 0; k <= l.greenMax; ++k) {
        const std::uint32_t source =
            ((k & l.redMax) << l.redShift) | (k << l.greenShift) | ((l.blueMax - k) & l.blueMax);
        for (const int op : {1, 128, 254, 255, -1, -2}) {
          reset();
          if (op > 0) {
            s.FillRectAlpha(s.GetBoundsRect(), source, op);
          } else if (op == -1) {
            s.FillRectAdd(s.GetBoundsRect(), source);
          } else {
            s.FillRectSub(s.GetBoundsRect(), source);
          }
          for (int v = 0; v < count; ++v) {
            const auto d = static_cast<std::uint32_t>(v);
            const std::uint32_t expected =
                op > 0     ? BlendOracle(bitCount, source, d, static_cast<std::uint32_t>(op))
                : op == -1 ? AddOracle(bitCount, source, d)
                           : SubOracle(bitCount, source, d);
            ASSERT_EQ(s.GetPixel(v % 256, v / 256), expected)
                << "source " << source << " destination " << d << " op " << op;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FillCodes, FillChannels, testing::ValuesIn(kRowCodes),
                         [](const testing::TestParamInfo<TRowCode>& info) {
                           return RowCodeName(info.param);
                         });

// Each frame is drawn with FrameRectAdd of 1 in the blue channel on a black 32-bit surface, so
// that every pixel counts how many bands covered it.
TEST(FrameRect, BandsCoverTheInsideOfTheRectangle) {
  struct TCase {
    const char* name;
    TRect rect;
    int width;
    std::vector<TRect> bands;  // expected coverage, one entry per band
  };
  const TCase cases[] = {
      {"10 x 10 of width 6: top and bottom overlap, no side bands",
       {0, 0, 10, 10},
       6,
       {{0, 0, 10, 6}, {0, 4, 10, 10}}},
      {"all four bands",
       {1, 1, 11, 9},
       2,
       {{1, 1, 11, 3}, {1, 7, 11, 9}, {1, 3, 3, 7}, {9, 3, 11, 7}}},
      {"rows left between top and bottom",
       {2, 0, 8, 5},
       2,
       {{2, 0, 8, 2}, {2, 3, 8, 5}, {2, 2, 4, 3}, {6, 2, 8, 3}}},
      {"exactly no rows between", {0, 0, 6, 4}, 2, {{0, 0, 6, 2}, {0, 2, 6, 4}}},
      {"side bands overlapping",
       {0, 0, 6, 10},
       4,
       {{0, 0, 6, 4}, {0, 6, 6, 10}, {0, 4, 4, 6}, {2, 4, 6, 6}}},
      // Bands thicker than half the rectangle reach past its far edges: width 7 on 10 x 4 puts
      // the top band over rows 0..6 and the bottom band over rows -3..3 of the rectangle.
      {"width 7 on 10 x 4", {1, 4, 11, 8}, 7, {{1, 4, 11, 11}, {1, 1, 11, 8}}},
      {"width 7 on 10 x 4, cut at the top", {1, 1, 11, 5}, 7, {{1, 1, 11, 8}, {1, 0, 11, 5}}},
      {"width past the height", {2, 2, 10, 6}, 7, {{2, 2, 10, 9}, {2, 0, 10, 6}}},
      {"huge width",
       {2, 2, 10, 6},
       std::numeric_limits<std::int32_t>::max(),
       {{2, 2, 10, 12}, {2, 0, 10, 6}}},
      // W = 2, H = 12, T = 3: the side bands are 3 wide and reach past the other side.
      {"side bands wider than the rectangle",
       {3, 0, 5, 12},
       3,
       {{3, 0, 5, 3}, {3, 9, 5, 12}, {3, 3, 6, 9}, {2, 3, 5, 9}}},
      {"cut by the surface",
       {-2, -2, 6, 6},
       3,
       {{0, 0, 6, 1}, {0, 3, 6, 6}, {0, 1, 1, 3}, {3, 1, 6, 3}}},
      {"width 0", {0, 0, 10, 10}, 0, {}},
      {"negative width", {0, 0, 10, 10}, -3, {}},
      {"most negative width", {0, 0, 10, 10}, std::numeric_limits<std::int32_t>::min(), {}},
      // A rectangle without columns has top and bottom bands without columns, but H - 2T = 1
      // still asks for the side bands, each T = 2 wide.
      {"rectangle without columns", {4, 4, 4, 9}, 2, {{4, 6, 6, 7}, {2, 6, 4, 7}}},
      // One without rows still has top and bottom bands T high, below and above its edge.
      {"rectangle without rows", {2, 5, 9, 5}, 2, {{2, 5, 9, 7}, {2, 3, 9, 5}}},
      {"inverted rectangle: only the side bands have pixels",
       {10, 0, 5, 12},
       2,
       {{10, 2, 12, 10}, {3, 2, 5, 10}}},
      // Edges at the int32 limits: the bands are computed wide and held to the int32 range.
      // W = H = 2^32 - 1 with T = 2^31 - 1: the top band ends above row -1, the bottom band
      // covers rows 0 .. 2^31 - 2, and the one-row side bands lie on row -1.
      {"whole int32 plane at the largest width",
       {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
       std::numeric_limits<std::int32_t>::max(),
       {{0, 0, 12, 12}}},
      {"past the largest coordinate",
       {std::numeric_limits<std::int32_t>::max() - 1, std::numeric_limits<std::int32_t>::max() - 1,
        std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
       std::numeric_limits<std::int32_t>::max(),
       {}},
      {"far left and above",
       {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::min() + 3, std::numeric_limits<std::int32_t>::min() + 3},
       std::numeric_limits<std::int32_t>::max(),
       {}},
      // From a top far above, the top band ends at Top + T = -2^31 + 2 + 2^31 - 1 = 1, and the
      // bottom band starts at 6 - (2^31 - 1) and ends at 6.
      {"rectangle from far above",
       {3, std::numeric_limits<std::int32_t>::min() + 2, 5, 6},
       std::numeric_limits<std::int32_t>::max(),
       {{3, 0, 5, 1}, {3, 0, 5, 6}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX s, plain;
    Prepare(s, 12, 12, 32, 0);
    s.FrameRectAdd(c.rect, c.width, 1);
    // The plain frame under a clip stored far past the surface: the fills still write only the
    // surface's pixels.
    Prepare(plain, 12, 12, 32, 0);
    plain.SetClipRect({-1000, -1000, 1000, 1000});
    plain.FrameRect(c.rect, c.width, 7);
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 12; ++x) {
        const auto covered = static_cast<std::uint32_t>(std::count_if(
            c.bands.begin(), c.bands.end(), [&](const TRect& b) { return Inside(b, x, y); }));
        ASSERT_EQ(s.GetPixel(x, y), covered) << "pixel (" << x << ", " << y << ")";
        ASSERT_EQ(plain.GetPixel(x, y), covered != 0 ? 7u : 0u)
            << "pixel (" << x << ", " << y << ")";
      }
    }
  }
}

// The 10 x 10 frame of width 6 at every depth: FrameRect fills it all, FrameRectAlpha and
// FrameRectAdd draw rows 4 and 5 twice.
TEST(FrameRect, OverlapAtEachDepth) {
  struct TDepth {
    int bitCount;
    std::uint32_t background, pixel;
  };
  const TDepth depths[] = {
      {8, 0x33, 0x5A},          {15, 0x0C63, 0x7FFF},     {16, 0x18E3, 0xFFFF},
      {24, 0x303030, 0xFFFFFF}, {32, 0x303030, 0xFFFFFF},
  };
  const TRect rect{1, 1, 11, 11};
  const TMMXScope generic(false);
  for (const TDepth& d : depths) {
    SCOPED_TRACE(d.bitCount);
    enum { frPlain, frAlpha, frAdd };
    for (const int op : {frPlain, frAlpha, frAdd}) {
      SCOPED_TRACE(op);
      TDIBX s;
      Prepare(s, 12, 12, d.bitCount, d.background);
      std::uint32_t once = d.pixel, twice = d.pixel;
      if (op == frPlain) {
        s.FrameRect(rect, 6, d.pixel);
      } else if (op == frAlpha) {
        s.FrameRectAlpha(rect, 6, d.pixel, 100);
        once = BlendOracle(d.bitCount, d.pixel, d.background, 100);
        twice = BlendOracle(d.bitCount, d.pixel, once, 100);
      } else {
        const std::uint32_t small = d.bitCount == 8 ? 0x05u
                                                    : d.pixel & (d.bitCount == 16   ? 0x0841u
                                                                 : d.bitCount == 15 ? 0x0421u
                                                                                    : 0x010101u);
        s.FrameRectAdd(rect, 6, small);
        once = AddOracle(d.bitCount, small, d.background);
        twice = AddOracle(d.bitCount, small, once);
      }
      if (op != frPlain) {
        ASSERT_NE(once, twice);
      }
      for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
          const std::uint32_t expected = !Inside(rect, x, y)  ? d.background
                                         : (y == 5 || y == 6) ? twice
                                                              : once;
          ASSERT_EQ(s.GetPixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
        }
      }
    }
  }
}

// Exact pixels where the top and bottom bands overlap: a 10 x 4 frame of width 3 covers rows
// 0..2 with the top band and rows 1..3 with the bottom band, so rows 1 and 2 are drawn twice.
TEST(FrameRect, OverlapDrawnTwiceExactPixels) {
  struct TCase {
    const char* name;
    int bitCount;
    bool add;
    std::uint32_t background, pixel;
    int alpha;
    std::uint32_t once, twice;
  };
  const TCase cases[] = {
      // (128 * 255 + 127 * 0) >> 8 = 127, then (128 * 255 + 127 * 127) >> 8 = 190.
      {"white at half over black", 32, false, 0x000000, 0xFFFFFF, 128, 0x7F7F7F, 0xBEBEBE},
      // Red 31 at alpha 100 over 0: 12, then (100 * 31 + 155 * 12) >> 8 = 19.
      {"5-6-5 red", 16, false, 0x0000, 0xF800, 100, 12u << 11, 19u << 11},
      // Indexes: (128 * 200 + 127 * 10) >> 8 = 104, then (128 * 200 + 127 * 104) >> 8 = 151.
      {"index", 8, false, 10, 200, 128, 104, 151},
      {"index added", 8, true, 10, 100, 0, 110, 210},
      {"index added saturates", 8, true, 10, 150, 0, 160, 255},
      {"channels added", 24, true, 0x102030, 0x304050, 0, 0x406080, 0x70A0D0},
  };
  const TMMXScope generic(false);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX s;
    Prepare(s, 12, 6, c.bitCount, c.background);
    const TRect rect{1, 1, 11, 5};
    if (c.add) {
      s.FrameRectAdd(rect, 3, c.pixel);
    } else {
      s.FrameRectAlpha(rect, 3, c.pixel, c.alpha);
    }
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < 12; ++x) {
        const std::uint32_t expected = !Inside(rect, x, y)  ? c.background
                                       : (y == 2 || y == 3) ? c.twice
                                                            : c.once;
        ASSERT_EQ(s.GetPixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(FrameRectAlpha, AlphaZeroDrawsNothing) {
  TDIBX s;
  Prepare(s, 4, 4, 16, 0x1234);
  s.FrameRectAlpha({0, 0, 4, 4}, 1, 0xFFFF, 0);
  ExpectPixels(s, {}, 0, 0x1234);
}

// The blend of the three channels with weight w, no pixel skipped; the fourth byte becomes 0.
std::uint32_t WeightOracle(int bitCount, std::uint32_t s, std::uint32_t d, std::uint32_t w) {
  return PerChannel(bitCount, s, d, [w](std::uint32_t sc, std::uint32_t dc, std::uint32_t) {
    return (w * sc + (255 - w) * dc) >> 8;
  });
}

// The weight each routine gives a coverage value, and whether it skips a pixel that already
// holds the colour. Drawn through a 1 x 1 mask onto a 1 x 1 surface.
TEST(FillColorMasked, WeightAndSkippingByRoutine) {
  struct TCase {
    int bitCount;
    bool mmx;
    int alpha, coverage;
    std::uint32_t weight;
    bool skipsEqual;
  };
  const TCase cases[] = {
      {16, true, 255, 128, 128, true},   {16, true, 255, 255, 255, true},
      {16, true, 200, 128, 100, true},   {16, true, 200, 255, 199, true},
      {15, true, 200, 1, 0, true},       {32, true, 255, 77, 77, true},
      {32, true, 200, 255, 200, true},   {32, true, 200, 128, 100, true},
      {16, false, 255, 128, 127, false}, {16, false, 255, 255, 254, false},
      {32, false, 200, 255, 199, false}, {24, true, 255, 128, 127, false},
      {24, false, 100, 255, 99, false},
  };
  for (const TRowCode code : kRowCodes) {
    const TRowCodeScope scope(code);
    if (!scope.Active()) continue;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::to_string(c.bitCount) + " bits, fast " + std::to_string(c.mmx) +
                   ", alpha " + std::to_string(c.alpha) + ", coverage " +
                   std::to_string(c.coverage) + ", " + RowCodeName(code));
      const TMMXScope mmx(c.mmx);
      TDIBX mask;
      Prepare(mask, kRowWidth, 1, 8, static_cast<std::uint32_t>(c.coverage));
      const std::uint32_t white = c.bitCount == 15 ? 0x7FFF : c.bitCount == 16 ? 0xFFFF : 0xFFFFFF;
      const std::uint32_t grey = c.bitCount == 15 ? 0x2108 : c.bitCount == 16 ? 0x4208 : 0x404040;
      // The fourth byte of the destination shows whether the routine blends it.
      const std::uint32_t dest = c.bitCount == 32 ? 0x80000000 | grey : grey;
      const TRect row{0, 0, kRowWidth, 1};
      TDIBX s;
      Prepare(s, kRowWidth, 1, c.bitCount, dest);
      s.DrawColorMasked(0, 0, mask, row, false, false, white, c.alpha);
      std::uint32_t expected = WeightOracle(c.bitCount, white, grey, c.weight);
      if (c.bitCount == 32 && c.mmx) expected |= ((255 - c.weight) * 0x80 >> 8) << 24;
      ExpectPixels(s, row, expected, 0);

      Prepare(s, kRowWidth, 1, c.bitCount, white);
      s.DrawColorMasked(0, 0, mask, row, false, false, white, c.alpha);
      ExpectPixels(s, row, c.skipsEqual ? white : WeightOracle(c.bitCount, white, white, c.weight),
                   0);
    }
  }
}

// Which mask pixel lands where: a 6 x 3 mask with a distinct coverage at every pixel, drawn at
// alpha 255 in white on a black 8 x 3 surface through the generic routine.
TEST(FillColorMasked, ClippingMirroringAndFlipping) {
  struct TMap {
    int destX, destY, maskX, maskY;
  };
  struct TCase {
    const char* name;
    int x, y;
    TRect maskRect;
    bool mirrorH, flipV;
    TRect clip;
    std::vector<TMap> drawn;  // every other pixel stays black
  };
  const TCase cases[] = {
      {"plain", 1, 0, {1, 0, 4, 1}, false, false, {}, {{1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 3, 0}}},
      {"at -2 mirrored reads from Right - 3 down",
       -2,
       0,
       {0, 0, 6, 1},
       true,
       false,
       {},
       {{0, 0, 3, 0}, {1, 0, 2, 0}, {2, 0, 1, 0}, {3, 0, 0, 0}}},
      {"cut on the right, mirrored",
       5,
       1,
       {0, 1, 6, 2},
       true,
       false,
       {},
       {{5, 1, 5, 1}, {6, 1, 4, 1}, {7, 1, 3, 1}}},
      {"flipped", 0, 0, {2, 0, 3, 3}, false, true, {}, {{0, 0, 2, 2}, {0, 1, 2, 1}, {0, 2, 2, 0}}},
      {"flipped and cut at the top",
       0,
       -1,
       {4, 0, 5, 3},
       false,
       true,
       {},
       {{0, 0, 4, 1}, {0, 1, 4, 0}}},
      {"cut by the clip",
       0,
       0,
       {0, 0, 6, 3},
       false,
       false,
       {2, 1, 4, 2},
       {{2, 1, 2, 1}, {3, 1, 3, 1}}},
      {"left edge of the mask reached after the cut",
       -1,
       0,
       {-1, 0, 3, 1},
       false,
       false,
       {},
       {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}}},
      {"one column beyond the mask", 0, 0, {1, 0, 7, 1}, false, false, {}, {}},
      {"one row beyond the mask", 0, 0, {0, 1, 2, 4}, false, false, {}, {}},
      {"left of the mask", 0, 0, {-1, 0, 3, 1}, false, false, {}, {}},
      {"empty mask rectangle", 0, 0, {2, 0, 2, 3}, false, false, {}, {}},
      {"wholly outside the surface", 8, 0, {0, 0, 6, 3}, false, false, {}, {}},
      // A clip stored past the surface does not let the draw write beyond its pixels.
      {"clip larger than the surface",
       4,
       1,
       {0, 0, 6, 3},
       false,
       false,
       {-5, -5, 40, 40},
       {{4, 1, 0, 0},
        {5, 1, 1, 0},
        {6, 1, 2, 0},
        {7, 1, 3, 0},
        {4, 2, 0, 1},
        {5, 2, 1, 1},
        {6, 2, 2, 1},
        {7, 2, 3, 1}}},
  };
  const TMMXScope generic(false);
  TDIBX mask;
  mask.SetSize(6, 3, 8);
  const auto coverage = [](int mx, int my) {
    return static_cast<std::uint32_t>(10 + 40 * mx + 3 * my);
  };
  for (int my = 0; my < 3; ++my) {
    for (int mx = 0; mx < 6; ++mx) mask.SetPixel(mx, my, coverage(mx, my));
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDIBX s;
    Prepare(s, 8, 3, 32, 0);
    s.SetClipRect(c.clip);
    s.DrawColorMasked(c.x, c.y, mask, c.maskRect, c.mirrorH, c.flipV, 0xFFFFFF, 255);
    for (int y = 0; y < 3; ++y) {
      for (int x = 0; x < 8; ++x) {
        std::uint32_t expected = 0;
        for (const TMap& m : c.drawn) {
          if (m.destX == x && m.destY == y) {
            expected = WeightOracle(32, 0xFFFFFF, 0, coverage(m.maskX, m.maskY) * 255 >> 8);
          }
        }
        ASSERT_EQ(s.GetPixel(x, y), expected) << "pixel (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(FillColorMasked, NothingWithoutAnEightBitMaskOrAlpha) {
  TDIBX mask;
  Prepare(mask, 2, 2, 8, 255);
  TDIBX wide;
  Prepare(wide, 2, 2, 16, 0xFFFF);
  TDIBX s;
  Prepare(s, 2, 2, 16, 0x1234);
  s.DrawColorMasked(0, 0, mask, {0, 0, 2, 2}, false, false, 0xFFFF, 0);
  s.DrawColorMasked(0, 0, mask, {0, 0, 2, 2}, false, false, 0xFFFF, -1);
  s.DrawColorMasked(0, 0, wide, {0, 0, 2, 2}, false, false, 0xFFFF, 255);
  ExpectPixels(s, {}, 0, 0x1234);
  TDIBX palette;
  Prepare(palette, 2, 2, 8, 0x12);
  palette.DrawColorMasked(0, 0, mask, {0, 0, 2, 2}, false, false, 0xFF, 0);
  palette.DrawColorMasked(0, 0, wide, {0, 0, 2, 2}, false, false, 0xFF, 255);
  ExpectPixels(palette, {}, 0, 0x12);
}

// An 8-bit surface takes the generic routine whatever MMXAvailable says: weight
// w = (m * alpha) >> 8, only coverage 0 skipped, and the index blended as the blue channel of the
// 8-8-8 masks, ((w * p + (255 - w) * d) >> 8) & 0xFF.
TEST(FillColorMasked, IndexesOnAnEightBitSurface) {
  struct TCase {
    const char* name;
    int coverage, alpha;
    std::uint32_t pixel, dest, expected;
  };
  const TCase cases[] = {
      {"full coverage weighs 254", 255, 255, 255, 0, 253},  // (254 * 255) >> 8
      {"half coverage", 128, 255, 200, 50, 124},            // w 127: (127*200 + 128*50) >> 8
      {"equal index still blended", 255, 255, 200, 200, 199},
      {"coverage and alpha", 200, 100, 240, 16, 84},  // w 78: (78*240 + 177*16) >> 8
      {"coverage 0 skipped", 0, 255, 255, 7, 7},
      {"weight 0 still written", 1, 255, 255, 7, 6},  // w 0: (255 * 7) >> 8
      // w 254: (254 * 0x40 + 1 * 100) >> 8; the red and green parts are not stored.
      {"bits above the index dropped", 255, 255, 0xABCDEF40, 100, 63},
  };
  for (const bool mmx : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", fast " + std::to_string(mmx));
      const TMMXScope scope(mmx);
      TDIBX mask;
      Prepare(mask, 5, 2, 8, static_cast<std::uint32_t>(c.coverage));
      TDIBX s;
      Prepare(s, 7, 3, 8, c.dest);
      s.DrawColorMasked(1, 1, mask, {0, 0, 5, 2}, false, false, c.pixel, c.alpha);
      ExpectPixels(s, {1, 1, 6, 3}, c.expected, c.dest);
    }
  }
}

// The masks an 8-bit memory surface reports, which the generic routines blend an index with:
// 8-8-8, as at every bit count other than 15 and 16, whether sized or converted to 8 bits.
TEST(FillColorMasked, EightBitStorageReportsEightEightEightMasks) {
  TDIBX sized;
  sized.SetSize(3, 2, 8);
  TDIBX converted;
  converted.SetSize(3, 2, 16);
  converted.SetBitCount(8);
  for (const TDIBX* s : {&sized, &converted}) {
    EXPECT_EQ(s->GetBitCount(), 8);
    EXPECT_EQ(s->GetRedMask(), 0xFF0000u);
    EXPECT_EQ(s->GetGreenMask(), 0x00FF00u);
    EXPECT_EQ(s->GetBlueMask(), 0x0000FFu);
  }
}

}  // namespace
