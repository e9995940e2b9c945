// The canvas's ellipse and pie as row fills: pixel for pixel what testing every pixel of the
// bounding rectangle sets (that rule is written out here as the reference), on random rectangles
// and rays, odd and even sizes, rectangles reaching past the picture and rays on the axes; and
// against the analytic disc and sector, where only pixels next to an edge may differ.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>

#include "canvas_reference.h"
#include "graphics/canvas.h"
#include "graphics/dib.h"

namespace {

using namespace orvi;

constexpr double kPi = std::numbers::pi;
using orvi::test::RefEllipse;
using orvi::test::RefPie;

// The first pixel where the two pictures differ, as "x,y", or "" when they are equal.
std::string FirstDifference(const TDIB& a, const TDIB& b) {
  for (int y = 0; y < a.GetHeight(); ++y) {
    for (int x = 0; x < a.GetWidth(); ++x) {
      if (a.GetPixel(x, y) != b.GetPixel(x, y)) return std::to_string(x) + "," + std::to_string(y);
    }
  }
  return "";
}

struct TShape {
  TRect Box;
  TPoint Start, End;
};

// A picture of the depth with a background that neither shape colour has.
void Blank(TDIB& p, int w, int h, int bitCount) {
  p.SetSize(w, h, bitCount);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p.SetPixel(x, y, 0x40);
}

void ExpectSameAsPerPixel(const TShape& s, int w, int h, int bitCount) {
  TDIB ours, ref;
  Blank(ours, w, h, bitCount);
  Blank(ref, w, h, bitCount);
  TDIBCanvas canvas(ours);
  const std::int32_t colour = 0xFFFFFF;
  const std::uint32_t value = ref.RGB8ToPixel(255, 255, 255);
  canvas.Ellipse(s.Box, colour);
  RefEllipse(ref, s.Box, value);
  EXPECT_EQ(FirstDifference(ours, ref), "") << "ellipse";
  Blank(ours, w, h, bitCount);
  Blank(ref, w, h, bitCount);
  canvas.Pie(s.Box, s.Start, s.End, colour);
  RefPie(ref, s.Box, s.Start, s.End, value);
  EXPECT_EQ(FirstDifference(ours, ref), "") << "pie";
}

TEST(PieCanvas, RowFillsEqualThePerPixelRuleOnRandomShapes) {
  std::mt19937 rng(62);
  const auto in = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 1500; ++i) {
    const int w = in(1, 70), h = in(1, 70);
    const int left = in(-30, w), top = in(-30, h);
    const TRect box{left, top, left + in(0, 90), top + in(0, 90)};
    const TPoint start{in(-40, w + 40), in(-40, h + 40)}, end{in(-40, w + 40), in(-40, h + 40)};
    SCOPED_TRACE(testing::Message()
                 << "case " << i << ": " << w << "x" << h << " box " << box.Left << "," << box.Top
                 << "," << box.Right << "," << box.Bottom << " rays " << start.X << "," << start.Y
                 << " " << end.X << "," << end.Y);
    ExpectSameAsPerPixel({box, start, end}, w, h, i % 3 == 0 ? 8 : (i % 3 == 1 ? 16 : 32));
    if (HasFailure()) return;
  }
}

TEST(PieCanvas, RowFillsEqualThePerPixelRuleOnTheAxesAndEqualRays) {
  // Square and oblong boxes with odd and even sides (a centre on a pixel centre or a pixel
  // edge), rays along the axes through the centre, the same ray twice, and degenerate boxes.
  const TRect boxes[] = {{0, 0, 40, 40}, {0, 0, 41, 41}, {3, 2, 40, 27},      {-5, -7, 44, 30},
                         {0, 0, 1, 1},   {0, 0, 2, 2},   {0, 0, 40, 1},       {5, 5, 5, 20},
                         {10, 10, 4, 4}, {0, 0, 39, 40}, {-60, -60, 100, 100}};
  for (const TRect& b : boxes) {
    const int cx2 = b.Left + b.Right, cy2 = b.Top + b.Bottom;  // twice the centre
    const int cx = cx2 / 2, cy = cy2 / 2;
    const TPoint rays[] = {{cx + 100, cy},   {cx, cy - 100}, {cx - 100, cy}, {cx, cy + 100},
                           {cx + 7, cy - 7}, {cx, cy},       {cx + 1, cy}};
    for (const TPoint& s : rays) {
      for (const TPoint& e : rays) {
        SCOPED_TRACE(testing::Message()
                     << "box " << b.Left << "," << b.Top << "," << b.Right << "," << b.Bottom
                     << " rays " << s.X << "," << s.Y << " " << e.X << "," << e.Y);
        ExpectSameAsPerPixel({b, s, e}, 40, 30, 8);
        if (HasFailure()) return;
      }
    }
  }
}

