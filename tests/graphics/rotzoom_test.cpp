// The rotating draws: exact geometric oracles (the unturned unit draw is Draw, quarter turns
// are pixel permutations, a doubled zoom repeats columns), the documented edge cases as a table,
// the smoothed draw's coverage at a source edge, the bounds, and draws whose arguments no 32-bit
// walk could hold. Each oracle runs on the per-pixel base routines and on the memory surface's
// row-wise ones, in every row coding.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "draw_cases.h"
#include "graphics/dibx_memory.h"
#include "row_code_scope.h"

namespace {

using orvi::TCustomDIBX;
using orvi::TDIBX;
using orvi::TRect;
using orvi::test::TMMXScope;
using orvi::test::TRowCodeScope;

using TReference = orvi::test::TBaseRoutines<TDIBX>;

constexpr int kDepths[] = {15, 16, 24, 32};

std::uint32_t PixelMask(int bitCount) {
  return bitCount == 32 ? 0xFFFFFFFF : bitCount == 24 ? 0xFFFFFF : 0xFFFF;
}

void Random(TDIBX& s, std::mt19937& rng, int w, int h, int bitCount) {
  s.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      s.SetPixel(x, y,
                 bitCount == 8 ? orvi::test::RandomCoverage(rng) : rng() & PixelMask(bitCount));
}

std::vector<std::uint32_t> Pixels(const TCustomDIBX& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.GetHeight(); ++y)
    for (int x = 0; x < s.GetWidth(); ++x) out.push_back(s.GetPixel(x, y));
  return out;
}

void CopyInto(TDIBX& to, const TDIBX& from) {
  to.SetSize(from.GetWidth(), from.GetHeight(), from.GetBitCount());
  for (int y = 0; y < from.GetHeight(); ++y)
    for (int x = 0; x < from.GetWidth(); ++x) to.SetPixel(x, y, from.GetPixel(x, y));
}

// Runs `check(target)` on a memory surface in every row coding and on the base routines, each
// time from a fresh copy of `start`, at both MMXAvailable settings.
template <typename TCheck>
void OnEveryRoute(const TDIBX& start, TCheck check) {
  for (const bool mmx : {false, true}) {
    TMMXScope scope(mmx);
    {
      SCOPED_TRACE("base routines, mmx " + std::to_string(mmx));
      TReference target;
      CopyInto(target, start);
      check(static_cast<TDIBX&>(target));
    }
    for (const orvi::TRowCode code : orvi::test::kRowCodes) {
      TRowCodeScope rows(code);
      if (!rows.Active()) continue;
      SCOPED_TRACE(std::string(orvi::RowCodeName(code)) + ", mmx " + std::to_string(mmx));
      TDIBX target;
      CopyInto(target, start);
      check(target);
    }
  }
}

// Angle 0 at zoom 1 about (0, 0) is Draw at (x, y), plain and keyed, with a source rectangle
// inside the source.
TEST(RotZoomOracle, UnturnedUnitDrawIsDraw) {
  std::mt19937 rng(1);
  for (const int bitCount : kDepths) {
    for (const bool keyed : {false, true}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, keyed " + std::to_string(keyed));
      TDIBX source, start;
      Random(source, rng, 23, 11, bitCount);
      source.TransColor = static_cast<std::int32_t>(source.GetPixel(4, 3));
      // A run of the key, so that keyed pixels are many.
      for (int x = 0; x < 6; ++x) source.SetPixel(x, 5, source.GetPixel(4, 3));
      Random(start, rng, 40, 20, bitCount);
      for (const TRect& r : {TRect{0, 0, 23, 11}, TRect{0, 0, 9, 7}}) {
        TReference expected;
        CopyInto(expected, start);
        expected.TCustomDIBX::Draw(5, 3, source, r, keyed, false, false);
        OnEveryRoute(start, [&](TDIBX& target) {
          target.RotZoomDraw(5, 3, 1.0, 1.0, source, r, 0, 0, 0.0, keyed, false, false, 255);
          EXPECT_EQ(Pixels(target), Pixels(expected));
        });
      }
    }
  }
}

