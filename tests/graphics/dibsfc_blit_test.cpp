// The image surface's draws of one picture into another: keyed, translucent, by the alpha plane,
// and across depths and colour tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "graphics/dibsfc.h"
#include "imgblit_reference.h"

namespace {

using orvi::TColorEntry;
using orvi::TDIB;
using orvi::TDIBSurface;
using orvi::TLowBits;
using orvi::TRect;
using orvi::test::FirstPixelDifference;
using orvi::test::RandomAlpha;
using orvi::test::RandomPicture;
using orvi::test::RefConverted;
using orvi::test::RefImgBlit;
using orvi::test::RunImgBlit;
using orvi::test::TImgBlit;

constexpr int kDepths[] = {1, 4, 8, 15, 16, 24, 32};
constexpr TImgBlit kOps[] = {TImgBlit::Opaque, TImgBlit::Keyed, TImgBlit::Translucent,
                             TImgBlit::AlphaPlane};

int StoredBits(int bits) {
  return bits == 15 ? 16 : bits;
}

// The raw value with every bit of the pixel set.
std::uint32_t AllOnes(int bits) {
  switch (bits) {
    case 1:
      return 1;
    case 4:
      return 0x0F;
    case 8:
      return 0xFF;
    case 15:
      return 0x7FFF;
    case 16:
      return 0xFFFF;
    case 24:
      return 0xFFFFFF;
    default:
      return 0xFFFFFFFF;
  }
}

// A picture of one value; the alpha plane, when given, of another.
void Solid(TDIBSurface& s, int width, int height, int bits, std::uint32_t value) {
  s.SetSize(width, height, bits);
  s.FillRect(s.GetBounds(), value);
}

void SolidAlpha(TDIBSurface& s, std::uint8_t alpha) {
  s.CreateAlpha();
  s.AlphaPlane()->FillRect(s.GetBounds(), alpha);
}

// Values 1, 2, 3... along a row, cut to what the depth holds.
void Counting(TDIBSurface& s, int width, int bits) {
  s.SetSize(width, 1, bits);
  for (int x = 0; x < width; ++x) {
    s.SetPixel(x, 0, static_cast<std::uint32_t>(x + 1) * 0x01030507u & AllOnes(bits));
  }
}

void Random(TDIBSurface& s, std::uint32_t seed, int width, int height, int bits) {
  std::mt19937 rng(seed);
  RandomPicture(s, rng, width, height, bits);
}

// A copy of a surface, alpha plane included.
struct TCopy : TDIBSurface {
  explicit TCopy(const TDIBSurface& s) { CopyWithAlpha(s); }
};

#define EXPECT_SAME(got, want) EXPECT_EQ(FirstPixelDifference(got, want), "")
#define ASSERT_SAME(got, want) ASSERT_EQ(FirstPixelDifference(got, want), "")

// ----- The edge cases, one table for each destination depth -----

struct TEdge {
  const char* Name;
  bool (*Applies)(int bits);
  void (*Check)(int bits);
};

bool AnyDepth(int) {
  return true;
}
bool UpTo8(int bits) {
  return bits <= 8;
}
bool Above8(int bits) {
  return bits > 8;
}
bool Only24(int bits) {
  return bits == 24;
}

void LevelZeroChangesNothing(int bits) {
  TDIBSurface dest, source;
  Random(dest, 1, 9, 7, bits);
  Random(source, 2, 9, 7, bits);
  const TCopy before(dest);
  dest.DrawTranslucent(0, 0, source, source.GetBounds(), -1, 0);
  dest.DrawTranslucent(0, 0, source, source.GetBounds(), source.GetPixel(0, 0), 0);
  dest.DrawAlphaPlane(0, 0, source, source.GetBounds(), 0);  // no plane: translucent, level 0
  EXPECT_SAME(dest, before);
}

void OpaqueLevelsAreDrawKeyed(int bits) {
  TDIBSurface dest, source;
  Random(dest, 3, 11, 6, bits);
  Random(source, 4, 11, 6, bits);
  std::vector<std::int32_t> levels = {255, 256, 1000, INT_MAX, -1, INT_MIN};
  if (bits <= 8) levels.insert(levels.end(), {240, 247, 254});
  for (const std::int64_t key : {std::int64_t{-1}, std::int64_t{source.GetPixel(0, 0)}}) {
    TCopy keyed(dest);
    keyed.DrawKeyed(1, -1, source, TRect{1, 0, 10, 6}, key);
    for (const std::int32_t level : levels) {
      SCOPED_TRACE(level);
      TCopy got(dest);
      got.DrawTranslucent(1, -1, source, TRect{1, 0, 10, 6}, key, level);
      EXPECT_SAME(got, keyed);
    }
  }
}

void Level254StillBlends(int bits) {
  TDIBSurface dest, source;
  Solid(dest, 4, 4, bits, 0);
  Solid(source, 4, 4, bits, AllOnes(bits));
  dest.DrawTranslucent(0, 0, source, source.GetBounds(), -1, 254);
  const std::uint32_t want = bits == 32 ? 0xFDFDFD : 0;  // 254 x 255 shr 8 = 253
  if (bits == 32) {
    EXPECT_EQ(dest.GetPixel(3, 3), want);
  } else {
    // div 255 of 254 x full: one step below full in every channel.
    EXPECT_NE(dest.GetPixel(3, 3), AllOnes(bits));
    EXPECT_NE(dest.GetPixel(3, 3), 0u);
  }
}

void DitherCellsPerBlock(int bits) {
  // Level 16 L + 1 .. 16 L + 15 draws on L + 1 cells of every 4 x 4 block, the cells whose matrix
  // value is at most L; Level 1 to 15 on the cell of value 0 alone, the top-left one.
  const std::uint32_t one = AllOnes(bits);
  for (int level = 1; level < 240; ++level) {
    SCOPED_TRACE(level);
    TDIBSurface dest, source;
    Solid(dest, 8, 8, bits, 0);
    Solid(source, 8, 8, bits, one);
    dest.DrawTranslucent(0, 0, source, source.GetBounds(), -1, level);
    int drawn = 0;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool want = orvi::test::kRefDither[y & 3][x & 3] <= level / 16;
        EXPECT_EQ(dest.GetPixel(x, y), want ? one : 0u) << x << "," << y;
        drawn += dest.GetPixel(x, y) == one;
      }
    }
    EXPECT_EQ(drawn, 4 * (level / 16 + 1));
    if (level <= 15) {
      EXPECT_EQ(dest.GetPixel(0, 0), one);
    }
  }
  // Level 128: 9 of 16.
  TDIBSurface dest, source;
  Solid(dest, 4, 4, bits, 0);
  Solid(source, 4, 4, bits, one);
  dest.DrawTranslucent(0, 0, source, source.GetBounds(), -1, 128);
  int drawn = 0;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) drawn += dest.GetPixel(x, y) == one;
  }
  EXPECT_EQ(drawn, 9);
}

