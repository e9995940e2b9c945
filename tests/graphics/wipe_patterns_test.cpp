// The mask-pattern transitions: the worked values of each pattern, the swept sectors' direction
// and their first and last steps, the dither order and tile, the block spiral over every small
// size, the random blocks against the program generator's formula, what every kind does at a
// repeated position, at the end and on targets smaller than a pattern, and mask goldens.

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "core/rands.h"
#include "graphics/dibx_memory.h"
#include "graphics/wipe_factory.h"
#include "graphics/wipe_kinds.h"

namespace {

using namespace orvi;

constexpr int kMaskKinds[] = {2, 3, 4, 5, 8, 9, 10, 11, 31, 34, 35, 36, 37, 38};

// Distinct pixels per image and place.
std::uint32_t ImagePixel(int image, int x, int y) {
  return 0x9E3779B9u * static_cast<std::uint32_t>(image * 131 + x * 7 + y * 17 + 1);
}

void Filled(TDIBX& s, int w, int h, int bitCount, int image) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.SetPixel(x, y, ImagePixel(image, x, y));
}

// The three surfaces and a transition of one kind over them, created by the factory and set up
// in the driver's order: Duration, SetReverse, the parameters the case gives, Prepare.
struct TRun {
  TDIBX target, from, to;
  std::unique_ptr<TCustomWipe> wipe;

  TRun(int kind, int w, int h, std::int32_t duration, bool reverse = false,
       std::optional<std::int32_t> p0 = {}, std::optional<std::int32_t> p1 = {},
       int bitCount = 32) {
    Filled(target, w, h, bitCount, 0);
    Filled(from, w, h, bitCount, 1);
    Filled(to, w, h, bitCount, 2);
    wipe = CreateWipe(static_cast<std::uint8_t>(kind), &target, &from, &to);
    if (wipe == nullptr) return;
    wipe->Duration = duration;
    wipe->SetReverse(reverse);
    wipe->Position = 0;
    if (p0) wipe->SetParam(0, *p0);
    if (p1) wipe->SetParam(1, *p1);
    wipe->Prepare();
  }
  TWipeMask& Mask() { return dynamic_cast<TWipeMask&>(*wipe); }
  std::uint32_t M(int x, int y) { return Mask().Mask.GetPixel(x, y); }
  bool DrawAt(std::int32_t position) {
    wipe->Position = position;
    return Mask().MakeMask();
  }
  // The mask's rows as text: '#' for 255, '.' for 0, '+' between.
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    const TDIBX& m = Mask().Mask;
    for (int y = 0; y < m.GetHeight(); ++y) {
      std::string row;
      for (int x = 0; x < m.GetWidth(); ++x) {
        const std::uint32_t v = m.GetPixel(x, y);
        row += v == 255 ? '#' : (v == 0 ? '.' : '+');
      }
      rows.push_back(row);
    }
    return rows;
  }
};

std::string Pixels(const TDIBX& s) {
  std::string out;
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x) out += std::to_string(s.GetPixel(x, y)) + " ";
  return out;
}

TEST(MaskPatternFactory, EveryMaskKindIsCreatedAsItsClass) {
  TDIBX s;
  for (const int kind : kMaskKinds) {
    SCOPED_TRACE(kind);
    const auto w = CreateWipe(static_cast<std::uint8_t>(kind), &s, &s, &s);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(dynamic_cast<TWipeMask*>(w.get()), nullptr);
  }
  EXPECT_NE(dynamic_cast<TWipeGridH*>(CreateWipe(9, &s, &s, &s).get()), nullptr);
  EXPECT_NE(dynamic_cast<TWipeBlockRandom*>(CreateWipe(38, &s, &s, &s).get()), nullptr);
}

// ---- Blinds and curtains

TEST(MaskPatternBlinds, WorkedSlatsAndEdges) {
  // Kind 2, P0 20, P1 1, Duration 100, Position 50: F = (19 * 2 + 1) * 50 div 100 = 19; the
  // first 10 of every 20 columns are open, with a hard edge.
  {
    TRun r(2, 64, 8, 100, false, 20, 1);
    EXPECT_TRUE(r.DrawAt(50));
    EXPECT_EQ(r.Mask().LastValue, 19);
    EXPECT_TRUE(r.Mask().HardMask);
    ASSERT_EQ(r.Mask().Mask.GetHeight(), 1);
    for (int x = 0; x < 64; ++x) EXPECT_EQ(r.M(x, 0), x % 20 < 10 ? 255u : 0u) << x;
  }
  // P1 30: F = (38 + 30) * 50 div 100 = 34, so column k of a slat is min(255, (34 - 2k) * 255
  // div 30): open up to k = 2, then a ramp over 30 progress units (15 columns) down to 0.
  const std::uint32_t soft[20] = {255, 255, 255, 238, 221, 204, 187, 170, 153, 136,
                                  119, 102, 85,  68,  51,  34,  17,  0,   0,   0};
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    TRun r(2, 64, 8, 100, reverse, 20, 30);
    EXPECT_TRUE(r.DrawAt(50));
    EXPECT_EQ(r.Mask().LastValue, 34);
    EXPECT_FALSE(r.Mask().HardMask);
    for (int x = 0; x < 64; ++x) {
      const int k = reverse ? 19 - x % 20 : x % 20;
      EXPECT_EQ(r.M(x, 0), soft[k]) << x;
    }
  }
}