// Quarter turns at zoom 1 move every source pixel to one destination pixel: (sx, sy) lands at
// (X - sy, Y + sx) for a quarter turn clockwise, (X - sx, Y - sy) for a half turn and
// (X + sy, Y - sx) for three quarters; nothing else changes.
TEST(RotZoomOracle, QuarterTurnsArePixelPermutations) {
  std::mt19937 rng(2);
  constexpr int X = 20, Y = 18;
  for (const int bitCount : kDepths) {
    TDIBX source, start;
    Random(source, rng, 13, 7, bitCount);
    Random(start, rng, 40, 40, bitCount);
    for (int quarter = 1; quarter <= 3; ++quarter) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, quarter turns " + std::to_string(quarter));
      TDIBX expected;
      CopyInto(expected, start);
      for (int sy = 0; sy < 7; ++sy) {
        for (int sx = 0; sx < 13; ++sx) {
          const int dx = quarter == 1 ? X - sy : quarter == 2 ? X - sx : X + sy;
          const int dy = quarter == 1 ? Y + sx : quarter == 2 ? Y - sy : Y - sx;
          expected.SetPixel(dx, dy, source.GetPixel(sx, sy));
        }
      }
      const double angle = quarter * std::numbers::pi / 2;
      OnEveryRoute(start, [&](TDIBX& target) {
        target.RotZoomDraw(X, Y, 1.0, 1.0, source, source.GetBoundsRect(), 0, 0, angle, false,
                           false, false, 255);
        EXPECT_EQ(Pixels(target), Pixels(expected));
      });
    }
  }
}

// Zoom 2 in x at angle 0 draws every source column twice, 2W columns from X, and the bounds are
// one pixel wider and higher than that. Mirrored, the columns run from the right.
TEST(RotZoomOracle, DoubledZoomRepeatsEveryColumn) {
  std::mt19937 rng(3);
  constexpr int W = 9, H = 4, X = 3, Y = 2;
  for (const int bitCount : kDepths) {
    for (const bool mirrorH : {false, true}) {
      SCOPED_TRACE(std::to_string(bitCount) + " bits, mirrored " + std::to_string(mirrorH));
      TDIBX source, start;
      Random(source, rng, W, H, bitCount);
      Random(start, rng, 30, 10, bitCount);
      TDIBX expected;
      CopyInto(expected, start);
      for (int y = 0; y < H; ++y) {
        for (int x = 0; x < 2 * W; ++x) {
          const int column = mirrorH ? W - 1 - x / 2 : x / 2;
          expected.SetPixel(X + x, Y + y, source.GetPixel(column, y));
        }
      }
      OnEveryRoute(start, [&](TDIBX& target) {
        target.RotZoomDraw(X, Y, 2.0, 1.0, source, source.GetBoundsRect(), 0, 0, 0.0, false,
                           mirrorH, false, 255);
        EXPECT_EQ(Pixels(target), Pixels(expected));
      });
    }
  }
  EXPECT_EQ(
      orvi::GetRotatedBounds(X, Y, 0, 0, 0.0, TRect{0, 0, W, H}, 2.0, 1.0, W, H, false, false),
      (TRect{X, Y, X + 2 * W + 1, Y + H + 1}));
}

// RotZoomDrawAll is RotZoomDraw over the source's bounds.
TEST(RotZoomOracle, DrawAllIsTheDrawOverTheBounds) {
  std::mt19937 rng(4);
  for (const int bitCount : kDepths) {
    SCOPED_TRACE(bitCount);
    TDIBX source, start;
    Random(source, rng, 17, 12, bitCount);
    source.TransColor = static_cast<std::int32_t>(source.GetPixel(1, 1));
    Random(start, rng, 35, 30, bitCount);
    TDIBX expected, actual;
    CopyInto(expected, start);
    CopyInto(actual, start);
    expected.RotZoomDraw(15, 12, 1.3, 0.8, source, source.GetBoundsRect(), 8, 6, 0.7, true, true,
                         false, 200);
    actual.RotZoomDrawAll(15, 12, 1.3, 0.8, source, 8, 6, 0.7, true, true, false, 200);
    EXPECT_EQ(Pixels(actual), Pixels(expected));
    EXPECT_NE(Pixels(actual), Pixels(start));
  }
}