void DitherFollowsTheDestination(int bits) {
  // Level 16: on row 0 only the cell of column 0 is set. At X = 0 source columns 0, 4, 8 land
  // on it; at X = 1 source columns 3, 7, 11.
  TDIBSurface source;
  Counting(source, 16, bits);
  for (const int x : {0, 1}) {
    SCOPED_TRACE(x);
    TDIBSurface dest;
    Solid(dest, 17, 1, bits, 0);
    dest.DrawTranslucent(x, 0, source, source.GetBounds(), -1, 16);
    for (int c = 0; c < 17; ++c) {
      const bool drawn = c % 4 == 0 && c >= x && c - x < 16;
      EXPECT_EQ(dest.GetPixel(c, 0), drawn ? source.GetPixel(c - x, 0) : 0u) << c;
    }
  }
}

void BlendIgnoresThePosition(int bits) {
  // Above 8 bits the same pixels blend alike wherever they land.
  TDIBSurface source;
  Random(source, 6, 8, 3, bits);
  TDIBSurface at0, at1;
  Solid(at0, 9, 3, bits, 0x5A5A5A5A & AllOnes(bits));
  Solid(at1, 9, 3, bits, 0x5A5A5A5A & AllOnes(bits));
  at0.DrawTranslucent(0, 0, source, source.GetBounds(), -1, 100);
  at1.DrawTranslucent(1, 0, source, source.GetBounds(), -1, 100);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(at0.GetPixel(x, y), at1.GetPixel(x + 1, y)) << x;
  }
}

void AllOnesIsDrawnWithoutAKey(int bits) {
  const std::uint32_t one = AllOnes(bits);
  TDIBSurface source;
  Solid(source, 2, 1, bits, one);
  for (const std::int32_t level : {255, 128}) {
    SCOPED_TRACE(level);
    TDIBSurface dest;
    Solid(dest, 2, 1, bits, 0);
    dest.DrawTranslucent(0, 0, source, source.GetBounds(), -1, level);
    EXPECT_NE(dest.GetPixel(0, 0), 0u);
    if (bits == 32) {
      EXPECT_EQ(dest.GetPixel(0, 0), level == 255 ? one : 0x7F7F7Fu);
    }
  }
  TDIBSurface dest;
  Solid(dest, 2, 1, bits, 0);
  dest.DrawKeyed(0, 0, source, source.GetBounds(), -1);
  EXPECT_EQ(dest.GetPixel(1, 0), one);
  // As a key it is a real one.
  Solid(dest, 2, 1, bits, 0);
  dest.DrawKeyed(0, 0, source, source.GetBounds(), one);
  dest.DrawTranslucent(0, 0, source, source.GetBounds(), one, 128);
  EXPECT_EQ(dest.GetPixel(1, 0), 0u);
}

void AlphaPlaneWithoutPlaneIsTranslucent(int bits) {
  TDIBSurface dest, source;
  Random(dest, 7, 10, 9, bits);
  Random(source, 8, 12, 11, bits);
  const TRect src{1, 2, 11, 10};
  const struct { int X, Y; } places[] = {{-3, 2}, {2, -3}, {-5, -6}, {4, 5}};
  for (const auto& p : places) {
    for (const std::int32_t level : {1, 77, 128, 200, 254, 255, 300}) {
      SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y) + " level " +
                   std::to_string(level));
      TCopy got(dest), want(dest);
      got.DrawAlphaPlane(p.X, p.Y, source, src, level);
      want.DrawTranslucent(p.X, p.Y, source, src, -1, level);
      EXPECT_SAME(got, want);
    }
  }
}

