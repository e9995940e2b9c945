/*
 * Rectangle arithmetic on half-open 32-bit edges, done by comparing edges and never subtracting
 * them, so extreme coordinates cannot overflow.
 */
#include "core/rects.h"

#include <algorithm>

namespace orvi {

bool RectIsEmpty(const TRect& r) {
  return !(r.Left < r.Right && r.Top < r.Bottom);
}

bool RectsIntersect(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

bool PointInRect(const TPoint& p, const TRect& r) {
  return r.Left <= p.X && p.X < r.Right && r.Top <= p.Y && p.Y < r.Bottom;
}

TRect IntersectRects(const TRect& r, const TRect& clip) {
  const TRect out{std::max(r.Left, clip.Left), std::max(r.Top, clip.Top),
                  std::min(r.Right, clip.Right), std::min(r.Bottom, clip.Bottom)};
  // Disjoint inputs give crossed edges: 0..10 clipped to 20..30 yields left 20 and right 10, which
  // the emptiness test turns into zeros.
  return RectIsEmpty(out) ? TRect{} : out;
}

TRect UniteRects(const TRect& a, const TRect& b) {
  if (RectIsEmpty(a)) return RectIsEmpty(b) ? TRect{} : b;
  if (RectIsEmpty(b)) return a;
  return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
               std::max(a.Bottom, b.Bottom)};
}

}  // namespace orvi