// One draw of a single source pixel over a single destination pixel, and what the destination
// pixel must become.
struct TPixelCase {
  const char* Name;
  int BitCount;
  bool Masked;
  bool MMX;
  double ZoomX, ZoomY, Angle;
  bool MirrorH;
  int Alpha;
  std::uint32_t Source, Dest, Expected;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Source 0x80604020 (32 bits) at level 44 adds (byte * 44) >> 8 to each byte: 0x16, 0x10, 0x0B,
// 0x05. White over black at blend weight 255 gives 254 per 8-bit channel, 30 and 62 per 5- and
// 6-bit field.
constexpr TPixelCase kPixelCases[] = {
    {"zoom x 0", 32, false, true, 0.0, 1.0, 0.0, false, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"zoom x negative", 32, false, true, -1.0, 1.0, 0.0, false, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"zoom y 0", 16, false, true, 1.0, 0.0, 0.0, false, 255, 0xFFFF, 0x1234, 0x1234},
    {"alpha 0", 32, false, true, 1.0, 1.0, 0.0, false, 0, 0xFFFFFF, 0x123456, 0x123456},
    {"alpha negative", 24, false, true, 1.0, 1.0, 0.0, false, -5, 0xFFFFFF, 0x123456, 0x123456},
    {"angle NaN", 32, false, true, 1.0, 1.0, kNaN, false, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"zoom infinite", 32, false, true, kInf, 1.0, 0.0, false, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"masked zoom NaN", 32, true, true, 1.0, kNaN, 0.0, false, 255, 0xFFFFFF, 0x123456, 0x123456},
    {"alpha 300 adds level 44 to four bytes", 32, false, true, 1.0, 1.0, 0.0, false, 300,
     0x80604020, 0x01010101, 0x17110C06},
    {"alpha 300 adds without MMX too", 32, false, false, 1.0, 1.0, 0.0, false, 300, 0x80604020,
     0x01010101, 0x17110C06},
    {"alpha 300 copies at 24 bits", 24, false, true, 1.0, 1.0, 0.0, false, 300, 0x806040, 0x010101,
     0x806040},
    {"masked mirrored full coverage blends", 32, true, true, 1.0, 1.0, 0.0, true, 255, 0xFFFFFF, 0,
     0xFEFEFE},
    {"masked full coverage copies with MMX", 32, true, true, 1.0, 1.0, 0.0, false, 255, 0xFFFFFF, 0,
     0xFFFFFF},
    {"masked full coverage blends without MMX", 32, true, false, 1.0, 1.0, 0.0, false, 255,
     0xFFFFFF, 0, 0xFEFEFE},
    {"masked 16 bits mirrored blends", 16, true, true, 1.0, 1.0, 0.0, true, 255, 0xFFFF, 0,
     (30u << 11) | (62u << 5) | 30u},
    {"masked 16 bits copies with MMX", 16, true, true, 1.0, 1.0, 0.0, false, 255, 0xFFFF, 0,
     0xFFFF},
    {"masked 24 bits always blends", 24, true, true, 1.0, 1.0, 0.0, false, 255, 0xFFFFFF, 0,
     0xFEFEFE},
};

TEST(RotZoomCases, OnePixel) {
  for (const TPixelCase& c : kPixelCases) {
    SCOPED_TRACE(c.Name);
    TDIBX source, mask;
    source.SetSize(1, 1, c.BitCount);
    source.SetPixel(0, 0, c.Source);
    mask.SetSize(1, 1, 8);
    mask.SetPixel(0, 0, 255);
    TDIBX start;
    start.SetSize(3, 3, c.BitCount);
    start.Fill(0);
    start.SetPixel(1, 1, c.Dest);
    const bool mmx = c.MMX;
    OnEveryRoute(start, [&](TDIBX& target) {
      // OnEveryRoute runs both settings; the case asks for one.
      if (orvi::MMXAvailable != mmx) return;
      if (c.Masked) {
        target.RotZoomDrawMasked(1, 1, c.ZoomX, c.ZoomY, source, source.GetBoundsRect(), 0, 0,
                                 c.Angle, c.MirrorH, false, mask, c.Alpha);
      } else {
        target.RotZoomDraw(1, 1, c.ZoomX, c.ZoomY, source, source.GetBoundsRect(), 0, 0, c.Angle,
                           false, c.MirrorH, false, c.Alpha);
      }
      EXPECT_EQ(target.GetPixel(1, 1), c.Expected);
      EXPECT_EQ(target.GetPixel(0, 0), 0u);
      EXPECT_EQ(target.GetPixel(2, 2), 0u);
    });
  }
}

// The bounds: the empty rectangle for zooms the draws refuse, and the mirrored centre.
TEST(RotZoomCases, RotatedBounds) {
  const TRect src{0, 0, 10, 6};
  for (const auto& [zx, zy] : {std::pair{0.0, 1.0}, std::pair{-2.0, 1.0}, std::pair{1.0, 0.0},
                               std::pair{kNaN, 1.0}, std::pair{1.0, kInf}}) {
    EXPECT_EQ(orvi::GetRotatedBounds(5, 5, 0, 0, 0.0, src, zx, zy, 10, 6, false, false), TRect{});
  }
  EXPECT_EQ(orvi::GetRotatedBounds(5, 5, 0, 0, kNaN, src, 1.0, 1.0, 10, 6, false, false), TRect{});
  EXPECT_EQ(orvi::GetRotatedBounds(5, 5, 2, 1, 0.0, src, 1.0, 1.0, 10, 6, false, false),
            (TRect{3, 4, 14, 11}));
  // Mirrored, centre column 2 is column 10 - 2 - 1 = 7 of the picture as shown; flipped, row 1
  // is row 4.
  EXPECT_EQ(orvi::GetRotatedBounds(5, 5, 2, 1, 0.0, src, 1.0, 1.0, 10, 6, true, true),
            (TRect{-2, 1, 9, 8}));
  // Far outside the int32 plane the edges are held to it.
  const TRect huge = orvi::GetRotatedBounds(0, 0, 0, 0, 0.0, src, 1e300, 1.0, 10, 6, false, false);
  EXPECT_EQ(huge.Right, std::numeric_limits<std::int32_t>::max());
}

// A destination pixel whose four sub-samples straddle the source rectangle's right edge, two
// inside, has coverage (2 * 255) >> 2 = 127: white over black gives (254 * 127) >> 8 = 126, the
// value of four white samples being (255 * 255) >> 8 = 254. Every pixel of the rectangle is
// rewritten from three channels, so the fourth byte becomes 0 also where nothing was sampled.
TEST(RotZoomSmooth, HalfCoveredEdgePixel) {
  for (const int bitCount : {24, 32}) {
    SCOPED_TRACE(bitCount);
    TDIBX source;
    source.SetSize(4, 3, bitCount);
    source.Fill(0xFFFFFF);
    TReference target;
    target.SetSize(8, 6, bitCount);
    target.Fill(bitCount == 32 ? 0xFF000000 : 0);
    // One source column: destination column 2 samples columns 0 and 1 across, rows 0 and 1 down.
    target.RotZoomDrawSmooth(1, 1, 1.0, 1.0, source, TRect{0, 0, 1, 3}, 0, 0, 0.0, false, false,
                             nullptr, 255);
    EXPECT_EQ(target.GetPixel(2, 2), 0x7E7E7Eu);
    // Column 1 samples column 0 twice across: four samples inside.
    EXPECT_EQ(target.GetPixel(1, 2), 0xFEFEFEu);
    // Outside the rectangle (one wider than the picture's bounds, columns 1 and 2): untouched.
    EXPECT_EQ(target.GetPixel(3, 2), bitCount == 32 ? 0xFF000000u : 0u);
    // A mask of coverage 0 leaves every sample out: the pixels keep their channels, and lose
    // their fourth byte.
    TDIBX none;
    none.SetSize(4, 3, 8);
    none.Fill(0);
    target.Fill(bitCount == 32 ? 0xFF123456 : 0x123456);
    target.RotZoomDrawSmooth(1, 1, 1.0, 1.0, source, TRect{0, 0, 1, 3}, 0, 0, 0.0, false, false,
                             &none, 255);
    EXPECT_EQ(target.GetPixel(2, 2), 0x123456u);
    EXPECT_EQ(target.GetPixel(3, 2), bitCount == 32 ? 0xFF123456u : 0x123456u);
  }
}

// The smoothed draw at 16 bits reads and writes the fields, and a mask of 0 leaves the samples
// out; the additive range adds.
TEST(RotZoomSmooth, FieldsMaskAndAdd) {
  TDIBX source, mask;
  source.SetSize(2, 2, 16);
  source.Fill(0xFFFF);
  mask.SetSize(2, 2, 8);
  mask.Fill(255);
  mask.SetPixel(1, 0, 0);
  TReference target;
  target.SetSize(6, 6, 16);
  target.Fill((4u << 11) | (4u << 5) | 4u);
  target.RotZoomDrawSmooth(1, 1, 1.0, 1.0, source, source.GetBoundsRect(), 0, 0, 0.0, false, false,
                           &mask, 300);
  // Pixel (1, 1): all four samples at source (0, 0); value (31 * 255) >> 8 = 30 and 62, level
  // k = (255 * 44) >> 8 = 43: 4 + (30 * 43) >> 8 = 9, 4 + (62 * 43) >> 8 = 14.
  EXPECT_EQ(target.GetPixel(1, 1), (9u << 11) | (14u << 5) | 9u);
  // Pixel (2, 1): the samples at column 1 of row 0 have coverage 0 and are left out, so only
  // two count: k = (510 >> 2 = 127) * 44 >> 8 = 21.
  EXPECT_EQ(target.GetPixel(2, 1), ((4u + (30u * 21 >> 8)) << 11) | ((4u + (62u * 21 >> 8)) << 5) |
                                       (4u + (30u * 21 >> 8)));
}

// A surface that only passes pixel reads and writes on to a memory surface: the draws see no
// memory surface and take their GetPixel and SetPixel routes.
class TPixelsOnly : public TCustomDIBX {
 public:
  explicit TPixelsOnly(TDIBX& inner) : m_inner(inner) {}
  bool IsEmpty() const override { return m_inner.IsEmpty(); }
  std::int32_t GetBitCount() const override { return m_inner.GetBitCount(); }
  std::int32_t GetStorageBitCount() const override { return m_inner.GetStorageBitCount(); }
  std::uint32_t GetRedMask() const override { return m_inner.GetRedMask(); }
  std::uint32_t GetGreenMask() const override { return m_inner.GetGreenMask(); }
  std::uint32_t GetBlueMask() const override { return m_inner.GetBlueMask(); }
  std::int32_t GetPitch() const override { return m_inner.GetPitch(); }
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const override {
    return m_inner.GetPixel(x, y);
  }
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t v) override {
    m_inner.SetPixel(x, y, v);
  }
  std::int32_t GetWidth() const override { return m_inner.GetWidth(); }
  std::int32_t GetHeight() const override { return m_inner.GetHeight(); }
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override { return m_inner.Lock(x, y); }