void AlphaThresholdUpTo8(int bits) {
  // Alpha 128 or more copies, below leaves; the level plays no part.
  const std::uint8_t alphas[] = {127, 128, 0, 255, 1, 200};
  TDIBSurface source;
  Solid(source, 6, 1, bits, AllOnes(bits));
  source.CreateAlpha();
  for (int x = 0; x < 6; ++x) source.AlphaPlane()->SetPixel(x, 0, alphas[x]);
  for (const std::int32_t level : {255, 1, 100}) {
    TDIBSurface dest;
    Solid(dest, 6, 1, bits, 0);
    dest.DrawAlphaPlane(0, 0, source, source.GetBounds(), level);
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(dest.GetPixel(x, 0), alphas[x] >= 128 ? AllOnes(bits) : 0u) << x;
    }
  }
}

void AlphaEndsAbove8(int bits) {
  // Alpha 0 leaves the destination, 255 writes the whole source pixel (at 32 bits its fourth
  // byte too).
  TDIBSurface dest, source;
  Random(dest, 9, 2, 1, bits);
  Solid(source, 2, 1, bits, AllOnes(bits));
  source.CreateAlpha();
  source.AlphaPlane()->SetPixel(0, 0, 0);
  source.AlphaPlane()->SetPixel(1, 0, 255);
  const std::uint32_t d0 = dest.GetPixel(0, 0);
  dest.DrawAlphaPlane(0, 0, source, source.GetBounds(), 255);
  EXPECT_EQ(dest.GetPixel(0, 0), d0);
  EXPECT_EQ(dest.GetPixel(1, 0), AllOnes(bits));
}

void LevelWeighsAlphaAt24(int bits) {
  // Level 128 with alpha 255: w = 127, each byte (d x 128 + s x 127) shr 8, not s.
  TDIBSurface dest, source;
  Random(dest, 10, 16, 4, bits);
  Random(source, 11, 16, 4, bits);
  SolidAlpha(source, 255);
  TCopy got(dest);
  got.DrawAlphaPlane(0, 0, source, source.GetBounds(), 128);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t d = dest.GetPixel(x, y), s = source.GetPixel(x, y);
      std::uint32_t want = 0;
      for (int i = 0; i < 24; i += 8) {
        want |= ((((d >> i) & 0xFF) * 128 + ((s >> i) & 0xFF) * 127) >> 8) << i;
      }
      EXPECT_EQ(got.GetPixel(x, y), want) << x << "," << y;
    }
  }
}

void LeftOfTheDestination(int bits) {
  // X = -10 into a 100-pixel-wide destination: column 0 takes source column SrcRect.Left + 10.
  TDIBSurface source;
  Counting(source, 200, bits);
  SolidAlpha(source, 255);
  for (const TImgBlit op : kOps) {
    SCOPED_TRACE(orvi::test::ImgBlitName(op));
    TDIBSurface dest;
    Solid(dest, 100, 1, bits, 0);
    RunImgBlit(dest, -10, 0, source, TRect{5, 0, 200, 1}, op, -1, 255);
    for (int x = 0; x < 100; ++x) ASSERT_EQ(dest.GetPixel(x, 0), source.GetPixel(x + 15, 0)) << x;
  }
}

void SourceRectangleIsCut(int bits) {
  // A rectangle past the source is cut to it, the position moving with its corner: the same as
  // an opaque copy of the whole source two columns right and one row down.
  TDIBSurface dest, source;
  Random(dest, 1, 12, 9, bits);
  Random(source, 12, 5, 4, bits);
  SolidAlpha(source, 255);
  TCopy want(dest);
  want.CopyFrom(3, 2, source);
  for (const TImgBlit op : kOps) {
    SCOPED_TRACE(orvi::test::ImgBlitName(op));
    TCopy got(dest);
    RunImgBlit(got, 1, 1, source, TRect{-2, -1, 8, 6}, op, -1, 255);
    EXPECT_SAME(got, want);
    got.CopyWithAlpha(dest);
    RunImgBlit(got, 0, 0, source, TRect{5, 0, 9, 4}, op, -1, 255);  // wholly outside
    EXPECT_SAME(got, dest);
  }
}

void OtherDepthDrawsNothing(int bits) {
  // Rows of another storage would be read past their end: nothing is drawn, at every level.
  TDIBSurface dest;
  Random(dest, 13, 7, 5, bits);
  for (const int other : kDepths) {
    if (StoredBits(other) == StoredBits(bits)) continue;
    SCOPED_TRACE(other);
    TDIBSurface source;
    Random(source, 14, 40, 30, other);
    source.CreateAlpha();
    source.AlphaPlane()->FillRect(source.GetBounds(), 200);
    for (const TImgBlit op : kOps) {
      for (const std::int32_t level : {255, 128, 20}) {
        TCopy got(dest);
        RunImgBlit(got, -1, -1, source, source.GetBounds(), op, 0, level);
        EXPECT_SAME(got, dest);
      }
    }
  }
  // An alpha plane that is not 8 bits at the source's size.
  TDIBSurface source;
  Random(source, 15, 40, 30, bits);
  source.CreateAlpha();
  const struct {
    int W, H, Bits;
  } planes[] = {{40, 29, 8}, {39, 30, 8}, {1, 1, 8}, {40, 30, 4}, {40, 30, 32}};
  for (const auto& p : planes) {
    source.AlphaPlane()->SetSize(p.W, p.H, p.Bits);
    TCopy got(dest);
    got.DrawAlphaPlane(0, 0, source, source.GetBounds(), 255);
    got.DrawAlphaPlane(0, 0, source, source.GetBounds(), 100);
    EXPECT_SAME(got, dest);
  }
}