TEST(MaskPatternBlinds, LevelSlatsCountRowsWithinTheFullSlat) {
  // Kind 3 with P0 20 on a target 48 high: 20 mask rows, the first 10 open at Position 50.
  TRun tall(3, 16, 48, 100, false, 20, 1);
  EXPECT_TRUE(tall.DrawAt(50));
  ASSERT_EQ(tall.Mask().Mask.GetHeight(), 20);
  for (int y = 0; y < 20; ++y) EXPECT_EQ(tall.M(0, y), y < 10 ? 255u : 0u) << y;
  EXPECT_TRUE(tall.Mask().HardMask);
  // A target of 12 rows holds only 12 mask rows, and they are the full slat's first 12, also
  // with Reverse (where row 0 opens last) and with a soft edge.
  for (const bool reverse : {false, true}) {
    SCOPED_TRACE(reverse);
    TRun full(3, 16, 48, 100, reverse, 20, 30);
    TRun low(3, 16, 12, 100, reverse, 20, 30);
    for (const int position : {10, 37, 50, 80}) {
      full.DrawAt(position);
      low.DrawAt(position);
      ASSERT_EQ(low.Mask().Mask.GetHeight(), 12);
      for (int y = 0; y < 12; ++y) EXPECT_EQ(low.M(5, y), full.M(5, y)) << position << " " << y;
    }
    EXPECT_FALSE(low.Mask().HardMask);
  }
}

TEST(MaskPatternCurtains, GroupsOpenInAStaircase) {
  // Kind 4 over 64 columns, P0 30, P1 1: 3 groups, F = ((3 + 28) * 16 + 1) * P div D = 48 at
  // P 48 of D 497. Line j of group g opens once F passes (g + j) * 16, so g + j <= 2 is open:
  // columns 0, 1, 2 of group 0, 30, 31 of group 1 and 60 of group 2.
  TRun h(4, 64, 4, 497, false, 30, 1);
  EXPECT_TRUE(h.DrawAt(48));
  EXPECT_EQ(h.Mask().LastValue, 48);
  EXPECT_TRUE(h.Mask().HardMask);
  ASSERT_EQ(h.Mask().Mask.GetHeight(), 1);
  for (int x = 0; x < 64; ++x) {
    const bool open = x <= 2 || x == 30 || x == 31 || x == 60;
    EXPECT_EQ(h.M(x, 0), open ? 255u : 0u) << x;
  }
  // Kind 5 does the same over rows, and Reverse counts from the other side.
  TRun v(5, 4, 64, 497, true, 30, 1);
  EXPECT_TRUE(v.DrawAt(48));
  ASSERT_EQ(v.Mask().Mask.GetHeight(), 64);
  for (int y = 0; y < 64; ++y) {
    const int f = 63 - y;
    const bool open = f <= 2 || f == 30 || f == 31 || f == 60;
    EXPECT_EQ(v.M(1, y), open ? 255u : 0u) << y;
  }
}

// ---- Grids

