#pragma once

// The canvas's ellipse and pie as a rule per pixel: every pixel of the rectangle cut to the
// picture, each tested on its own (with an arctangent for the pie). The canvas fills row spans
// instead; this is the rule those spans must give, pixel for pixel.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "core/rects.h"
#include "graphics/dib.h"

namespace orvi::test {

inline bool RefInEllipse(const TRect& r, std::int64_t x, std::int64_t y) {
  const double rx = (static_cast<double>(r.Right) - r.Left) / 2;
  const double ry = (static_cast<double>(r.Bottom) - r.Top) / 2;
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (x + 0.5 - r.Left - rx) / rx, dy = (y + 0.5 - r.Top - ry) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The angle of (x, y) seen from the centre, counter-clockwise on the screen, in 0..2 pi.
inline double RefScreenAngle(double cx, double cy, double x, double y) {
  const double a = std::atan2(cy - y, x - cx);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

template <typename TTest>
void RefEach(TDIB& p, const TRect& r, std::uint32_t value, const TTest& test) {
  const std::int64_t left = std::max<std::int64_t>(r.Left, 0);
  const std::int64_t top = std::max<std::int64_t>(r.Top, 0);
  const std::int64_t right = std::min<std::int64_t>(r.Right, p.GetWidth());
  const std::int64_t bottom = std::min<std::int64_t>(r.Bottom, p.GetHeight());
  for (std::int64_t y = top; y < bottom; ++y) {
    for (std::int64_t x = left; x < right; ++x) {
      if (test(x, y)) p.SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), value);
    }
  }
}

inline void RefEllipse(TDIB& p, const TRect& r, std::uint32_t value) {
  RefEach(p, r, value, [&](std::int64_t x, std::int64_t y) { return RefInEllipse(r, x, y); });
}

// The sector counter-clockwise from the ray through `start` to the ray through `end`; equal rays
// give the whole ellipse.
inline void RefPie(TDIB& p, const TRect& r, TPoint start, TPoint end, std::uint32_t value) {
  constexpr double kTurn = 2 * std::numbers::pi;
  const double cx = (static_cast<double>(r.Left) + r.Right) / 2;
  const double cy = (static_cast<double>(r.Top) + r.Bottom) / 2;
  const double from = RefScreenAngle(cx, cy, start.X, start.Y);
  double sweep = RefScreenAngle(cx, cy, end.X, end.Y) - from;
  if (sweep <= 0) sweep += kTurn;
  RefEach(p, r, value, [&](std::int64_t x, std::int64_t y) {
    if (!RefInEllipse(r, x, y)) return false;
    double a = RefScreenAngle(cx, cy, x + 0.5, y + 0.5) - from;
    if (a < 0) a += kTurn;
    return a <= sweep;
  });
}

}  // namespace orvi::test