void KeyOf24BitTranslucentIsThreeBytes(int bits) {
  // DrawKeyed compares the whole pixel value, DrawTranslucent at 24 bits the three bytes.
  TDIBSurface source, dest;
  Solid(source, 1, 1, bits, 0x123456);
  const std::int64_t key = 0x7F123456;
  Solid(dest, 1, 1, bits, 0);
  dest.DrawTranslucent(0, 0, source, source.GetBounds(), key, 128);
  EXPECT_EQ(dest.GetPixel(0, 0), 0u);
  dest.DrawKeyed(0, 0, source, source.GetBounds(), key);
  EXPECT_EQ(dest.GetPixel(0, 0), 0x123456u);
}

void OntoItself(int bits) {
  // A surface drawn into itself, overlapping, draws what a copy of it would.
  TDIBSurface s;
  Random(s, 16, 13, 9, bits);
  SolidAlpha(s, 0);
  std::mt19937 rng(17);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) s.AlphaPlane()->SetPixel(x, y, RandomAlpha(rng));
  }
  for (const TImgBlit op : kOps) {
    for (const std::int32_t level : {255, 128}) {
      SCOPED_TRACE(std::string(orvi::test::ImgBlitName(op)) + " " + std::to_string(level));
      TCopy got(s), from(s), want(s);
      RunImgBlit(got, 2, 1, got, TRect{0, 0, 11, 8}, op, s.GetPixel(3, 3), level);
      RunImgBlit(want, 2, 1, from, TRect{0, 0, 11, 8}, op, s.GetPixel(3, 3), level);
      EXPECT_SAME(got, want);
    }
  }
}

const TEdge kEdges[] = {
    {"Level 0 changes nothing", AnyDepth, LevelZeroChangesNothing},
    {"opaque levels are DrawKeyed", AnyDepth, OpaqueLevelsAreDrawKeyed},
    {"Level 254 still blends above 8 bits", Above8, Level254StillBlends},
    {"dither: L + 1 cells of every block", UpTo8, DitherCellsPerBlock},
    {"dither follows the destination", UpTo8, DitherFollowsTheDestination},
    {"blend does not depend on the position", Above8, BlendIgnoresThePosition},
    {"all ones is drawn without a key", AnyDepth, AllOnesIsDrawnWithoutAKey},
    {"DrawAlphaPlane without a plane is DrawTranslucent", AnyDepth,
     AlphaPlaneWithoutPlaneIsTranslucent},
    {"alpha 128 copies, 127 leaves", UpTo8, AlphaThresholdUpTo8},
    {"alpha 0 leaves, 255 copies", Above8, AlphaEndsAbove8},
    {"Level 128 weighs alpha 255 at 24 bits", Only24, LevelWeighsAlphaAt24},
    {"X = -10 starts at SrcRect.Left + 10", AnyDepth, LeftOfTheDestination},
    {"the source rectangle is cut to the source", AnyDepth, SourceRectangleIsCut},
    {"a source of another depth draws nothing", AnyDepth, OtherDepthDrawsNothing},
    {"the 24-bit translucent key is three bytes", Only24, KeyOf24BitTranslucentIsThreeBytes},
    {"onto itself", AnyDepth, OntoItself},
};

class ImgBlitEdges : public ::testing::TestWithParam<int> {};

TEST_P(ImgBlitEdges, Table) {
  const int bits = GetParam();
  for (const TEdge& edge : kEdges) {
    if (!edge.Applies(bits)) continue;
    SCOPED_TRACE(edge.Name);
    edge.Check(bits);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, ImgBlitEdges, ::testing::ValuesIn(kDepths),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Bits" + std::to_string(info.param);
                         });

// ----- The row routines against the per-pixel reference -----

// One random draw, run on a copy of the destination and on the reference; an empty string when
// they agree.
std::string DrawAgrees(std::mt19937& rng, const TDIBSurface& dest, const TDIBSurface& source,
                       std::int32_t x, std::int32_t y, const TRect& src) {
  const TImgBlit op = kOps[rng() % 4];
  const std::int64_t key = rng() % 3 == 0 ? -1 : source.GetPixel(rng() % 4, 0);
  static const std::int32_t kLevels[] = {0, 1, 15, 16, 100, 127, 128, 200, 239, 240, 254, 255};
  const std::int32_t level =
      rng() % 2 ? kLevels[rng() % 12] : static_cast<std::int32_t>(rng() % 256);
  TCopy got(dest), want(dest);
  RunImgBlit(got, x, y, source, src, op, key, level);
  RefImgBlit(want, x, y, source, src, op, key, level);
  const std::string diff = FirstPixelDifference(got, want);
  if (diff.empty()) return diff;
  return std::string(orvi::test::ImgBlitName(op)) + " at " + std::to_string(x) + "," +
         std::to_string(y) + " of " + std::to_string(src.Left) + "," + std::to_string(src.Top) +
         "-" + std::to_string(src.Right) + "," + std::to_string(src.Bottom) + " key " +
         std::to_string(key) + " level " + std::to_string(level) + ": " + diff;
}