// ---- Against the analytic shapes: a pixel may differ from the exact disc or sector only where
// its centre lies within a pixel of the shape's edge.

// The distance from p to the segment from a to b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double len2 = vx * vx + vy * vy;
  double t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - ax - t * vx, py - ay - t * vy);
}

TEST(PieCanvas, SectorsAndDiscsDifferFromTheAnalyticShapesOnlyAtTheirEdges) {
  struct TCase {
    double cx, cy, r;
    double from, sweep;  // counter-clockwise on the screen, radians from the right
  };
  const TCase cases[] = {
      {32, 24, 20, 0, kPi / 2}, {32, 24, 20, kPi / 4, kPi},          {32, 24, 20.5, 1, 5.5},
      {31.5, 23.5, 15, 3, 0.3}, {40, 30, 40, -kPi / 2, 3 * kPi / 2}, {40, 30, 25, 2, 2 * kPi},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cx << "," << c.cy << " r " << c.r << " from " << c.from
                                    << " sweep " << c.sweep);
    const TRect box{static_cast<int>(c.cx - c.r), static_cast<int>(c.cy - c.r),
                    static_cast<int>(c.cx + c.r), static_cast<int>(c.cy + c.r)};
    const double bx = (box.Left + box.Right) / 2.0, by = (box.Top + box.Bottom) / 2.0;
    const double rr = (box.Right - box.Left) / 2.0;
    // Rays drawn far beyond the circle, so that rounding the points moves their angles little.
    const double far = 1000;
    const TPoint start{static_cast<int>(std::lround(bx + far * std::cos(c.from))),
                       static_cast<int>(std::lround(by - far * std::sin(c.from)))};
    const double to = c.from + c.sweep;
    const TPoint end{static_cast<int>(std::lround(bx + far * std::cos(to))),
                     static_cast<int>(std::lround(by - far * std::sin(to)))};
    TDIB pie, disc;
    Blank(pie, 80, 60, 8);
    Blank(disc, 80, 60, 8);
    TDIBCanvas(pie).Pie(box, start, end, 0xFFFFFF);
    TDIBCanvas(disc).Ellipse(box, 0xFFFFFF);
    int sectorPixels = 0;
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 80; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        const double d = std::hypot(px - bx, py - by);
        const bool inDisc = d <= rr;
        double a = std::atan2(by - py, px - bx) - c.from;
        a = std::fmod(std::fmod(a, 2 * kPi) + 2 * kPi, 2 * kPi);
        const bool inSector = inDisc && (c.sweep >= 2 * kPi || a <= c.sweep);
        sectorPixels += inSector;
        const double nearCircle = std::abs(d - rr);
        const double nearRays = std::min(
            SegmentDistance(px, py, bx, by, bx + rr * std::cos(c.from), by - rr * std::sin(c.from)),
            SegmentDistance(px, py, bx, by, bx + rr * std::cos(to), by - rr * std::sin(to)));
        const std::uint32_t white = pie.RGB8ToPixel(255, 255, 255);
        const bool drawnDisc = disc.GetPixel(x, y) == white, drawnPie = pie.GetPixel(x, y) == white;
        if (drawnDisc != inDisc) {
          EXPECT_LE(nearCircle, 1.0) << "disc pixel " << x << "," << y;
        }
        if (drawnPie != inSector) {
          EXPECT_LE(std::min(nearCircle, nearRays), 1.0) << "sector pixel " << x << "," << y;
        }
        if (HasFailure()) return;
      }
    }
    EXPECT_GT(sectorPixels, 0);
  }
}

}  // namespace