TEST(MaskPatternGrids, CellsGrowFromTheirCentres) {
  // Kind 8 on 40 x 40, P0 20, P1 30: 2 x 2 cells; span Nearest(Hypot(1, 1)) * 4 = 4, so F =
  // 30 * 50 div 100 = 15. Cell (0, 0) has rank 0: grey 15 * 255 div 30 = 127, square 10 at
  // offset 5. The other three have rank Nearest(1 or 1.41) * 4 = 4: grey 11 * 255 div 30 = 93,
  // square 20 * 11 div 30 = 7 at offset 6.
  TRun r(8, 40, 40, 100, false, 20, 30);
  EXPECT_TRUE(r.DrawAt(50));
  EXPECT_FALSE(r.Mask().HardMask);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const int cx = x / 20, cy = y / 20, ox = x % 20, oy = y % 20;
      std::uint32_t expected = 0;
      if (cx == 0 && cy == 0) {
        expected = ox >= 5 && ox < 15 && oy >= 5 && oy < 15 ? 127 : 0;
      } else {
        expected = ox >= 6 && ox < 13 && oy >= 6 && oy < 13 ? 93 : 0;
      }
      ASSERT_EQ(r.M(x, y), expected) << x << "," << y;
    }
  }
  // Kind 10 row by row with a hard edge: F = (1 + 2 * 4 - 4) * 1 div 5 = 1 opens row 0 whole.
  TRun v(10, 40, 40, 5, false, 20, 1);
  EXPECT_TRUE(v.DrawAt(1));
  EXPECT_TRUE(v.Mask().HardMask);
  for (int y = 0; y < 40; ++y) EXPECT_EQ(v.M(7, y), y < 20 ? 255u : 0u) << y;
  // Kind 9 column by column: the mask is one row of cells, and with Reverse the last column of
  // cells opens first.
  TRun c(9, 50, 40, 13, true, 20, 1);
  ASSERT_EQ(c.Mask().Mask.GetHeight(), 20);
  EXPECT_TRUE(c.DrawAt(1));  // F = (1 + 3 * 4 - 4) * 1 div 13 = 0: rank 0 at grey 0
  EXPECT_TRUE(c.DrawAt(2));  // F = 18 div 13 = 1
  for (int x = 0; x < 50; ++x) EXPECT_EQ(c.M(x, 19), x >= 40 ? 255u : 0u) << x;
}

// ---- Dither

TEST(MaskPatternDither, HalfOfEachTileAndTheTileRepeated) {
  TRun r(11, 100, 70, 1000, false);
  EXPECT_TRUE(r.DrawAt(500));  // n = 4096 * 500 div 1000 = 2048
  EXPECT_TRUE(r.Mask().HardMask);
  ASSERT_EQ(r.Mask().Mask.GetHeight(), 64);
  int open = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) open += r.M(x, y) == 255;
  }
  EXPECT_EQ(open, 2048);
  // Columns 64..99 repeat the tile's first 36.
  for (int y = 0; y < 64; ++y) {
    for (int x = 64; x < 100; ++x) ASSERT_EQ(r.M(x, y), r.M(x - 64, y)) << x << "," << y;
  }
  // Every pixel of the tile turns once: the first n of the order are 255 at every n.
  TWipeDither& d = dynamic_cast<TWipeDither&>(r.Mask());
  for (const int position : {1, 250, 499, 501, 999}) {
    EXPECT_TRUE(r.DrawAt(position));
    const std::int64_t n = 4096 * position / 1000;
    for (int i = 0; i < 4096; ++i) {
      const int p = d.Order[static_cast<std::size_t>(i)];
      ASSERT_EQ(r.M(p % 64, p / 64), i < n ? 255u : 0u) << position << " " << i;
    }
  }
}

TEST(MaskPatternDither, TheOrderIsTheGeneratorsDrawsAndRepeats) {
  TRun a(11, 64, 64, 10), b(11, 8, 3, 10);
  const auto& order = dynamic_cast<TWipeDither&>(a.Mask()).Order;
  EXPECT_EQ(order, dynamic_cast<TWipeDither&>(b.Mask()).Order);
  TZuRandom random(12341);
  random.InitPool(4096);
  ASSERT_EQ(order.size(), 4096u);
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], random.Draw()) << i;
}

// ---- Sweeping kinds

TEST(MaskPatternSweeps, AQuarterTurnOfTheHandCoversItsQuadrant) {
  // On 64 x 48 the centre is (32, 24) and the half diagonal 40, so the disc covers the mask and
  // a quarter turn fills one quadrant exactly.
  struct TCase {
    int p0;
    bool reverse;
    bool right, below;  // the quadrant
  };
  const TCase cases[] = {
      {0, false, true, false},  // from straight up clockwise: top right
      {0, true, false, false},  // counter-clockwise: top left
      {90, false, true, true},  // from the right clockwise: bottom right
      {180, true, true, true},  // from straight down counter-clockwise: bottom right
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p0 << " reverse " << c.reverse);
    TRun r(31, 64, 48, 100, c.reverse, c.p0);
    EXPECT_TRUE(r.DrawAt(25));
    EXPECT_FALSE(r.Mask().HardMask);
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) {
        const bool in = (x >= 32) == c.right && (y >= 24) == c.below;
        ASSERT_EQ(r.M(x, y), in ? 255u : 0u) << x << "," << y;
      }
    }
  }
}