void RandomPlane(TDIBSurface& s, std::mt19937& rng) {
  if (rng() % 5 == 0) return;  // none
  s.CreateAlpha();
  for (int y = 0; y < s.GetHeight(); ++y) {
    for (int x = 0; x < s.GetWidth(); ++x) s.AlphaPlane()->SetPixel(x, y, RandomAlpha(rng));
  }
}

TEST(ImgBlitRows, PackedRowsAgainstPixels) {
  // Bit and nibble positions of source and destination apart, inside a byte and across bytes.
  std::mt19937 rng(38);
  for (const int bits : {1, 4}) {
    for (int round = 0; round < 3000; ++round) {
      TDIBSurface dest, source;
      RandomPicture(dest, rng, 16 + rng() % 48, 1 + rng() % 3, bits);
      RandomPicture(source, rng, 56, 1 + rng() % 3, bits);
      RandomPlane(source, rng);
      const std::int32_t left = rng() % 16, width = 1 + rng() % 40;
      const std::int32_t x = rng() % 16;
      const TRect src{left, 0, left + width, source.GetHeight()};
      const std::string diff = DrawAgrees(rng, dest, source, x, 0, src);
      ASSERT_EQ(diff, "") << bits << " bits, round " << round;
    }
  }
}

TEST(ImgBlitRows, EveryDepthAgainstPixels) {
  // Positions anywhere around the destination, rectangles partly or wholly outside the source.
  std::mt19937 rng(3141);
  for (const int bits : kDepths) {
    for (int round = 0; round < 1500; ++round) {
      TDIBSurface dest, source;
      RandomPicture(dest, rng, 1 + rng() % 24, 1 + rng() % 12, bits);
      RandomPicture(source, rng, 1 + rng() % 24, 1 + rng() % 12, bits);
      RandomPlane(source, rng);
      auto coord = [&](int span) { return static_cast<std::int32_t>(rng() % (3 * span)) - span; };
      const std::int32_t l = coord(source.GetWidth()), t = coord(source.GetHeight());
      const TRect src{l, t, l + coord(source.GetWidth()) + source.GetWidth(),
                      t + coord(source.GetHeight()) + source.GetHeight()};
      const std::string diff =
          DrawAgrees(rng, dest, source, coord(dest.GetWidth()), coord(dest.GetHeight()), src);
      ASSERT_EQ(diff, "") << bits << " bits, round " << round;
    }
  }
}

TEST(ImgBlitRows, FarCoordinatesDrawNothingOrClip) {
  TDIBSurface source;
  Random(source, 20, 6, 4, 32);
  SolidAlpha(source, 200);
  const struct {
    std::int32_t X, Y;
    TRect Src;
  } cases[] = {
      {INT_MIN, 0, {0, 0, 6, 4}},
      {INT_MAX, 0, {0, 0, 6, 4}},
      {0, INT_MAX, {0, 0, 6, 4}},
      {INT_MAX, INT_MAX, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
      {INT_MIN, INT_MIN, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
  };
  for (const auto& c : cases) {
    for (const TImgBlit op : kOps) {
      TDIBSurface got, want;
      Solid(got, 5, 5, 32, 7);
      Solid(want, 5, 5, 32, 7);
      RunImgBlit(got, c.X, c.Y, source, c.Src, op, 3, 128);
      RefImgBlit(want, c.X, c.Y, source, c.Src, op, 3, 128);
      EXPECT_SAME(got, want);
    }
  }
}

// ----- The blends of every level and alpha against their formulas -----

// A destination and a source whose channels together hold every pair (d, s) of the channel's
// values: at 15 and 16 bits 64 x 64 pixels, red and blue taking their 5 bits from the row and
// column, green its 5 or 6 bits; at 24 and 32 bits 256 x 256, blue (y, x), green (x, y), red
// (255 - y, x xor y). The 32-bit pixels carry fourth bytes that the blends drop.
struct TChannelPair {
  TDIBSurface Dest, Source;
  int GreenBits;
};

void Pairs(TChannelPair& p, int bits) {
  const int size = bits <= 16 ? 64 : 256;
  p.Dest.SetSize(size, size, bits);
  p.Source.SetSize(size, size, bits);
  p.GreenBits = bits == 16 ? 6 : 5;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      std::uint32_t d, s;
      if (bits <= 16) {
        const int gShift = 5, rShift = bits == 16 ? 11 : 10, gMask = (1 << p.GreenBits) - 1;
        d = ((y & 31) << rShift) | ((y & gMask) << gShift) | (x & 31);
        s = ((x & 31) << rShift) | ((x & gMask) << gShift) | (y & 31);
      } else {
        d = static_cast<std::uint32_t>((255 - y) << 16 | x << 8 | y) | 0xAA000000u;
        s = static_cast<std::uint32_t>((x ^ y) << 16 | y << 8 | x) | 0x55000000u;
      }
      if (bits == 24) d &= 0xFFFFFF, s &= 0xFFFFFF;
      p.Dest.SetPixel(x, y, d);
      p.Source.SetPixel(x, y, s);
    }
  }
}

