#pragma once

// Rectangles and points; right and bottom are exclusive.

#include <cstdint>

namespace orvi {

struct TPoint {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  std::int32_t Left = 0;
  std::int32_t Top = 0;
  std::int32_t Right = 0;
  std::int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

inline TPoint PointXY(std::int32_t x, std::int32_t y) {
  return {x, y};
}
inline TRect Rect(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
  return {left, top, right, bottom};
}

// True unless left < right and top < bottom.
bool RectIsEmpty(const TRect& r);
// True when the two share at least one pixel (touching edges do not).
bool RectsIntersect(const TRect& a, const TRect& b);
bool PointInRect(const TPoint& p, const TRect& r);
// `r` clipped to `clip`; (0, 0, 0, 0) when they do not overlap.
TRect IntersectRects(const TRect& r, const TRect& clip);
// The smallest rectangle holding both, an empty one adding nothing; (0, 0, 0, 0) when both are
// empty.
TRect UniteRects(const TRect& a, const TRect& b);

}  // namespace orvi