 private:
  TDIBX& m_inner;
};

// The smoothed draw reads and writes memory surfaces through their locks and any other surface
// through GetPixel and SetPixel: both give the same pixels, over random turns, zooms, masks,
// alphas, clips and source rectangles.
TEST(RotZoomSmooth, MemoryAndPixelRoutesAgree) {
  std::mt19937 rng(8);
  for (const int bitCount : kDepths) {
    for (int iteration = 0; iteration < 60; ++iteration) {
      const int w = 1 + static_cast<int>(rng() % 20), h = 1 + static_cast<int>(rng() % 20);
      TDIBX source, mask, start;
      Random(source, rng, w, h, bitCount);
      Random(mask, rng, w, h, 8);
      Random(start, rng, 30, 30, bitCount);
      if (rng() % 3 == 0) start.ClipRect = TRect{3, 2, 3 + static_cast<int>(rng() % 30), 25};
      TDIBX memory, inner;
      CopyInto(memory, start);
      CopyInto(inner, start);
      memory.ClipRect = start.ClipRect;
      TPixelsOnly pixels(inner);
      pixels.ClipRect = start.ClipRect;
      const int l = static_cast<int>(rng() % 3) - 1, t = static_cast<int>(rng() % 3) - 1;
      const TRect r{l, t, l + 1 + static_cast<int>(rng() % (w + 2)),
                    t + 1 + static_cast<int>(rng() % (h + 2))};
      const double zoomX = 0.3 + (rng() % 300) / 100.0, zoomY = 0.3 + (rng() % 300) / 100.0;
      const double angle = (static_cast<int>(rng() % 1400) - 700) / 100.0;
      const int alpha = static_cast<int>(rng() % 520);
      const bool mirrorH = rng() % 2 == 0, flipV = rng() % 2 == 0;
      TDIBX* m = rng() % 2 == 0 ? &mask : nullptr;
      const int x = static_cast<int>(rng() % 30), y = static_cast<int>(rng() % 30);
      const int cx = static_cast<int>(rng() % (w + 2)) - 1,
                cy = static_cast<int>(rng() % (h + 2)) - 1;
      memory.RotZoomDrawSmooth(x, y, zoomX, zoomY, source, r, cx, cy, angle, mirrorH, flipV, m,
                               alpha);
      pixels.RotZoomDrawSmooth(x, y, zoomX, zoomY, source, r, cx, cy, angle, mirrorH, flipV, m,
                               alpha);
      ASSERT_EQ(Pixels(memory), Pixels(inner)) << bitCount << " bits, iteration " << iteration;
    }
  }
}