// The channels of a raw value as (shift, width) pairs.
struct TChannel {
  int Shift, Width;
};

std::vector<TChannel> ChannelsOf(int bits) {
  if (bits == 15) return {{10, 5}, {5, 5}, {0, 5}};
  if (bits == 16) return {{11, 5}, {5, 6}, {0, 5}};
  return {{16, 8}, {8, 8}, {0, 8}};
}

// Whether two pictures hold the same bytes.
bool SameBits(const TDIB& a, const TDIB& b) {
  return a.GetImageSize() == b.GetImageSize() &&
         std::memcmp(a.GetBits(), b.GetBits(), static_cast<std::size_t>(a.GetImageSize())) == 0;
}

// Checks every pixel of the blended picture against blend(d, s) of each channel's value; stops
// at the first difference. The blend of every pair of channel values is worked out once, in a
// table, and the pixels are read straight from their rows, so that the sanitizer build runs the
// whole check in seconds.
template <class TBlend>
void ExpectChannels(const TChannelPair& p, const TDIB& got, int bits, TBlend blend) {
  const std::vector<TChannel> channels = ChannelsOf(bits);
  std::vector<std::uint32_t> tables[9];  // by channel width
  for (const TChannel& c : channels) {
    std::vector<std::uint32_t>& t = tables[c.Width];
    if (!t.empty()) continue;
    const std::uint32_t n = 1u << c.Width;
    t.resize(n * n);
    for (std::uint32_t d = 0; d < n; ++d) {
      for (std::uint32_t s = 0; s < n; ++s) t[d * n + s] = blend(d, s);
    }
  }
  const int bytes = bits == 32 ? 4 : bits == 24 ? 3 : 2;
  for (int y = 0; y < got.GetHeight(); ++y) {
    const std::uint8_t* dr = p.Dest.GetScanLine(y);
    const std::uint8_t* sr = p.Source.GetScanLine(y);
    const std::uint8_t* gr = got.GetScanLine(y);
    for (int x = 0; x < got.GetWidth(); ++x) {
      std::uint32_t d = 0, s = 0, value = 0;
      for (int i = 0; i < bytes; ++i) {
        d |= static_cast<std::uint32_t>(dr[x * bytes + i]) << (8 * i);
        s |= static_cast<std::uint32_t>(sr[x * bytes + i]) << (8 * i);
        value |= static_cast<std::uint32_t>(gr[x * bytes + i]) << (8 * i);
      }
      std::uint32_t want = 0;
      for (const TChannel& c : channels) {
        const std::uint32_t m = (1u << c.Width) - 1;
        want |= tables[c.Width][((d >> c.Shift) & m) << c.Width | ((s >> c.Shift) & m)] << c.Shift;
      }
      if (value != want) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") d 0x" << std::hex << d << " s 0x" << s
                      << ": got 0x" << value << ", want 0x" << want;
        return;
      }
    }
  }
}

TEST(ImgBlitChannels, TranslucentEveryLevel) {
  // 15, 16, 24 bits: ((255 - L) d + L s) div 255 of each channel under its mask; 32 bits: shr 8
  // and a fourth byte of 0. (Under a mask the division of the masked word and the division of
  // the channel's own value give the same bits.)
  for (const int bits : {15, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TChannelPair p;
    Pairs(p, bits);
    for (std::uint32_t level = 1; level <= 254; ++level) {
      SCOPED_TRACE(level);
      TCopy got(p.Dest);
      got.DrawTranslucent(0, 0, p.Source, p.Source.GetBounds(), -1, static_cast<int>(level));
      ExpectChannels(p, got, bits, [&](std::uint32_t d, std::uint32_t s) {
        const std::uint32_t sum = (255 - level) * d + level * s;
        return bits == 32 ? sum >> 8 : sum / 255;
      });
      if (HasFailure()) return;
    }
  }
}

TEST(ImgBlitChannels, AlphaPlaneEveryAlpha) {
  // Alpha 0 leaves, 255 copies, between: (d (255 - a) + s a) shr 8 of each channel, at Level 255
  // (the full-level rule at 24 bits). At 15, 16 and 32 bits another level draws the same.
  for (const int bits : {15, 16, 24, 32}) {
    SCOPED_TRACE(bits);
    TChannelPair p;
    Pairs(p, bits);
    for (std::uint32_t a = 0; a <= 255; ++a) {
      SCOPED_TRACE(a);
      SolidAlpha(p.Source, static_cast<std::uint8_t>(a));
      TCopy got(p.Dest);
      got.DrawAlphaPlane(0, 0, p.Source, p.Source.GetBounds(), 255);
      if (a == 0) {
        EXPECT_TRUE(SameBits(got, p.Dest));
      } else if (a == 255) {
        EXPECT_TRUE(SameBits(got, p.Source));
      } else {
        ExpectChannels(p, got, bits, [&](std::uint32_t d, std::uint32_t s) {
          return (d * (255 - a) + s * a) >> 8;
        });
      }
      if (bits != 24) {
        TCopy other(p.Dest);
        other.DrawAlphaPlane(0, 0, p.Source, p.Source.GetBounds(), 17);
        EXPECT_TRUE(SameBits(other, got));
      }
      if (HasFailure()) return;
    }
  }
}

TEST(ImgBlitChannels, AlphaPlaneLevelAt24Bits) {
  // Below Level 255: w = (a x Level) shr 8 weighs each byte, w = 0 leaves, w = 255 still blends.
  // Alpha runs along the columns; the rows hold random pixels.
  TDIBSurface dest, source;
  Random(dest, 30, 256, 12, 24);
  Random(source, 31, 256, 12, 24);
  source.CreateAlpha();
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 256; ++x) source.AlphaPlane()->SetPixel(x, y, x);
  }
  for (std::uint32_t level = 0; level < 255; ++level) {
    SCOPED_TRACE(level);
    TCopy got(dest);
    got.DrawAlphaPlane(0, 0, source, source.GetBounds(), static_cast<std::int32_t>(level));
    for (int y = 0; y < 12 && !HasFailure(); ++y) {
      for (std::uint32_t a = 0; a < 256; ++a) {
        const auto x = static_cast<int>(a);
        const std::uint32_t d = dest.GetPixel(x, y), s = source.GetPixel(x, y);
        const std::uint32_t w = (a * level) >> 8;
        std::uint32_t want = d;
        if (w != 0) {
          want = 0;
          for (int i = 0; i < 24; i += 8) {
            want |= ((((d >> i) & 0xFF) * (255 - w) + ((s >> i) & 0xFF) * w) >> 8) << i;
          }
        }
        ASSERT_EQ(got.GetPixel(x, y), want) << "alpha " << a << " row " << y;
      }
    }
  }
}