TEST(MaskPatternSweeps, SweptSectorsMatchTheAnalyticSector) {
  // The hand's sector at several positions against the exact sector of the angles: the mask
  // may differ only within a pixel of the two edges (the disc covers the whole mask).
  for (const bool reverse : {false, true}) {
    TRun r(31, 64, 48, 1000, reverse, 30);
    for (const int position : {90, 333, 500, 777, 950}) {
      SCOPED_TRACE(testing::Message() << "reverse " << reverse << " at " << position);
      EXPECT_TRUE(r.DrawAt(position));
      const double start = WipeDegreesToRadians(30),
                   turn = position / 1000.0 * 2 * std::numbers::pi;
      const double from = reverse ? start - turn : start;  // clockwise angles from..from+turn
      for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 64; ++x) {
          const double px = x + 0.5 - 32, py = y + 0.5 - 24;
          double a = std::atan2(py, px) - from;  // clockwise on the screen
          a = std::fmod(std::fmod(a, 2 * std::numbers::pi) + 2 * std::numbers::pi,
                        2 * std::numbers::pi);
          const bool in = a <= turn;
          if ((r.M(x, y) == 255) == in) continue;
          // Distance from the pixel centre to the nearer edge ray.
          double edge = 1e9;
          for (const double e : {from, from + turn}) {
            const double along = px * std::cos(e) + py * std::sin(e);
            const double across = std::abs(-px * std::sin(e) + py * std::cos(e));
            edge = std::min(edge, along >= 0 ? across : std::hypot(px, py));
          }
          ASSERT_LE(edge, 1.0) << x << "," << y;
        }
      }
    }
  }
}

TEST(MaskPatternSweeps, TheFirstAndLastStepsShowNoFlash) {
  // A long transition: the first step sweeps a millionth of a turn, whose rounded end points
  // coincide; it is an empty wedge, not the whole disc. The last step before the end leaves a
  // gap of the same size, and the disc is whole.
  for (const int kind : {31, 34, 35}) {
    for (const bool reverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind << " reverse " << reverse);
      TRun r(kind, 64, 48, 1000000, reverse, 45);
      EXPECT_TRUE(r.DrawAt(1));
      for (const std::string& row : r.Rows()) ASSERT_EQ(row, std::string(64, '.'));
      EXPECT_TRUE(r.DrawAt(999999));
      for (const std::string& row : r.Rows()) ASSERT_EQ(row, std::string(64, '#'));
      // Back at the start the sweep is 0: nothing.
      EXPECT_TRUE(r.DrawAt(0));
      for (const std::string& row : r.Rows()) ASSERT_EQ(row, std::string(64, '.'));
    }
  }
}

TEST(MaskPatternSweeps, FansIgnoreReverse) {
  for (const int kind : {34, 35}) {
    TRun a(kind, 64, 48, 100, false, 70), b(kind, 64, 48, 100, true, 70);
    for (const int position : {5, 25, 50, 75, 99}) {
      SCOPED_TRACE(testing::Message() << kind << " at " << position);
      EXPECT_TRUE(a.DrawAt(position));
      EXPECT_TRUE(b.DrawAt(position));
      EXPECT_EQ(a.Rows(), b.Rows());
    }
  }
}

TEST(MaskPatternSweeps, TheDoubleFanOpensTwoOppositeSectors) {
  // Direction 0 (up): at half time each sector spans a quarter turn about up and about down, so
  // the pixels straight above and below the centre are open and those beside it closed.
  TRun r(35, 64, 48, 100, false, 0);
  EXPECT_TRUE(r.DrawAt(50));
  EXPECT_EQ(r.M(32, 2), 255u);
  EXPECT_EQ(r.M(31, 45), 255u);
  EXPECT_EQ(r.M(2, 24), 0u);
  EXPECT_EQ(r.M(61, 23), 0u);
  // The open pixels are point-symmetric about the centre, within a pixel of the edges.
  int asymmetric = 0;
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) asymmetric += r.M(x, y) != r.M(63 - x, 47 - y);
  EXPECT_LE(asymmetric, 4 * 48);
}

TEST(MaskPatternCircle, ReverseStartsCoveringAllButTheCorners) {
  for (const auto& [w, h] :
       {std::pair{64, 48}, std::pair{65, 49}, std::pair{30, 100}, std::pair{3, 3}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    TRun r(36, w, h, 100, true);
    EXPECT_TRUE(r.DrawAt(0));
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // At odd sizes the centre (W div 2, H div 2) lies half a pixel off the middle, and the
        // pixels next to the far corners may stay uncovered too.
        const int reach = w % 2 != 0 || h % 2 != 0 ? 1 : 0;
        const bool corner =
            (x <= reach || x >= w - 1 - reach) && (y <= reach || y >= h - 1 - reach);
        if (!corner) {
          ASSERT_EQ(r.M(x, y), 0u) << x << "," << y;
        }
      }
    }
    // Halfway the disc has half the radius; at the end the new image shows everywhere.
    if (w >= 30) {
      EXPECT_TRUE(r.DrawAt(50));
      EXPECT_EQ(r.M(w / 2, h / 2), 0u);
      EXPECT_EQ(r.M(0, 0), 255u);
    }
    EXPECT_TRUE(r.DrawAt(100));
    for (const std::string& row : r.Rows()) ASSERT_EQ(row, std::string(w, '#'));
  }
  // Without Reverse the disc grows: nothing at the start (radius 0, as before the first step).
  TRun g(36, 64, 48, 100, false);
  EXPECT_FALSE(g.DrawAt(0));
  EXPECT_TRUE(g.DrawAt(50));
  EXPECT_EQ(g.M(32, 24), 255u);
  EXPECT_EQ(g.M(0, 0), 0u);
}

