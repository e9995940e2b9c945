// The tiled operations of every drawing surface: the tile draws and tiled stretch draws, which
// lay one unscaled or stretch draw per tile under a clip narrowed to the destination rectangle,
// and the tile fills, which repeat the whole source as an endless pattern. The fills run pixel by
// pixel over GetPixel and SetPixel with the pixel rules of each routine: they are the reference
// of the memory surface's row-wise fills (dibx_memory_rows.cpp).

#include "graphics/dibx_tile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_stretch.h"

namespace orvi {

namespace {

constexpr std::uint32_t kFourthByte = 0xFF000000;
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

bool FilledOn(std::int32_t bitCount) {
  return bitCount == 8 || bitCount == 15 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// The clip of a tile draw: the clip rectangle met with the destination rectangle. False when
// nothing is left, and also for a rectangle whose Right is 0 (all of it left of column 0), which
// stored as the clip would read as no clip at all.
bool NarrowedClip(const TCustomDIBX& target, const TRect& destRect, TRect& narrowed) {
  narrowed = IntersectRects(target.GetClipRect(), destRect);
  return !RectIsEmpty(narrowed) && narrowed.Right != 0;
}

// Holds the narrowed clip for one tile draw and puts the kept ClipRect back (Right 0 included)
// however the draw ends.
class TNarrowedClipScope {
 public:
  TNarrowedClipScope(TCustomDIBX& target, const TRect& narrowed)
      : m_target(target), m_kept(target.ClipRect) {
    target.SetClipRect(narrowed);
  }
  TNarrowedClipScope(const TNarrowedClipScope&) = delete;
  TNarrowedClipScope& operator=(const TNarrowedClipScope&) = delete;
  ~TNarrowedClipScope() { m_target.SetClipRect(m_kept); }

 private:
  TCustomDIBX& m_target;
  TRect m_kept;
};

// One tile of a tile draw along one axis: the destination column (row) it lands on, the first
// source column (row) it reads and how many.
struct TTileSpan {
  std::int32_t At, From, Count;
};

// The tiles of one axis of a tile draw, [destLo, destHi) from a source span [srcLo, srcHi) with
// the offset's phase and the gap, cut to the visible span [lo, hi) and to the source's own
// columns (rows) [0, sourceSize). An unmirrored unscaled draw maps its pixels one to one and cuts
// its source rectangle to the source, moving the destination with it, so a tile cut here draws
// exactly what the draw would draw of it; cutting first keeps every position inside int32 and
// skips the tiles that would draw nothing, so a destination rectangle of any size costs no more
// than the tiles that reach the surface.
//
// The walk is in 64 bits and advances by the tile's full size plus the gap. The classic walk
// advanced by the width left after cutting a tile at destHi, which with any negative gap stands
// still at the right edge, and with a gap of minus the tile size or less never advances at all:
// an advance below one pixel lays the first tile only.
std::vector<TTileSpan> TileSpans(std::int64_t destLo, std::int64_t destHi, std::int64_t srcLo,
                                 std::int64_t srcHi, std::int64_t offset, std::int64_t gap,
                                 std::int64_t lo, std::int64_t hi, std::int64_t sourceSize) {
  std::vector<TTileSpan> spans;
  const std::int64_t size = srcHi - srcLo;
  if (destLo >= destHi || size <= 0) return spans;
  const auto add = [&](std::int64_t at, std::int64_t from, std::int64_t count) {
    count = std::min(count, destHi - at);
    const std::int64_t cut = std::max(lo - at, -from);
    if (cut > 0) {
      from += cut;
      count -= cut;
      at += cut;
    }
    count = std::min({count, hi - at, sourceSize - from});
    if (count > 0) {
      spans.push_back({static_cast<std::int32_t>(at), static_cast<std::int32_t>(from),
                       static_cast<std::int32_t>(count)});
    }
  };
  // The phase within one tile; a negative offset counts from the span's right end.
  const std::int64_t first = offset >= 0 ? srcLo + offset % size : srcHi - (-offset) % size;
  add(destLo, first, srcHi - first);
  const std::int64_t advance = size + gap;
  if (advance < 1) return spans;
  // A later tile at `at` shows source column c at at + c - srcLo: it can draw only when that
  // meets [lo, hi) for some c in [max(srcLo, 0), min(srcHi, sourceSize)).
  const std::int64_t readLo = std::max<std::int64_t>(srcLo, 0);
  const std::int64_t readHi = std::min(srcHi, sourceSize);
  if (readLo >= readHi) return spans;
  // `at` must lie above reachLo and below reachHi.
  const std::int64_t reachLo = lo - (readHi - srcLo);
  const std::int64_t reachHi = std::min(hi - (readLo - srcLo), destHi);
  std::int64_t at = destLo + (srcHi - first) + gap;
  if (at <= reachLo) at += (reachLo - at) / advance * advance;
  for (; at < reachHi; at += advance) add(at, srcLo, size);
  return spans;
}

// The tile draws' walk: drawTile(x, y, tile source rectangle) for every tile that meets the
// narrowed clip, the clip narrowed meanwhile. An empty SrcRect would make the phase divide by 0:
// nothing is drawn.
template <typename TDrawTile>
void TileWalk(TCustomDIBX& target, const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
              const TCustomDIBX& source, const TRect& srcRect, std::int32_t offsetX,
              std::int32_t offsetY, TDrawTile drawTile) {
  if (RectIsEmpty(srcRect)) return;
  TRect narrowed;
  if (!NarrowedClip(target, destRect, narrowed)) return;
  TNarrowedClipScope scope(target, narrowed);
  const TRect visible = IntersectRects(narrowed, target.GetBoundsRect());
  if (RectIsEmpty(visible)) return;
  const std::vector<TTileSpan> columns =
      TileSpans(destRect.Left, destRect.Right, srcRect.Left, srcRect.Right, offsetX, gapX,
                visible.Left, visible.Right, source.GetWidth());
  const std::vector<TTileSpan> rows =
      TileSpans(destRect.Top, destRect.Bottom, srcRect.Top, srcRect.Bottom, offsetY, gapY,
                visible.Top, visible.Bottom, source.GetHeight());
  for (const TTileSpan& row : rows) {
    for (const TTileSpan& column : columns) {
      drawTile(column.At, row.At,
               TRect{column.From, row.From, column.From + column.Count, row.From + row.Count});
    }
  }
}

// Periods from here on are refused: their 16.16 positions would leave 64 bits.
constexpr double kMaxPeriod = 1099511627776.0;  // 2^40 pixels
// Tiles from here on are refused: their rectangles would leave int32.
constexpr double kMaxTile = 1073741824.0;  // 2^30 pixels

// Tiles longer than this many periods are refused: every pixel would take that many stretches,
// far past any use, and the walk would run for as long.
constexpr double kMaxOverlap = 256.0;

// v rounded to the nearest integer, a tie to the even one; |v| is below 2^62.
std::int64_t Nearest(double v) {
  return static_cast<std::int64_t>(std::nearbyint(v));
}

// How a tiled stretch draw finds its first tile: the plain draw from the exact period, the
// masked one in whole pixels of the period truncated.
enum TStretchPhase { spExact, spTruncatedPitch };

// The left (top) edges of one axis of a tiled stretch draw's tiles, [destLo, destHi) with the
// tiles `tile` pixels long, that meet the visible span [lo, hi). False (nothing drawn) for a
// zoom that is not a finite number above 0, a period below one pixel (whose phase would divide
// by 0, or by its truncation 0), a period or tile too large for the positions, and a tile longer
// than kMaxOverlap periods.
bool StretchEdges(std::int32_t destLo, std::int32_t destHi, std::int32_t spacing, double zoom,
                  std::int64_t size, std::int32_t offset, TStretchPhase phase, std::int32_t lo,
                  std::int32_t hi, std::int64_t& tile, std::vector<std::int32_t>& edges) {
  if (!(std::isfinite(zoom) && zoom > 0)) return false;
  const double period = static_cast<double>(spacing) * zoom;
  if (!(period >= 1.0 && period < kMaxPeriod)) return false;
  const double zoomed = std::trunc(static_cast<double>(size) * zoom);
  if (!(zoomed < kMaxTile)) return false;
  tile = std::max<std::int64_t>(1, static_cast<std::int64_t>(zoomed));
  if (static_cast<double>(tile) > kMaxOverlap * period) return false;
  std::int64_t x0;
  if (phase == spExact) {
    const double q = static_cast<double>(offset) / period;
    double f = (q - std::trunc(q)) * period;
    if (offset < 0) f += period;
    x0 = static_cast<std::int64_t>(destLo) * 65536 - Nearest(f * 65536.0);
  } else {
    const auto pitch = static_cast<std::int64_t>(std::trunc(period));
    const std::int64_t rem = offset % pitch;
    x0 = (offset >= 0 ? destLo - rem : destLo - pitch - rem) * 65536;
  }
  const std::int64_t step = std::max<std::int64_t>(65536, Nearest(period * 65536.0));
  // The tiles before the first one that can reach lo draw nothing: skip them.
  const std::int64_t reach = (static_cast<std::int64_t>(lo) - tile - 1) * 65536;
  std::int64_t x = x0;
  if (x < reach) x += (reach - x) / step * step;
  const std::int64_t end = static_cast<std::int64_t>(std::min(destHi, hi)) * 65536;
  for (; x < end; x += step) {
    // The tile's edge is the position divided toward zero, as the classic walk takes it.
    const std::int64_t edge = x / 65536;
    if (edge + tile <= lo) continue;
    if (edge + tile > kMax32) break;
    edges.push_back(static_cast<std::int32_t>(edge));
  }
  return true;
}

// The tiled stretch draws' walk: drawTile(tile rectangle) for every tile that meets the narrowed
// clip, rows first, the clip narrowed meanwhile.
template <typename TDrawTile>
void TileStretchWalk(TCustomDIBX& target, const TRect& destRect, std::int32_t spacingX,
                     std::int32_t spacingY, double zoomX, double zoomY, const TRect& srcRect,
                     std::int32_t offsetX, std::int32_t offsetY, TStretchPhase phase,
                     TDrawTile drawTile) {
  if (RectIsEmpty(srcRect)) return;
  TRect narrowed;
  if (!NarrowedClip(target, destRect, narrowed)) return;
  TNarrowedClipScope scope(target, narrowed);
  const TRect visible = IntersectRects(narrowed, target.GetBoundsRect());
  if (RectIsEmpty(visible)) return;
  std::int64_t tileW, tileH;
  std::vector<std::int32_t> lefts, tops;
  const std::int64_t w = static_cast<std::int64_t>(srcRect.Right) - srcRect.Left;
  const std::int64_t h = static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top;
  if (!StretchEdges(destRect.Left, destRect.Right, spacingX, zoomX, w, offsetX, phase, visible.Left,
                    visible.Right, tileW, lefts) ||
      !StretchEdges(destRect.Top, destRect.Bottom, spacingY, zoomY, h, offsetY, phase, visible.Top,
                    visible.Bottom, tileH, tops)) {
    return;
  }
  for (const std::int32_t top : tops) {
    for (const std::int32_t left : lefts) {
      drawTile(TRect{left, top, static_cast<std::int32_t>(left + tileW),
                     static_cast<std::int32_t>(top + tileH)});
    }
  }
}

// The fills' rectangle: ClipFillRect, then cut to the surface's pixels as well (a clip set past
// them would take the fill past its storage), the phase moving with the edges in 64 bits.
bool CutTileRect(const TCustomDIBX& target, const TRect& rect, bool mirrorH, bool flipV,
                 std::int32_t offsetX, std::int32_t offsetY, TRect& cut, std::int64_t& phaseX,
                 std::int64_t& phaseY) {
  TRect clipped = rect;
  if (!target.ClipFillRect(clipped, mirrorH, flipV, offsetX, offsetY)) return false;
  cut = IntersectRects(clipped, target.GetBoundsRect());
  if (RectIsEmpty(cut)) return false;
  phaseX = static_cast<std::int64_t>(offsetX) + cut.Left - clipped.Left;
  phaseY = static_cast<std::int64_t>(offsetY) + cut.Top - clipped.Top;
  return true;
}

// The step of a zoomed fill: 65536 / zoom truncated, at most one period, negated when mirrored.
std::int64_t TileStep(double zoom, std::int32_t period, bool mirrored) {
  const double whole = static_cast<double>(period) * 65536.0;
  const double step = std::min(std::trunc((1.0 / zoom) * 65536.0), whole);
  const auto v = static_cast<std::int64_t>(step);
  return mirrored ? -v : v;
}

// The start position of a zoomed fill on one axis, in [0, period) x 65536. False for a phase
// that is not a finite number (a zoom so small that the offset over the period overflows).
bool TilePhase(std::int64_t offset, double zoom, std::int32_t period, bool mirrored,
               std::int64_t& position) {
  const double q = static_cast<double>(offset) / (static_cast<double>(period) * zoom);
  if (!std::isfinite(q)) return false;
  double t = (q - std::trunc(q)) * period;
  if (offset < 0) t += period;
  if (mirrored) t = period - t;
  if (t >= period) t -= period;
  position = Nearest(t * 65536.0);
  // Rounding can take a position just below the period onto the period itself, a column past
  // the source: it wraps to column 0, as the advance would.
  const std::int64_t whole = static_cast<std::int64_t>(period) * 65536;
  if (position >= whole) position -= whole;
  if (position < 0) position += whole;
  return true;
}

// Runs pixel(dx, dy, sx, sy) over every pixel of the prepared fill, the table routines' case
// with the destination and the source (and mask) locked first.
template <typename TPixelOp>
void RunTileFill(TCustomDIBX& target, TCustomDIBX& source, TCustomDIBX* mask,
                 const TTileFillWalk& w, TPixelOp pixel) {
  std::optional<TDIBXLock> destLock, sourceLock, maskLock;
  if (w.Table) {
    destLock.emplace(target, w.Rect.Left, w.Rect.Top);
    if (!*destLock) return;
    sourceLock.emplace(source, 0, 0);
    if (!*sourceLock) return;
    if (mask != nullptr) {
      maskLock.emplace(*mask, 0, 0);
      if (!*maskLock) return;
    }
  }
  std::int64_t py = w.Y0;
  for (std::int32_t dy = w.Rect.Top; dy < w.Rect.Bottom; ++dy, py = w.NextRow(py)) {
    const auto sy = static_cast<std::int32_t>(py >> 16);
    std::int64_t px = w.X0;
    for (std::int32_t dx = w.Rect.Left; dx < w.Rect.Right; ++dx, px = w.NextColumn(px)) {
      pixel(dx, dy, static_cast<std::int32_t>(px >> 16), sy);
    }
  }
}

// One axis of TileFill from its phase.
TTileRuns RunsOf(std::int64_t phase, std::int32_t period, bool mirrored, std::int32_t length) {
  const auto s = static_cast<std::int32_t>(((phase % period) + period) % period);
  TTileRuns runs;
  runs.First = mirrored ? period - 1 - s : s;
  runs.Step = mirrored ? -1 : 1;
  runs.Wrap = mirrored ? period - 1 : 0;
  runs.FirstRun = std::min(period - s, length);
  runs.Period = period;
  return runs;
}

}  // namespace

TTileFillMode TileFillModeOf(std::int32_t alpha) {
  const auto a = static_cast<std::uint32_t>(alpha);
  if (a < 255) return {amBlend, a};
  if (a == 255) return {amCopy, 255};
  return {amAdd, std::min<std::uint32_t>(a - 256, 255)};
}

bool PrepareTileFill(const TCustomDIBX& target, const TRect& rect, const TCustomDIBX& source,
                     double zoomX, double zoomY, std::int32_t offsetX, std::int32_t offsetY,
                     bool mirrorH, bool flipV, const TCustomDIBX* mask, TTileFillWalk& walk) {
  // A zoom of 0, below it or not a number would divide by 0 or walk the columns below 0.
  if (!(std::isfinite(zoomX) && zoomX > 0 && std::isfinite(zoomY) && zoomY > 0)) return false;
  const std::int32_t bitCount = target.GetBitCount();
  if (!FilledOn(bitCount) || source.GetStorageBitCount() != target.GetStorageBitCount()) {
    return false;
  }
  if (mask != nullptr && mask->GetStorageBitCount() != 8) return false;
  walk.W = source.GetWidth();
  walk.H = source.GetHeight();
  if (walk.W <= 0 || walk.H <= 0) return false;
  std::int64_t phaseX, phaseY;
  if (!CutTileRect(target, rect, mirrorH, flipV, offsetX, offsetY, walk.Rect, phaseX, phaseY)) {
    return false;
  }
  walk.StepX = TileStep(zoomX, walk.W, mirrorH);
  walk.StepY = TileStep(zoomY, walk.H, flipV);
  if (!TilePhase(phaseX, zoomX, walk.W, mirrorH, walk.X0) ||
      !TilePhase(phaseY, zoomY, walk.H, flipV, walk.Y0)) {
    return false;
  }
  walk.Table = StretchTakesTable(bitCount);
  return true;
}

bool PrepareTileCopy(const TCustomDIBX& target, const TRect& rect, const TCustomDIBX& source,
                     std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                     TRect& cut, TTileRuns& columns, TTileRuns& rows) {
  if (!FilledOn(target.GetBitCount()) ||
      source.GetStorageBitCount() != target.GetStorageBitCount()) {
    return false;
  }
  const std::int32_t w = source.GetWidth(), h = source.GetHeight();
  if (w <= 0 || h <= 0) return false;
  std::int64_t phaseX, phaseY;
  if (!CutTileRect(target, rect, mirrorH, flipV, offsetX, offsetY, cut, phaseX, phaseY)) {
    return false;
  }
  columns = RunsOf(phaseX, w, mirrorH, cut.Right - cut.Left);
  rows = RunsOf(phaseY, h, flipV, cut.Bottom - cut.Top);
  return true;
}

void TCustomDIBX::TileDraw(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                           TCustomDIBX& source, const TRect& srcRect, bool transparent,
                           std::int32_t offsetX, std::int32_t offsetY) {
  TileWalk(*this, destRect, gapX, gapY, source, srcRect, offsetX, offsetY,
           [&](std::int32_t x, std::int32_t y, const TRect& tile) {
             Draw(x, y, source, tile, transparent, false, false);
           });
}

void TCustomDIBX::TileDrawAlpha(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                                TCustomDIBX& source, const TRect& srcRect, bool transparent,
                                std::int32_t alpha, std::int32_t offsetX, std::int32_t offsetY) {
  TileWalk(*this, destRect, gapX, gapY, source, srcRect, offsetX, offsetY,
           [&](std::int32_t x, std::int32_t y, const TRect& tile) {
             DrawAlpha(x, y, source, tile, transparent, false, false, alpha);
           });
}

void TCustomDIBX::TileDrawAdd(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                              TCustomDIBX& source, const TRect& srcRect, bool transparent,
                              std::int32_t level, std::int32_t offsetX, std::int32_t offsetY) {
  TileWalk(*this, destRect, gapX, gapY, source, srcRect, offsetX, offsetY,
           [&](std::int32_t x, std::int32_t y, const TRect& tile) {
             DrawAdd(x, y, source, tile, transparent, false, false, level);
           });
}

void TCustomDIBX::TileDrawMasked(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                                 TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                 std::int32_t offsetX, std::int32_t offsetY) {
  TileWalk(*this, destRect, gapX, gapY, source, srcRect, offsetX, offsetY,
           [&](std::int32_t x, std::int32_t y, const TRect& tile) {
             DrawMasked(x, y, source, tile, false, false, mask);
           });
}

void TCustomDIBX::TileDrawAlphaMasked(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                                      TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                      std::int32_t alpha, std::int32_t offsetX,
                                      std::int32_t offsetY) {
  TileWalk(*this, destRect, gapX, gapY, source, srcRect, offsetX, offsetY,
           [&](std::int32_t x, std::int32_t y, const TRect& tile) {
             DrawAlphaMasked(x, y, source, tile, false, false, mask, alpha);
           });
}

void TCustomDIBX::TileDrawAddMasked(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                                    TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                    std::int32_t level, std::int32_t offsetX,
                                    std::int32_t offsetY) {
  TileWalk(*this, destRect, gapX, gapY, source, srcRect, offsetX, offsetY,
           [&](std::int32_t x, std::int32_t y, const TRect& tile) {
             DrawAddMasked(x, y, source, tile, false, false, mask, level);
           });
}

void TCustomDIBX::TileStretchDraw(const TRect& destRect, std::int32_t spacingX,
                                  std::int32_t spacingY, double zoomX, double zoomY,
                                  TCustomDIBX& source, const TRect& srcRect, bool transparent,
                                  bool mirrorH, bool flipV, std::int32_t alpha,
                                  std::int32_t offsetX, std::int32_t offsetY) {
  const std::int32_t level = alpha & 0xFF;
  TileStretchWalk(*this, destRect, spacingX, spacingY, zoomX, zoomY, srcRect, offsetX, offsetY,
                  spExact, [&](const TRect& tile) {
                    if (alpha > 255) {
                      StretchDrawAdd(tile, source, srcRect, transparent, mirrorH, flipV, level);
                    } else {
                      StretchDrawAlpha(tile, source, srcRect, transparent, mirrorH, flipV, level);
                    }
                  });
}

void TCustomDIBX::TileStretchDrawMasked(const TRect& destRect, std::int32_t spacingX,
                                        std::int32_t spacingY, double zoomX, double zoomY,
                                        TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                        bool mirrorH, bool flipV, std::int32_t alpha,
                                        std::int32_t offsetX, std::int32_t offsetY) {
  const std::int32_t level = alpha & 0xFF;
  TileStretchWalk(*this, destRect, spacingX, spacingY, zoomX, zoomY, srcRect, offsetX, offsetY,
                  spTruncatedPitch, [&](const TRect& tile) {
                    if (alpha > 255) {
                      StretchDrawAddMasked(tile, source, srcRect, mirrorH, flipV, mask, level);
                    } else {
                      StretchDrawAlphaMasked(tile, source, srcRect, mirrorH, flipV, mask, level);
                    }
                  });
}

void TCustomDIBX::TileFillAlpha(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                                std::int32_t offsetX, std::int32_t offsetY, bool transparent,
                                bool mirrorH, bool flipV, std::int32_t alpha) {
  const TTileFillMode mode = TileFillModeOf(alpha);
  if (mode.Weight == 0) return;
  TTileFillWalk w;
  if (!PrepareTileFill(*this, rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, nullptr,
                       w)) {
    return;
  }
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::int32_t key = transparent ? source.TransColor : -1;
  const auto r = static_cast<std::int32_t>(mode.Weight);
  const bool four = w.Table && GetBitCount() == 32;
  RunTileFill(*this, source, nullptr, w,
              [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
                const std::uint32_t s = source.GetPixel(sx, sy);
                if (IsStretchKey(s, key)) return;
                if (mode.Mode == amCopy) {
                  SetPixel(dx, dy, s);
                  return;
                }
                const std::uint32_t d = GetPixel(dx, dy);
                std::uint32_t v;
                if (mode.Mode == amBlend) {
                  // The table routines leave a destination already equal to its source; the
                  // per-pixel routine blends it.
                  if (w.Table && d == s) return;
                  v = BlendPixel(s, d, r, red, green, blue);
                  if (four) v |= BlendPixel(s, d, r, kFourthByte, 0, 0);
                } else {
                  v = AddPixel(s, d, r, red, green, blue);
                  if (four) v |= AddPixel(s, d, r, kFourthByte, 0, 0);
                }
                SetPixel(dx, dy, v);
              });
}

void TCustomDIBX::TileFillMasked(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                                 std::int32_t offsetX, std::int32_t offsetY, bool mirrorH,
                                 bool flipV, TDIBX& mask, std::int32_t alpha) {
  const TTileFillMode mode = TileFillModeOf(alpha);
  if (mode.Weight == 0) return;
  TTileFillWalk w;
  if (!PrepareTileFill(*this, rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, &mask,
                       w)) {
    return;
  }
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const std::uint32_t r = mode.Weight;
  const bool four = w.Table && GetBitCount() == 32;
  RunTileFill(*this, source, &mask, w,
              [&](std::int32_t dx, std::int32_t dy, std::int32_t sx, std::int32_t sy) {
                // A mask smaller than the source reads 0 past its edge: those pixels are left.
                const std::uint32_t m = mask.GetPixel(sx, sy) & 0xFF;
                if (m == 0) return;
                const std::uint32_t s = source.GetPixel(sx, sy);
                const std::uint32_t d = GetPixel(dx, dy);
                if (!w.Table) {
                  const std::uint32_t weight = (m * r) >> 8;
                  SetPixel(dx, dy,
                           mode.Mode == amAdd
                               ? AddPixel(s, d, static_cast<std::int32_t>(weight), red, green, blue)
                               : BlendPixelXor(s, d, weight, red, green, blue));
                  return;
                }
                std::uint32_t weight;
                switch (mode.Mode) {
                  case amCopy:
                    if (m == 255) {
                      SetPixel(dx, dy, s);
                      return;
                    }
                    weight = m;
                    break;
                  case amBlend:
                    weight = four && m == 255 ? r : (m * r) >> 8;
                    // The 15- and 16-bit routine leaves a destination already equal to its source.
                    if (!four && d == s) return;
                    break;
                  default: {
                    weight = four && m == 255 ? r : (m * r) >> 8;
                    // Only the 32-bit routine leaves a weight of 0.
                    if (four && weight == 0) return;
                    const auto l = static_cast<std::int32_t>(weight);
                    std::uint32_t v = AddPixel(s, d, l, red, green, blue);
                    if (four) v |= AddPixel(s, d, l, kFourthByte, 0, 0);
                    SetPixel(dx, dy, v);
                    return;
                  }
                }
                const auto a = static_cast<std::int32_t>(weight);
                std::uint32_t v = BlendPixel(s, d, a, red, green, blue);
                if (four) v |= BlendPixel(s, d, a, kFourthByte, 0, 0);
                SetPixel(dx, dy, v);
              });
}

void TCustomDIBX::TileFill(const TRect& rect, TCustomDIBX& source, std::int32_t offsetX,
                           std::int32_t offsetY, bool mirrorH, bool flipV) {
  TRect cut;
  TTileRuns columns, rows;
  if (!PrepareTileCopy(*this, rect, source, offsetX, offsetY, mirrorH, flipV, cut, columns, rows)) {
    return;
  }
  // The block-moving depths need both surfaces' memory, whatever MMXAvailable says.
  const std::int32_t bitCount = GetBitCount();
  std::optional<TDIBXLock> destLock, sourceLock;
  if (bitCount == 15 || bitCount == 16 || bitCount == 32) {
    destLock.emplace(*this, cut.Left, cut.Top);
    if (!*destLock) return;
    sourceLock.emplace(source, 0, 0);
    if (!*sourceLock) return;
  }
  std::int32_t sy = rows.First, rowRun = rows.FirstRun;
  for (std::int32_t dy = cut.Top; dy < cut.Bottom; ++dy) {
    std::int32_t sx = columns.First, columnRun = columns.FirstRun;
    for (std::int32_t dx = cut.Left; dx < cut.Right; ++dx) {
      SetPixel(dx, dy, source.GetPixel(sx, sy));
      if (--columnRun == 0) {
        sx = columns.Wrap;
        columnRun = columns.Period;
      } else {
        sx += columns.Step;
      }
    }
    if (--rowRun == 0) {
      sy = rows.Wrap;
      rowRun = rows.Period;
    } else {
      sy += rows.Step;
    }
  }
}

}  // namespace orvi
