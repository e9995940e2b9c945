#pragma once

// The geometry the zoomed tile fills and TileFill share between the per-pixel base routines
// (dibx_tile.cpp) and the memory surface's row-wise ones: the clipped rectangle, the source
// period and the 16.16 walk of columns and rows that wraps at the period's ends.
//
// The whole source is an endless pattern. A column or row position p lies in [0, period) and
// takes the wrapping advance: p + step, less the period once it reaches it (or plus the period
// once a mirrored step takes it below 0). Every step is bounded by one period, so one wrap per
// step suffices. Positions are held in 64 bits, so that sources past 32767 pixels sample as the
// smaller ones do.

#include <cstdint>

#include "core/rects.h"
#include "graphics/dibx.h"

namespace orvi {

// What a zoomed tile fill's alpha asks, taken unsigned: 0..254 blend at weight Alpha, 255 copy,
// 256 and above add at level min(Alpha - 256, 255); weight or level 0 draws nothing.
struct TTileFillMode {
  TAlphaMode Mode = amNothing;
  std::uint32_t Weight = 0;
};
TTileFillMode TileFillModeOf(std::int32_t alpha);

// One prepared zoomed tile fill.
struct TTileFillWalk {
  // The rectangle as clipped and cut to the destination's pixels; never empty.
  TRect Rect;
  // The source's width and height: the pattern's period in pixels.
  std::int32_t W = 0, H = 0;
  // Column and row of the rectangle's top-left pixel, and the steps, in 16.16.
  std::int64_t X0 = 0, Y0 = 0, StepX = 0, StepY = 0;
  // Whether the table routines' pixel rules apply (else the per-pixel routine's).
  bool Table = false;

  std::int64_t NextColumn(std::int64_t p) const { return Wrap(p + StepX, W); }
  std::int64_t NextRow(std::int64_t p) const { return Wrap(p + StepY, H); }

 private:
  static std::int64_t Wrap(std::int64_t p, std::int32_t period) {
    const std::int64_t whole = static_cast<std::int64_t>(period) * 65536;
    if (p >= whole) return p - whole;
    if (p < 0) return p + whole;
    return p;
  }
};

// The set-up of TileFillAlpha and TileFillMasked: false (draw nothing) for a zoom that is not a
// finite number above 0, an empty source, a destination depth no fill draws on, a source of
// another storage depth, a mask whose storage is not 8 bits, a rectangle clipped away, or a
// phase that is not a finite number. `mask` may be null.
bool PrepareTileFill(const TCustomDIBX& target, const TRect& rect, const TCustomDIBX& source,
                     double zoomX, double zoomY, std::int32_t offsetX, std::int32_t offsetY,
                     bool mirrorH, bool flipV, const TCustomDIBX* mask, TTileFillWalk& walk);

// One axis of TileFill: the first source column (row), the direction and the wrap column
// (row), and the first run's length; later runs are one period long.
struct TTileRuns {
  std::int32_t First = 0, Step = 1, Wrap = 0, FirstRun = 0, Period = 0;
};

// The set-up of TileFill: false (draw nothing) for an empty source, a destination depth no fill
// draws on, a source of another storage depth or a rectangle clipped away.
bool PrepareTileCopy(const TCustomDIBX& target, const TRect& rect, const TCustomDIBX& source,
                     std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                     TRect& cut, TTileRuns& columns, TTileRuns& rows);

}  // namespace orvi