// ---- Blocks

TEST(MaskPatternBlocks, TheCoilRunsClockwiseFromTheTopLeft) {
  TRun r(37, 200, 100, 100, false, 60);
  auto& coil = dynamic_cast<TWipeBlockCoil&>(r.Mask());
  EXPECT_EQ(coil.GetParam(0), 60);
  const std::vector<TRect> expected = {{0, 0, 60, 60},     {60, 0, 120, 60},    {120, 0, 180, 60},
                                       {180, 0, 240, 60},  {180, 60, 240, 120}, {120, 60, 180, 120},
                                       {60, 60, 120, 120}, {0, 60, 60, 120}};
  EXPECT_EQ(coil.Blocks, expected);
  EXPECT_EQ(coil.LastBlock, -1);
  // The fourth block is cut to the mask's 20 remaining columns when filled.
  r.DrawAt(100 * 3 / 7 + 1);  // n = 7 * 43 div 100 = 3
  EXPECT_EQ(coil.LastBlock, 3);
  const auto rows = r.Rows();
  EXPECT_EQ(rows[0], std::string(200, '#'));
  EXPECT_EQ(rows[59], std::string(200, '#'));
  EXPECT_EQ(rows[60], std::string(200, '.'));

  // Block sizes: at least 10, at most the smaller side.
  struct TSize {
    int w, h, p0, block;
  };
  for (const TSize& s : {TSize{200, 100, 5, 10}, TSize{640, 480, 500, 480}, TSize{640, 480, -3, 10},
                         TSize{7, 30, 60, 7}}) {
    SCOPED_TRACE(testing::Message() << s.w << "x" << s.h << " P0 " << s.p0);
    TRun b(37, s.w, s.h, 100, false, s.p0);
    EXPECT_EQ(b.wipe->GetParam(0), s.block);
    TRun q(38, s.w, s.h, 100, false, s.p0);
    EXPECT_EQ(q.wipe->GetParam(0), s.block);
  }
}

TEST(MaskPatternBlocks, ReverseStartsAtTheCentreOfTheSpiral) {
  TRun r(37, 200, 100, 100, true, 60);
  auto& coil = dynamic_cast<TWipeBlockCoil&>(r.Mask());
  EXPECT_EQ(coil.LastBlock, 8);
  EXPECT_TRUE(r.DrawAt(0));  // n = 7: the last block of the spiral, (0, 60)
  EXPECT_EQ(coil.LastBlock, 7);
  const auto rows = r.Rows();
  EXPECT_EQ(rows[59], std::string(200, '.'));
  EXPECT_EQ(rows[60], std::string(60, '#') + std::string(140, '.'));
  EXPECT_FALSE(r.DrawAt(0));
  // At 50, n = 7 * 50 div 100 = 3: blocks 6 down to 3 turn, back along the spiral to the top
  // right corner.
  EXPECT_TRUE(r.DrawAt(50));
  EXPECT_EQ(coil.LastBlock, 3);
  const auto later = r.Rows();
  EXPECT_EQ(later[0], std::string(180, '.') + std::string(20, '#'));
  EXPECT_EQ(later[99], std::string(200, '#'));
}