// ----- The cross-format draw -----

// A colour table of random colours, some repeated, for a picture of up to 8 bits.
void RandomColors(TDIB& dib, std::mt19937& rng) {
  for (auto& c : dib.ColorTable) {
    if (rng() % 8 == 0) {
      c = dib.ColorTable[rng() % 256];
    } else {
      c = TColorEntry{static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()),
                      static_cast<std::uint8_t>(rng())};
    }
  }
}

TEST(ImgBlitConverted, OneCasePerStep) {
  struct TCase {
    const char* Name;
    int SourceBits, DestBits;
    std::uint32_t Pixel;
    std::int64_t Key;
    std::uint32_t Want;  // the destination pixel; 0xDEAD for "left as it was"
  };
  // Destination tables: entry 1 (10, 0, 0), 2 (0, 10, 0), 3 (60, 60, 60), 7 (60, 60, 60),
  // 9 (201, 0, 0), 15 (255, 255, 255), every other entry (128, 128, 128). Source tables: the grey
  // ramp, with entry 2 (200, 0, 0), 5 (10, 20, 30) and 6 (60, 60, 60). (5, 5, 0) lies 50 from
  // entries 1 and 2 and farther from every other.
  const TCase cases[] = {
      // Step 1: no key into more than 8 bits.
      {"5-5-5 white to 32 bits", 15, 32, 0x7FFF, -1, 0xFFFFFF},
      {"5-5-5 black to 32 bits", 15, 32, 0, -1, 0},
      {"5-5-5 blue 1 to 24 bits, low bits filled", 15, 24, 0x0001, -1, 0x00000F},
      {"5-6-5 green 1 to 32 bits", 16, 32, 0x0020, -1, 0x000700},
      {"5-6-5 red to 15 bits", 16, 15, 0xF800, -1, 0x7C00},
      {"8 bits, entry 5, to 24 bits", 8, 24, 5, -1, 0x0A141E},
      {"8 bits, entry 5, to 16 bits", 8, 16, 5, -1, 0x08A3},
      {"32 bits to 32 bits keeps the fourth byte", 32, 32, 0x81FFEEDD, -1, 0x81FFEEDD},
      // Step 2: more than 8 bits into 8 bits or fewer, or with a key.
      {"24 bits to 8: white", 24, 8, 0xFFFFFF, -1, 15},
      {"24 bits to 8: a tie takes the lower index", 24, 8, 0x050500, -1, 1},
      {"5-5-5 to 4 bits: white", 15, 4, 0x7FFF, -1, 15},
      {"24 bits to 8, the key is skipped", 24, 8, 0x050500, 0x050500, 0xDEAD},
      {"24 bits to 16, keyed: converted", 24, 16, 0xFFFFFF, 0x050500, 0xFFFF},
      {"24 bits to 16, the key is skipped", 24, 16, 0x050500, 0x050500, 0xDEAD},
      {"32 bits to 32, keyed: converted, fourth byte 0", 32, 32, 0x81FFEEDD, 1, 0xFFEEDD},
      // Step 3: one depth, equal colour tables: raw.
      {"8 bits, equal tables: raw", 8, 8, 6, -1, 6},
      {"8 bits, equal tables, keyed: skipped", 8, 8, 6, 6, 0xDEAD},
      // Step 4: the translation table.
      {"4 bits to 8: nearest of entry 2", 4, 8, 2, -1, 9},
      {"4 bits to 8: entry 6, the lower of two equal entries", 4, 8, 6, -1, 3},
      {"4 bits to 8, keyed: skipped", 4, 8, 2, 2, 0xDEAD},
      {"1 bit to 32, keyed: converted", 1, 32, 1, 0, 0x010101},
      {"8 bits to 24, keyed: entry 5", 8, 24, 5, 4, 0x0A141E},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface source, dest;
    source.SetSize(1, 1, c.SourceBits);
    source.ColorTable[2] = TColorEntry{200, 0, 0};
    source.ColorTable[5] = TColorEntry{10, 20, 30};
    source.ColorTable[6] = TColorEntry{60, 60, 60};
    source.SetPixel(0, 0, c.Pixel);
    dest.SetSize(1, 1, c.DestBits);
    if (c.DestBits <= 8) {
      for (auto& e : dest.ColorTable) e = TColorEntry{128, 128, 128};
      dest.ColorTable[1] = TColorEntry{10, 0, 0};
      dest.ColorTable[2] = TColorEntry{0, 10, 0};
      dest.ColorTable[3] = dest.ColorTable[7] = TColorEntry{60, 60, 60};
      dest.ColorTable[9] = TColorEntry{201, 0, 0};
      dest.ColorTable[15] = TColorEntry{255, 255, 255};
      if (c.SourceBits == c.DestBits) source.ColorTable = dest.ColorTable;
    }
    dest.SetPixel(0, 0, 0xDEAD);
    const std::uint32_t before = dest.GetPixel(0, 0);
    dest.DrawConverted(0, 0, source, c.Key);
    EXPECT_EQ(dest.GetPixel(0, 0), c.Want == 0xDEAD ? before : c.Want);
  }
}