// Zooms of 1e-9 and 1e9, non-finite and huge angles, and a source 40000 pixels wide, whose steps
// and positions no 32-bit walk holds: the memory surface's routines agree with the base ones and
// (under the sanitizers) nothing is undefined.
TEST(RotZoomExtremes, AgreeAndStayDefined) {
  std::mt19937 rng(5);
  TDIBX wide, wideMask;
  Random(wide, rng, 40000, 3, 32);
  Random(wideMask, rng, 40000, 3, 8);
  TDIBX small, smallMask;
  Random(small, rng, 7, 5, 32);
  Random(smallMask, rng, 7, 5, 8);
  struct TArgs {
    TDIBX* Source;
    TDIBX* Mask;
    int X;
    double ZoomX, ZoomY, Angle;
    int CentreX;
  };
  const TArgs cases[] = {
      {&small, &smallMask, 10, 1e-9, 1.0, 0.3, 3},
      {&small, &smallMask, 10, 1e9, 1e9, 0.3, 3},
      {&small, &smallMask, 10, 1e-300, 1e300, 2.0, 3},
      {&small, &smallMask, 10, 1.0, 1.0, kNaN, 3},
      {&small, &smallMask, 10, 1.0, 1.0, 1e300, 3},
      {&small, &smallMask, std::numeric_limits<std::int32_t>::min(), 1.0, 1.0, 0.1,
       std::numeric_limits<std::int32_t>::max()},
      {&wide, &wideMask, -39990, 1.0, 1.0, 0.0, 0},
      {&wide, &wideMask, -35000, 1.0, 1.0, 0.01, 0},
      {&wide, &wideMask, -32760, 1.0, 1.0, -0.02, 0},
      {&wide, &wideMask, 5, 1.0, 1.0, 0.0, 39995},
      {&wide, &wideMask, -20000, 0.5, 1.0, 0.0, 0},
  };
  for (const TArgs& a : cases) {
    for (const bool mirrorH : {false, true}) {
      SCOPED_TRACE("x " + std::to_string(a.X) + " zoom " + std::to_string(a.ZoomX) + " angle " +
                   std::to_string(a.Angle) + " mirrored " + std::to_string(mirrorH));
      TDIBX start;
      Random(start, rng, 20, 8, 32);
      TReference expected, expectedMasked;
      CopyInto(expected, start);
      CopyInto(expectedMasked, start);
      expected.RotZoomDraw(a.X, 2, a.ZoomX, a.ZoomY, *a.Source, a.Source->GetBoundsRect(),
                           a.CentreX, 1, a.Angle, false, mirrorH, false, 200);
      expectedMasked.RotZoomDrawMasked(a.X, 2, a.ZoomX, a.ZoomY, *a.Source,
                                       a.Source->GetBoundsRect(), a.CentreX, 1, a.Angle, mirrorH,
                                       false, *a.Mask, 255);
      for (const orvi::TRowCode code : orvi::test::kRowCodes) {
        TRowCodeScope rows(code);
        if (!rows.Active()) continue;
        SCOPED_TRACE(orvi::RowCodeName(code));
        TDIBX actual, actualMasked;
        CopyInto(actual, start);
        CopyInto(actualMasked, start);
        actual.RotZoomDraw(a.X, 2, a.ZoomX, a.ZoomY, *a.Source, a.Source->GetBoundsRect(),
                           a.CentreX, 1, a.Angle, false, mirrorH, false, 200);
        actualMasked.RotZoomDrawMasked(a.X, 2, a.ZoomX, a.ZoomY, *a.Source,
                                       a.Source->GetBoundsRect(), a.CentreX, 1, a.Angle, mirrorH,
                                       false, *a.Mask, 255);
        EXPECT_EQ(Pixels(actual), Pixels(expected));
        EXPECT_EQ(Pixels(actualMasked), Pixels(expectedMasked));
      }
      TReference smooth;
      CopyInto(smooth, start);
      smooth.RotZoomDrawSmooth(a.X, 2, a.ZoomX, a.ZoomY, *a.Source, a.Source->GetBoundsRect(),
                               a.CentreX, 1, a.Angle, mirrorH, false, a.Mask, 200);
    }
  }
  // Unturned at zoom 1 from column 39990 on, the wide source draws exactly as Draw does.
  TReference drawn;
  TDIBX rotated;
  Random(drawn, rng, 20, 8, 32);
  CopyInto(rotated, drawn);
  drawn.TCustomDIBX::Draw(-39990, 2, wide, wide.GetBoundsRect(), false, false, false);
  rotated.RotZoomDraw(-39990, 2, 1.0, 1.0, wide, wide.GetBoundsRect(), 0, 0, 0.0, false, false,
                      false, 255);
  EXPECT_EQ(Pixels(rotated), Pixels(drawn));
}