TEST(MaskPatternBlocks, TheSpiralCoversEverySmallMaskAndEnds) {
  for (int w = 1; w <= 130; ++w) {
    for (int h = 1; h <= 130; ++h) {
      TDIBX target, from, to;
      target.SetSize(w, h, 8);
      from.SetSize(w, h, 8);
      to.SetSize(w, h, 8);
      for (const int p0 : {0, 10, 13, 17, 25, 60}) {
        TWipeBlockCoil coil(&target, &from, &to);
        coil.Duration = 100;
        coil.SetParam(0, p0);
        coil.Prepare();
        const int b = coil.GetParam(0);
        ASSERT_EQ(b, std::min(h, std::min(w, std::max(10, p0))));
        const int cols = (w + b - 1) / b, rows = (h + b - 1) / b;
        std::vector<int> seen(static_cast<std::size_t>(cols * rows), 0);
        ASSERT_EQ(coil.Blocks.size(), seen.size()) << w << "x" << h << " P0 " << p0;
        for (std::size_t i = 0; i < coil.Blocks.size(); ++i) {
          const TRect& k = coil.Blocks[i];
          ASSERT_TRUE(k.Left % b == 0 && k.Top % b == 0 && k.Right == k.Left + b &&
                      k.Bottom == k.Top + b && k.Left >= 0 && k.Top >= 0 && k.Left < w && k.Top < h)
              << w << "x" << h << " P0 " << p0 << " block " << i;
          ++seen[static_cast<std::size_t>(k.Top / b * cols + k.Left / b)];
          // Each block is beside the one before it.
          if (i > 0) {
            const TRect& p = coil.Blocks[i - 1];
            ASSERT_EQ(std::abs(k.Left - p.Left) + std::abs(k.Top - p.Top), b)
                << w << "x" << h << " P0 " << p0 << " block " << i;
          }
        }
        for (const int n : seen) ASSERT_EQ(n, 1) << w << "x" << h << " P0 " << p0;
        // The last step fills the whole mask (on a sample of the sizes, to keep the run short).
        if ((w * 131 + h + p0) % 17 == 0) {
          coil.Position = 100;
          ASSERT_TRUE(coil.MakeMask());
          for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) ASSERT_EQ(coil.Mask.GetPixel(x, y), 255u);
        }
      }
    }
  }
}

TEST(MaskPatternBlocks, RandomBlocksFollowTheProgramGenerator) {
  const std::uint32_t saved = RandomSeed;
  for (const std::uint32_t seed : {0u, 1u, 0xDEADBEEFu}) {
    SCOPED_TRACE(seed);
    RandomSeed = seed;
    TRun r(38, 130, 70, 100, false, 25);
    auto& random = dynamic_cast<TWipeBlockRandom&>(r.Mask());
    // The blocks row by row, and the draws of seed := seed * 134775813 + 1, k = the upper 32
    // bits of seed * (blocks left).
    std::vector<TRect> listed;
    for (int y = 0; y < 70; y += 25)
      for (int x = 0; x < 130; x += 25) listed.push_back({x, y, x + 25, y + 25});
    std::vector<TRect> expected;
    std::uint32_t s = seed;
    while (!listed.empty()) {
      s = s * 134775813u + 1u;
      const auto k = static_cast<std::size_t>((std::uint64_t{s} * listed.size()) >> 32);
      expected.push_back(listed[k]);
      listed.erase(listed.begin() + static_cast<std::ptrdiff_t>(k));
    }
    EXPECT_EQ(random.Blocks, expected);
    EXPECT_EQ(RandomSeed, s);
    // Position 0 turns the first block drawn.
    EXPECT_TRUE(r.DrawAt(0));
    const TRect& first = expected[0];
    EXPECT_EQ(r.M(first.Left, first.Top), 255u);
    EXPECT_EQ(r.M(std::min(first.Right, 130) - 1, std::min(first.Bottom, 70) - 1), 255u);
  }
  RandomSeed = saved;
}

TEST(MaskPatternBlocks, WithoutBlocksNothingIsDrawn) {
  for (const int kind : {37, 38}) {
    for (const bool reverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind << " reverse " << reverse);
      // Before Prepare: no mask, no blocks.
      TDIBX t, f, o;
      Filled(t, 20, 20, 32, 0);
      Filled(f, 20, 20, 32, 1);
      Filled(o, 20, 20, 32, 2);
      auto early = CreateWipe(static_cast<std::uint8_t>(kind), &t, &f, &o);
      early->SetReverse(reverse);
      early->Duration = 10;
      EXPECT_FALSE(dynamic_cast<TWipeMask&>(*early).MakeMask());
      EXPECT_FALSE(early->Step());
      // An empty target.
      TRun empty(kind, 0, 0, 10, reverse);
      empty.wipe->Position = 3;
      EXPECT_FALSE(empty.Mask().MakeMask());
      EXPECT_FALSE(empty.wipe->Step());
    }
  }
}

// ---- Every kind

TEST(MaskPatternEveryKind, ARepeatedPositionDrawsNothing) {
  for (const int kind : kMaskKinds) {
    for (const bool reverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind << " reverse " << reverse);
      TRun r(kind, 70, 50, 100, reverse);
      r.wipe->Position = 40;
      EXPECT_FALSE(r.wipe->Step());
      EXPECT_NE(Pixels(r.target), Pixels(r.from));  // something of the new image shows
      Filled(r.target, 70, 50, 32, 5);
      const std::string before = Pixels(r.target);
      EXPECT_FALSE(r.wipe->Step());
      EXPECT_EQ(Pixels(r.target), before);
    }
  }
}

