#pragma once

// The geometry the rotating draws share between the per-pixel base routines and the memory
// surface's row-wise ones: the 16.16 steps, the clipped bounding rectangle and the sample of its
// first pixel, and the source rectangle as far as it can be read.
//
// The steps and positions are held in 64 and 128 bits, so that extreme zooms and angles, or
// positions far from the origin, never overflow: wherever the 32-bit values of the classic
// fixed-point walk fit, the samples are the same, and elsewhere no pixel is read outside the
// source.

#include <cstdint>

#include "core/rects.h"
#include "graphics/dibx.h"

namespace orvi {

using TWide = __int128;

// The cosine and sine of a finite angle, in extended precision.
struct TTurn {
  long double C = 1, S = 0;
};

// One prepared nearest-sample draw.
struct TRotZoomWalk {
  // The bounding rectangle cut to the clip and the destination's bounds; never empty.
  TRect Cut;
  // Per destination column and row, in 16.16; each held to +-2^62.
  std::int64_t DuDx = 0, DvDx = 0, DuDy = 0, DvDy = 0;
  // The sample of Cut's top-left pixel, in 16.16.
  TWide U = 0, V = 0;
  // Source columns and rows that may be read: srcRect cut to the source (and the mask).
  TRect Readable;
  TRect Src;
  bool MirrorH = false, FlipV = false;

  TWide RowU(std::int32_t row) const { return U + static_cast<TWide>(row) * DuDy; }
  TWide RowV(std::int32_t row) const { return V + static_cast<TWide>(row) * DvDy; }
};

// Whether zooms and angle can draw: both zooms above 0 and all three finite.
bool RotZoomArguments(double zoomX, double zoomY, double angle);

// The draws' set-up: false (nothing to draw) for zooms or an angle RotZoomArguments refuses, a
// bounding rectangle outside the clip, or nothing readable. `mask` (may be null) narrows what is
// readable.
bool PrepareRotZoom(const TCustomDIBX& target, std::int32_t x, std::int32_t y, double zoomX,
                    double zoomY, const TCustomDIBX& source, const TRect& srcRect,
                    std::int32_t centreX, std::int32_t centreY, double angle, bool mirrorH,
                    bool flipV, const TCustomDIBX* mask, TRotZoomWalk& walk);

// The range of pixels k in [0, count) of a row whose raw sample column (u >> 16, before any
// mirroring) and row lie in [columnLo, columnHi) and [rowLo, rowHi), with u = u0 + k * du and
// v = v0 + k * dv: [first, last), empty when first >= last. The raw ranges are those that
// mirrorH and flipV take into the readable rectangle (RawColumns, RawRows).
void SampledSpan(TWide u0, std::int64_t du, TWide v0, std::int64_t dv, std::int64_t columnLo,
                 std::int64_t columnHi, std::int64_t rowLo, std::int64_t rowHi, std::int32_t count,
                 std::int32_t& first, std::int32_t& last);

// The raw sample columns (rows) whose mirrored (flipped) column lands in the readable rectangle.
void RawColumns(const TRotZoomWalk& walk, std::int64_t& lo, std::int64_t& hi);
void RawRows(const TRotZoomWalk& walk, std::int64_t& lo, std::int64_t& hi);

// The level or weight of alpha 1..511 (past 511 as 511): its low byte.
inline std::uint32_t AlphaByte(std::int32_t alpha) {
  return static_cast<std::uint32_t>(alpha > 511 ? 511 : alpha) & 0xFF;
}

}  // namespace orvi