// A source rectangle past the source, a mask smaller than the source, a source of another depth
// and a mask that is not 8-bit: samples outside what exists leave their pixels, and the wrong
// storage draws nothing.
TEST(RotZoomCases, OnlyWhatExistsIsRead) {
  std::mt19937 rng(6);
  for (const int bitCount : {16, 32}) {
    SCOPED_TRACE(bitCount);
    TDIBX source, mask, other, wideMask;
    Random(source, rng, 6, 6, bitCount);
    mask.SetSize(3, 6, 8);
    mask.Fill(255);
    Random(other, rng, 6, 6, bitCount == 32 ? 16 : 32);
    wideMask.SetSize(6, 6, 16);
    TDIBX start;
    Random(start, rng, 16, 16, bitCount);
    OnEveryRoute(start, [&](TDIBX& target) {
      const std::vector<std::uint32_t> before = Pixels(target);
      // Source rectangle (0, 0, 10, 10) over a 6 x 6 source: only its 6 x 6 is drawn.
      target.RotZoomDraw(2, 2, 1.0, 1.0, source, TRect{0, 0, 10, 10}, 0, 0, 0.0, false, false,
                         false, 255);
      for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
          const bool inside = x >= 2 && x < 8 && y >= 2 && y < 8;
          ASSERT_EQ(target.GetPixel(x, y),
                    inside ? source.GetPixel(x - 2, y - 2) : before[y * 16 + x])
              << x << ", " << y;
        }
      }
      // The mask covers columns 0..2 only.
      TDIBX reference;
      CopyInto(reference, target);
      target.RotZoomDrawMasked(2, 2, 1.0, 1.0, source, source.GetBoundsRect(), 0, 0, 0.0, false,
                               false, mask, 128);
      for (int y = 2; y < 8; ++y) {
        for (int x = 5; x < 8; ++x) ASSERT_EQ(target.GetPixel(x, y), reference.GetPixel(x, y));
      }
      const std::vector<std::uint32_t> drawn = Pixels(target);
      target.RotZoomDraw(2, 2, 1.0, 1.0, other, other.GetBoundsRect(), 0, 0, 0.5, false, false,
                         false, 255);
      target.RotZoomDrawMasked(2, 2, 1.0, 1.0, source, source.GetBoundsRect(), 0, 0, 0.5, false,
                               false, wideMask, 255);
      target.RotZoomDrawSmooth(2, 2, 1.0, 1.0, other, other.GetBoundsRect(), 0, 0, 0.5, false,
                               false, nullptr, 255);
      EXPECT_EQ(Pixels(target), drawn);
    });
  }
  // 8-bit destinations are not drawn on.
  TDIBX index, indexSource;
  Random(index, rng, 8, 8, 8);
  Random(indexSource, rng, 4, 4, 8);
  const std::vector<std::uint32_t> before = Pixels(index);
  index.RotZoomDraw(1, 1, 1.0, 1.0, indexSource, indexSource.GetBoundsRect(), 0, 0, 0.0, false,
                    false, false, 255);
  index.RotZoomDrawMasked(1, 1, 1.0, 1.0, indexSource, indexSource.GetBoundsRect(), 0, 0, 0.0,
                          false, false, indexSource, 255);
  index.RotZoomDrawSmooth(1, 1, 1.0, 1.0, indexSource, indexSource.GetBoundsRect(), 0, 0, 0.0,
                          false, false, nullptr, 255);
  EXPECT_EQ(Pixels(index), before);
}

}  // namespace