TEST(MaskPatternEveryKind, TheEndLeavesTheTarget) {
  for (const int kind : kMaskKinds) {
    SCOPED_TRACE(kind);
    TRun r(kind, 70, 50, 100);
    const std::string before = Pixels(r.target);
    for (const int position : {100, 101, 1 << 30}) {
      r.wipe->Position = position;
      EXPECT_TRUE(r.wipe->Step());
    }
    EXPECT_EQ(Pixels(r.target), before);
    EXPECT_EQ(r.wipe->GetParam(4), 70);
    EXPECT_EQ(r.wipe->GetParam(5), 50);
  }
}

TEST(MaskPatternEveryKind, TargetsSmallerThanThePatternsStayInsideTheMask) {
  // Smaller than the dither tile and than every kind's default cell, slat or block; each
  // position is stepped and then drawn directly (also past the end and before the start).
  struct TSize {
    int w, h;
  };
  for (const int kind : kMaskKinds) {
    for (const TSize s : {TSize{1, 1}, TSize{10, 5}, TSize{3, 70}, TSize{70, 2}}) {
      for (const bool reverse : {false, true}) {
        SCOPED_TRACE(testing::Message() << kind << " " << s.w << "x" << s.h << " " << reverse);
        for (const int bitCount : {16, 32, 8}) {
          TRun r(kind, s.w, s.h, 40, reverse, {}, {}, bitCount);
          for (int position = 0; position <= 40; ++position) {
            r.wipe->Position = position;
            EXPECT_EQ(r.wipe->Step(), position >= 40);
          }
          for (const int position : {-5, 0, 40, 100, -2147483647 - 1, 2147483647}) {
            r.DrawAt(position);
          }
        }
      }
    }
  }
}

// ---- Goldens: the mask of each kind at its default parameters (smaller grid cells and blocks)
// on 64 x 48, at Positions 0,
// D / 4, D / 2, 3D / 4 and D - 1 in turn, as CRC-32 of the mask rows. They were reviewed once by
// eye (ORVI_MASK_GOLDEN_DIR=folder writes them as PGM pictures); a change to one is a change of
// the pattern.

std::uint32_t MaskCrc(const TDIBX& m) {
  uLong crc = crc32(0, nullptr, 0);
  for (int y = 0; y < m.GetHeight(); ++y) {
    std::vector<Bytef> row(static_cast<std::size_t>(m.GetWidth()));
    for (int x = 0; x < m.GetWidth(); ++x)
      row[static_cast<std::size_t>(x)] = static_cast<Bytef>(m.GetPixel(x, y));
    crc = crc32(crc, row.data(), static_cast<uInt>(row.size()));
  }
  return static_cast<std::uint32_t>(crc);
}

void WritePgm(const std::string& path, const TDIBX& m) {
  std::ofstream out(path, std::ios::binary);
  out << "P5\n" << m.GetWidth() << " " << m.GetHeight() << "\n255\n";
  for (int y = 0; y < m.GetHeight(); ++y)
    for (int x = 0; x < m.GetWidth(); ++x) out.put(static_cast<char>(m.GetPixel(x, y)));
}