TEST(ImgBlitConverted, EqualTablesCopyRawWhereConversionWouldNot) {
  // Entries 3 and 7 hold one colour: converting would give 3 for pixel 7; equal tables copy 7.
  // At 4 bits only the first 16 entries need to agree.
  for (const int bits : {4, 8}) {
    SCOPED_TRACE(bits);
    TDIBSurface source, dest;
    source.SetSize(2, 1, bits);
    source.ColorTable[3] = source.ColorTable[7] = TColorEntry{9, 9, 9};
    dest.ColorTable = source.ColorTable;
    if (bits == 4) dest.ColorTable[200] = TColorEntry{1, 1, 1};
    dest.SetSize(2, 1, bits);
    source.SetPixel(0, 0, 7);
    source.SetPixel(1, 0, 3);
    dest.DrawConverted(0, 0, source, -1);
    EXPECT_EQ(dest.GetPixel(0, 0), 7u);
    dest.ColorTable[1] = TColorEntry{50, 0, 0};  // now they differ: converted
    dest.DrawConverted(0, 0, source, -1);
    EXPECT_EQ(dest.GetPixel(0, 0), 3u);
  }
}

TEST(ImgBlitConverted, AgreesWithThePerPixelRule) {
  // Random pictures of every pair of depths at positions around the destination, with and
  // without a key; indexed pictures with random colour tables, equal ones now and then.
  std::mt19937 rng(4);
  for (const int destBits : kDepths) {
    for (const int sourceBits : kDepths) {
      for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(std::to_string(sourceBits) + " to " + std::to_string(destBits) + ", round " +
                     std::to_string(round));
        TDIBSurface source, dest;
        RandomColors(source, rng);
        if (rng() % 3 == 0) {
          dest.ColorTable = source.ColorTable;
        } else {
          RandomColors(dest, rng);
        }
        RandomPicture(source, rng, 1 + rng() % 12, 1 + rng() % 9, sourceBits);
        RandomPicture(dest, rng, 1 + rng() % 12, 1 + rng() % 9, destBits);
        const auto x = static_cast<std::int32_t>(rng() % 30) - 14;
        const auto y = static_cast<std::int32_t>(rng() % 22) - 10;
        const std::int64_t key = rng() % 2 ? -1 : source.GetPixel(0, 0);
        TCopy got(dest), want(dest);
        got.DrawConverted(x, y, source, key);
        RefConverted(want, x, y, source, key);
        ASSERT_SAME(got, want) << "at " << x << "," << y << " key " << key;
      }
    }
  }
}

TEST(ImgBlitConverted, FarPositionsAndItself) {
  TDIBSurface source, dest;
  Random(source, 40, 5, 4, 16);
  Random(dest, 41, 6, 6, 32);
  for (const std::int64_t key : {std::int64_t{-1}, std::int64_t{source.GetPixel(1, 1)}}) {
    for (const auto& p : {std::pair{INT_MIN, 0}, std::pair{INT_MAX, INT_MAX}, std::pair{0, INT_MIN},
                          std::pair{-4, -3}, std::pair{5, 5}}) {
      TCopy got(dest), want(dest);
      got.DrawConverted(p.first, p.second, source, key);
      if (std::abs(static_cast<std::int64_t>(p.first)) < 100 &&
          std::abs(static_cast<std::int64_t>(p.second)) < 100) {
        RefConverted(want, p.first, p.second, source, key);
      }
      EXPECT_SAME(got, want);
    }
    TCopy self(dest), from(dest), want(dest);
    self.DrawConverted(1, 1, self, key);
    RefConverted(want, 1, 1, from, key);
    EXPECT_SAME(self, want);
  }
}

}  // namespace
