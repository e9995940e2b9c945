// The picture cache's frame draws: one cell, and a rectangle tiled with cells.

#include <algorithm>
#include <cstdint>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "scene/qitemex/teskman.h"

namespace orvi {

namespace {

// One axis of a tiling: cells of size `cell` laid over `length` destination pixels, the first
// cell starting `offset` (0..cell - 1) into the source. Positions are counted from the edge the
// cells start at. Calls draw(position, source offset, size) for every cell that meets the visible
// positions [visibleFrom, visibleTo); cells before the visible ones are stepped over at once.
template <class Draw>
void TileAxis(std::int64_t cell, std::int64_t offset, std::int64_t length, std::int64_t visibleFrom,
              std::int64_t visibleTo, Draw draw) {
  std::int64_t at = 0;
  const std::int64_t first = cell - offset;
  if (visibleFrom >= first) {
    at = first + (visibleFrom - first) / cell * cell;
    offset = 0;
  }
  const std::int64_t end = std::min(length, visibleTo);
  while (at < end) {
    const std::int64_t size = std::min(cell - offset, length - at);
    draw(at, offset, size);
    at += size;
    offset = 0;
  }
}

// ((o rem c) + c) rem c: the remainder in 0..c - 1 whatever the sign of o.
std::int64_t Wrap(std::int64_t o, std::int64_t c) {
  return (o % c + c) % c;
}

}  // namespace

void TTeskItemFrame::DrawCell(TCustomDIBX& target, std::int32_t x, std::int32_t y,
                              const TRect& srcRect, bool mirrorH, bool flipV,
                              std::int32_t alpha) const {
  TCustomDIBX& source = *Surface;
  const bool keyed = source.TransColor != -1;
  switch (AlphaModeOf(alpha)) {
    case amNothing:
      return;
    case amBlend:
      if (Mask != nullptr) {
        target.DrawAlphaMasked(x, y, source, srcRect, mirrorH, flipV, *Mask, alpha);
      } else {
        target.DrawAlpha(x, y, source, srcRect, keyed, mirrorH, flipV, alpha);
      }
      return;
    case amCopy:
      if (Mask != nullptr) {
        target.DrawMasked(x, y, source, srcRect, mirrorH, flipV, *Mask);
      } else {
        target.Draw(x, y, source, srcRect, keyed, mirrorH, flipV);
      }
      return;
    case amAdd:
      if (Mask != nullptr) {
        target.DrawAddMasked(x, y, source, srcRect, mirrorH, flipV, *Mask, alpha - 256);
      } else {
        target.DrawAdd(x, y, source, srcRect, keyed, mirrorH, flipV, alpha - 256);
      }
      return;
  }
}

// A cell of width or height 0 or less would divide by zero and never advance: such a source, and
// an empty destination, draw nothing. Offsets wrap into 0..c - 1, negative ones included, so the
// first cell's source never starts before the source rectangle.
void TTeskItemFrame::DrawTiled(TCustomDIBX& target, const TRect& destRect, const TRect& srcRect,
                               std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                               std::int32_t alpha) const {
  const std::int64_t cw = std::int64_t{srcRect.Right} - srcRect.Left;
  const std::int64_t ch = std::int64_t{srcRect.Bottom} - srcRect.Top;
  const std::int64_t width = std::int64_t{destRect.Right} - destRect.Left;
  const std::int64_t height = std::int64_t{destRect.Bottom} - destRect.Top;
  if (cw <= 0 || ch <= 0 || width <= 0 || height <= 0) return;
  if (AlphaModeOf(alpha) == amNothing) return;

  // The target's visible part, as positions counted from the edge the cells start at (the right
  // or bottom one when mirrored or flipped).
  const TRect visible = IntersectRects(target.GetClipRect(), target.GetBoundsRect());
  if (visible.Right <= visible.Left || visible.Bottom <= visible.Top) return;
  const std::int64_t fromX = mirrorH ? std::int64_t{destRect.Right} - visible.Right
                                     : std::int64_t{visible.Left} - destRect.Left;
  const std::int64_t toX = mirrorH ? std::int64_t{destRect.Right} - visible.Left
                                   : std::int64_t{visible.Right} - destRect.Left;
  const std::int64_t fromY = flipV ? std::int64_t{destRect.Bottom} - visible.Bottom
                                   : std::int64_t{visible.Top} - destRect.Top;
  const std::int64_t toY = flipV ? std::int64_t{destRect.Bottom} - visible.Top
                                 : std::int64_t{visible.Bottom} - destRect.Top;
  if (toX <= 0 || toY <= 0 || fromX >= width || fromY >= height) return;

  const std::int64_t oy = Wrap(offsetY, ch);
  const std::int64_t ox = Wrap(offsetX, cw);
  TileAxis(ch, oy, height, fromY, toY, [&](std::int64_t v, std::int64_t sy, std::int64_t h) {
    const std::int64_t row = flipV ? destRect.Bottom - v - h : destRect.Top + v;
    TileAxis(cw, ox, width, fromX, toX, [&](std::int64_t u, std::int64_t sx, std::int64_t w) {
      const std::int64_t column = mirrorH ? destRect.Right - u - w : destRect.Left + u;
      const std::int64_t left = srcRect.Left + sx, top = srcRect.Top + sy;
      DrawCell(target, static_cast<std::int32_t>(column), static_cast<std::int32_t>(row),
               Rect(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                    static_cast<std::int32_t>(left + w), static_cast<std::int32_t>(top + h)),
               mirrorH, flipV, alpha);
    });
  });
}

}  // namespace orvi