TEST(MaskPatternGoldens, EachKindAtFivePositions) {
  const std::map<std::pair<int, bool>, std::vector<std::uint32_t>> goldens = {
      {{2, false}, {0x758D6336, 0x51EC145A, 0xDF399B37, 0xE1C23249, 0xA1F51CCB}},
      {{2, true}, {0x758D6336, 0x9B2ED6C5, 0xA5D57FBB, 0x2B00F0D6, 0xB6C27CAA}},
      {{3, false}, {0xFCC39D65, 0xB6A3C461, 0xC2164F55, 0x9126CC07, 0xEE436430}},
      {{3, true}, {0xFCC39D65, 0xF94AD1DE, 0xAA7A528C, 0xDECFD9B8, 0x5C7DD01B}},
      {{4, false}, {0x758D6336, 0x55836DF9, 0x22BAB1F7, 0x5ECDAEF6, 0x0F6187BA}},
      {{4, true}, {0x758D6336, 0xD0165387, 0xEF75C9B3, 0x085BEFE5, 0x0F6187BA}},
      {{5, false}, {0x67E6C984, 0xFF8D7ED2, 0x194BB4B7, 0x7750DBD8, 0xBD8538D6}},
      {{5, true}, {0x67E6C984, 0x73D6B3C9, 0x03D45DB7, 0xC066E6E4, 0xBD8538D6}},
      {{8, false}, {0x67E6C984, 0x9B7BE0E4, 0x8255DCD4, 0x466B693C, 0xA131C7CD}},
      {{8, true}, {0x67E6C984, 0xF5599309, 0xD4CED55E, 0x498BD76C, 0xEF9B6F5E}},
      {{9, false}, {0xEFB5AF2E, 0x0B6541A6, 0xF2837D94, 0x1E89D02D, 0xFA9A11F2}},
      {{9, true}, {0xEFB5AF2E, 0xE1D72311, 0xC9D7B0E8, 0xEFAB314B, 0xA33CCEF0}},
      {{10, false}, {0x67E6C984, 0xC38649EE, 0x553CD324, 0xD54EFF9A, 0xABDFFEB8}},
      {{10, true}, {0x67E6C984, 0x3836FA39, 0x9C78306A, 0x698422A5, 0xE499A7A2}},
      {{11, false}, {0x67E6C984, 0xBE4EA984, 0x809D0B5E, 0x42A290FE, 0xCC6A31A5}},
      {{11, true}, {0x67E6C984, 0xBE4EA984, 0x809D0B5E, 0x42A290FE, 0xCC6A31A5}},
      {{31, false}, {0x67E6C984, 0x0550C6B7, 0x78A82DF7, 0x43522D9D, 0x06A717B8}},
      {{31, true}, {0x67E6C984, 0x9931DCCF, 0xA2CBDCA5, 0xDF3337E5, 0x59C34E80}},
      {{34, false}, {0x67E6C984, 0x95D1661A, 0xFB87D3FC, 0xDE9A97A1, 0x68DE5B74}},
      {{34, true}, {0x67E6C984, 0x95D1661A, 0xFB87D3FC, 0xDE9A97A1, 0x68DE5B74}},
      {{35, false}, {0x67E6C984, 0x1E009AB1, 0x49705884, 0xF3E1E3B6, 0xAA9BE402}},
      {{35, true}, {0x67E6C984, 0x1E009AB1, 0x49705884, 0xF3E1E3B6, 0xAA9BE402}},
      {{36, false}, {0x67E6C984, 0x357345DD, 0xA598367E, 0x5F72798C, 0xBD8538D6}},
      {{36, true}, {0x67E6C984, 0x851188DE, 0x7FFBC72C, 0xEF10B48F, 0xBD8538D6}},
      {{37, false}, {0x67E5B55D, 0xCD55CA85, 0x892EE409, 0xAEFA7EBE, 0xB262811B}},
      {{37, true}, {0x68017049, 0x3BC4D9D0, 0xF1D71279, 0x27678C3D, 0xBD8538D6}},
      {{38, false}, {0x4583F3B1, 0x6751C886, 0x678AF365, 0x1CD1CA0C, 0x84A3AA7D}},
      {{38, true}, {0x4583F3B1, 0x6751C886, 0x678AF365, 0x1CD1CA0C, 0x84A3AA7D}},
  };
  const char* dir = std::getenv("ORVI_MASK_GOLDEN_DIR");
  const std::uint32_t saved = RandomSeed;
  std::string table;
  for (const int kind : kMaskKinds) {
    for (const bool reverse : {false, true}) {
      SCOPED_TRACE(testing::Message() << kind << " reverse " << reverse);
      RandomSeed = 62;
      // Cells and blocks smaller than the defaults, so that 64 x 48 holds several.
      std::optional<std::int32_t> p0;
      if (kind >= 8 && kind <= 10) p0 = 16;
      if (kind == 37 || kind == 38) p0 = 10;
      TRun r(kind, 64, 48, 100, reverse, p0);
      std::vector<std::uint32_t> crcs;
      for (const int position : {0, 25, 50, 75, 99}) {
        r.DrawAt(position);
        crcs.push_back(MaskCrc(r.Mask().Mask));
        if (dir != nullptr) {
          WritePgm(std::string(dir) + "/kind" + std::to_string(kind) + (reverse ? "r" : "") + "_" +
                       std::to_string(position) + ".pgm",
                   r.Mask().Mask);
        }
      }
      char line[160];
      std::snprintf(line, sizeof line,
                    "      {{%d, %s}, {0x%08X, 0x%08X, 0x%08X, 0x%08X, 0x%08X}},\n", kind,
                    reverse ? "true" : "false", crcs[0], crcs[1], crcs[2], crcs[3], crcs[4]);
      table += line;
      const auto it = goldens.find({kind, reverse});
      if (it == goldens.end()) {
        ADD_FAILURE() << "no golden";
      } else {
        EXPECT_EQ(crcs, it->second);
      }
    }
  }
  RandomSeed = saved;
  if (HasFailure()) std::printf("%s", table.c_str());
}

}  // namespace
