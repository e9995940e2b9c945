/*
 * Draws through to another surface with its rows displaced sideways, by an offset held for each
 * row of an area that starts at OriginY. Fills and unscaled draws are cut into runs of
 * neighbouring rows with equal offsets, and Target gets one shifted call per run. Stretched,
 * rotated and zoomed-tile draws cannot be cut without changing how they sample, so the whole call
 * is repeated with Target's clip narrowed to a single row. The reduced-scale draws walk
 * destination rows and give each its own band of source rows. SetSize makes the offset table, and
 * rows outside that table draw nothing, so it has to come before drawing; Target's clip is
 * borrowed during the narrowed draws and put back afterwards.
 */
#include "graphics/dibx_wave.h"

#include <algorithm>
#include <limits>

namespace orvi {

namespace {

// Saturates instead of wrapping: 2147483600 + 100, summed in 64 bits, becomes 2147483647 rather
// than a negative coordinate. The sum must already be 64-bit when it arrives here.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// Shifts the columns and leaves the rows alone. The two edges saturate separately, so a rectangle
// pushed past the 32-bit range gets narrower or empty but never turns inside out.
TRect Moved(const TRect& r, std::int32_t dx) {
  return TRect{Clamp32(static_cast<std::int64_t>(r.Left) + dx), r.Top,
               Clamp32(static_cast<std::int64_t>(r.Right) + dx), r.Bottom};
}

}  // namespace

// The depth is Target's, since that is where the pixels land; without a Target it is 0.
std::int32_t TDIBXWave::GetBitCount() const {
  return Target != nullptr ? Target->GetBitCount() : 0;
}
// Pixel values must suit the surface that finally stores them, so Target converts. The base
// conversion is called by its qualified name as the fallback when there is no Target.
std::uint32_t TDIBXWave::ColorToPixel(std::int32_t color) const {
  return Target != nullptr ? Target->ColorToPixel(color) : TCustomDIBX::ColorToPixel(color);
}
TCustomDIBX* TDIBXWave::GetDrawTarget() {
  return Target;
}
std::int32_t TDIBXWave::GetStorageBitCount() const {
  return Target != nullptr ? Target->GetStorageBitCount() : 0;
}

// Keeps the offset table as long as the area is high. Offsets of rows that remain are kept, added
// rows start at 0 (not displaced), and rows beyond a smaller height are dropped. A negative height
// counts as 0, because cast to size_t it would ask for an enormous table.
void TDIBXWave::SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  TCustomDIBX::SetSize(width, height, bitCount);
  RowOffsets.resize(static_cast<std::size_t>(std::max(height, 0)), 0);
}

// Both clips are reset together, because AddClip feeds Target from the box accumulated here and
// the two would otherwise disagree.
void TDIBXWave::ResetClip() {
  TCustomDIBX::ResetClip();
  if (Target != nullptr) Target->ResetClip();
}

// Cuts the rectangle to the area, then grows the clip to the bounding box of what was added. With
// OriginX 10 and a width of 100, columns 0 to 200 are cut to 10 to 110. The far edges are summed
// in 64 bits, so an origin near the top of the range cannot wrap.
void TDIBXWave::AddClip(const TRect& rect) {
  const TRect r{
      std::max(rect.Left, OriginX), std::max(rect.Top, OriginY),
      Clamp32(std::min<std::int64_t>(rect.Right, static_cast<std::int64_t>(OriginX) + GetWidth())),
      Clamp32(
          std::min<std::int64_t>(rect.Bottom, static_cast<std::int64_t>(OriginY) + GetHeight()))};
  // A rectangle that misses the area must leave the box as it is; merged in, its crossed edges
  // could still stretch it.
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  // A right edge of 0 is taken as a clip not yet set. The first rectangle then replaces it, since
  // a union with an all-zero rectangle would pull the box out to the corner at 0, 0.
  if (ClipRect.Right == 0) {
    ClipRect = r;
  } else {
    // The union is a box, not a region: {10, 10, 20, 20} and {30, 5, 40, 15} give {10, 5, 40, 20},
    // including the gap between them.
    ClipRect = TRect{std::min(ClipRect.Left, r.Left), std::min(ClipRect.Top, r.Top),
                     std::max(ClipRect.Right, r.Right), std::max(ClipRect.Bottom, r.Bottom)};
  }
  // Target receives the accumulated box, not just the newest rectangle.
  if (Target != nullptr) Target->AddClip(ClipRect);
}

// Counts the rows from row onwards that share its offset, stopping before endRow. Offsets 3, 3, 3,
// 5 give 3 from row 0 with endRow 4, and 2 with endRow 2. The result is at least 1 even outside
// the area, which ForRuns relies on to move forward.
std::int64_t TDIBXWave::RunLength(std::int64_t row, std::int64_t endRow) const {
  if (!InArea(row)) return 1;
  // The table's end is a second limit, so the scan below does not look up an offset past the last
  // row when endRow lies beyond it.
  const std::int64_t end =
      std::min<std::int64_t>(endRow, static_cast<std::int64_t>(RowOffsets.size()));
  const std::int32_t offset = OffsetOf(row);
  std::int64_t n = 1;
  while (row + n < end && OffsetOf(row + n) == offset) ++n;
  return n;
}

// Calls run(y, n, offset) for each stretch of rows with one offset, from top to bottom; y is a
// destination row, while the table is indexed from OriginY. With OriginY 10, offsets 0, 0, 2, 2
// and rows 5 to 13, the calls are (10, 2, 0) and (12, 1, 2). Merging equal rows spares Target one
// call per row.
template <typename TRun>
void TDIBXWave::ForRuns(std::int64_t top, std::int64_t bottom, TRun run) const {
  // The callbacks use Target without testing it, so this test covers the fills and unscaled draws
  // built on this walk.
  if (Target == nullptr) return;
  // Rows above the area are skipped at once, and the walk ends with the area.
  const std::int64_t first = std::max<std::int64_t>(top, OriginY);
  const std::int64_t last = std::min<std::int64_t>(
      bottom, static_cast<std::int64_t>(OriginY) + static_cast<std::int64_t>(RowOffsets.size()));
  for (std::int64_t y = first; y < last;) {
    const std::int64_t row = y - OriginY;
    // The limit is the caller's bottom made relative to the area, so a run that goes on below the
    // rectangle is cut at its edge.
    const std::int64_t n = RunLength(row, bottom - OriginY);
    run(y, n, OffsetOf(row));
    y += n;
  }
}

// Cuts a rectangle into shifted pieces. The pieces share no rows, so a blending or adding fill
// still touches a pixel once, as the uncut fill would.
template <typename TFill>
void TDIBXWave::FillRuns(const TRect& rect, TFill fill) const {
  ForRuns(rect.Top, rect.Bottom, [&](std::int64_t y, std::int64_t n, std::int32_t offset) {
    const TRect piece{rect.Left, static_cast<std::int32_t>(y), rect.Right,
                      static_cast<std::int32_t>(y + n)};
    fill(Moved(piece, offset));
  });
}

// Cuts an unscaled draw into pieces, one destination row per source row, so the height of srcRect
// also gives the number of destination rows. The callback receives the shifted x, the destination
// row and the matching part of srcRect. Source columns are left whole, which keeps a mirrored draw
// mirrored about the same middle.
template <typename TDrawOp>
void TDIBXWave::DrawRuns(std::int32_t x, std::int32_t y, const TRect& srcRect, bool flipV,
                         TDrawOp draw) const {
  const std::int64_t h = static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top;
  // An empty or inverted source rectangle draws nothing.
  if (h <= 0) return;
  ForRuns(y, static_cast<std::int64_t>(y) + h,
          [&](std::int64_t row, std::int64_t n, std::int32_t offset) {
            // k is how many rows of the picture lie above this run. For source rows 0 to 10 with k
            // = 2 and n = 3, the piece is rows 2 to 5 upright and rows 5 to 8 flipped.
            const std::int64_t k = row - y;
            // A flipped piece takes its rows from the bottom of srcRect, so the whole draw shows
            // the flipped picture shifted row by row rather than each run flipped on its own.
            const std::int64_t top = flipV ? srcRect.Bottom - k - n : srcRect.Top + k;
            const TRect piece{srcRect.Left, static_cast<std::int32_t>(top), srcRect.Right,
                              static_cast<std::int32_t>(top + n)};
            draw(Clamp32(static_cast<std::int64_t>(x) + offset), static_cast<std::int32_t>(row),
                 piece);
          });
}

// Repeats a complete draw once per visible row, with Target's clip cut down to that row and the
// row's offset passed to draw. The callback must hand over its full geometry, because the clip
// alone picks the row. SavedClip is a single slot, so draw must not lead back into this method on
// the same object.
template <typename TDrawOp>
void TDIBXWave::NarrowedRows(const TRect& rect, TDrawOp draw) {
  if (Target == nullptr) return;
  // Starting from the clip in force means the one-row clips set below cannot open up pixels the
  // caller had closed. It also bounds the number of passes by the visible rows, not by the height
  // of rect.
  const TRect r = IntersectRects(rect, Target->GetClipRect());
  if (RectIsEmpty(r)) return;
  // Taken after the early returns and before the first narrowing, so the value put back at the end
  // is the caller's clip and not a one-row one.
  SavedClip = Target->ClipRect;
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    const std::int64_t row = static_cast<std::int64_t>(y) - OriginY;
    // Rows outside the area have no offset to look up and are left undrawn, as in ForRuns.
    if (!InArea(row)) continue;
    Target->SetClipRect(TRect{r.Left, y, r.Right, y + 1});
    draw(OffsetOf(row));
  }
  Target->SetClipRect(SavedClip);
}

void TDIBXWave::Fill(std::uint32_t pixel) {
  FillRect(TRect{0, 0, Width, Height}, pixel);
}
void TDIBXWave::DrawAll(TCustomDIBX& source) {
  Draw(0, 0, source, source.GetBoundsRect(), false, false, false);
}

void TDIBXWave::FillRect(const TRect& rect, std::uint32_t pixel) {
  FillRuns(rect, [&](const TRect& r) { Target->FillRect(r, pixel); });
}
// The alpha passes through unchanged, since no row falls into two pieces and gets blended twice.
void TDIBXWave::FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) {
  FillRuns(rect, [&](const TRect& r) { Target->FillRectAlpha(r, pixel, alpha); });
}
void TDIBXWave::FillRectAdd(const TRect& rect, std::uint32_t pixel) {
  FillRuns(rect, [&](const TRect& r) { Target->FillRectAdd(r, pixel); });
}
void TDIBXWave::FillRectSub(const TRect& rect, std::uint32_t pixel) {
  FillRuns(rect, [&](const TRect& r) { Target->FillRectSub(r, pixel); });
}

// flipV is used twice on purpose: DrawRuns picks the pieces from the bottom upwards, and Target
// turns the rows over within each piece. Dropping either one would leave the picture in bands out
// of order.
void TDIBXWave::Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                     bool transparent, bool mirrorH, bool flipV) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->Draw(px, py, source, piece, transparent, mirrorH, flipV);
  });
}
// The mask goes to Target uncut; only the source rectangle is divided among the runs.
void TDIBXWave::DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                           const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->DrawMasked(px, py, source, piece, mirrorH, flipV, mask);
  });
}
void TDIBXWave::DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                          bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->DrawAlpha(px, py, source, piece, transparent, mirrorH, flipV, alpha);
  });
}
void TDIBXWave::DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                std::int32_t alpha) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->DrawAlphaMasked(px, py, source, piece, mirrorH, flipV, mask, alpha);
  });
}
void TDIBXWave::DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                        bool transparent, bool mirrorH, bool flipV, std::int32_t level) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->DrawAdd(px, py, source, piece, transparent, mirrorH, flipV, level);
  });
}
void TDIBXWave::DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                              const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                              std::int32_t level) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->DrawAddMasked(px, py, source, piece, mirrorH, flipV, mask, level);
  });
}
// Here the mask takes the source's place, so maskRect is what gets cut into runs.
void TDIBXWave::DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask, const TRect& maskRect,
                                bool mirrorH, bool flipV, std::uint32_t pixel, std::int32_t alpha) {
  DrawRuns(x, y, maskRect, flipV, [&](std::int32_t px, std::int32_t py, const TRect& piece) {
    Target->DrawColorMasked(px, py, mask, piece, mirrorH, flipV, pixel, alpha);
  });
}

void TDIBXWave::TileFill(const TRect& rect, TCustomDIBX& source, std::int32_t offsetX,
                         std::int32_t offsetY, bool mirrorH, bool flipV) {
  const std::int64_t w = source.GetWidth();
  ForRuns(rect.Top, static_cast<std::int64_t>(rect.Top) + source.GetHeight(),
          [&](std::int64_t y, std::int64_t n, std::int32_t offset) {
            const std::int64_t left = static_cast<std::int64_t>(rect.Left) + offset;
            const TRect piece{Clamp32(left), static_cast<std::int32_t>(y), Clamp32(left + w),
                              static_cast<std::int32_t>(y + n)};
            Target->TileFill(piece, source, offsetX, offsetY, mirrorH, flipV);
          });
}

// Moves the whole destination and keeps srcRect whole, so the stretch ratio and the sampling of a
// row stay those of the undivided draw. Cutting srcRect per row would need fractional source rows.
void TDIBXWave::StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                 bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) {
  NarrowedRows(destRect, [&](std::int32_t offset) {
    Target->StretchDrawAlpha(Moved(destRect, offset), source, srcRect, transparent, mirrorH, flipV,
                             alpha);
  });
}
void TDIBXWave::StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source,
                                       const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                       std::int32_t alpha) {
  NarrowedRows(destRect, [&](std::int32_t offset) {
    Target->StretchDrawAlphaMasked(Moved(destRect, offset), source, srcRect, mirrorH, flipV, mask,
                                   alpha);
  });
}
void TDIBXWave::StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                               bool transparent, bool mirrorH, bool flipV, std::int32_t level) {
  NarrowedRows(destRect, [&](std::int32_t offset) {
    Target->StretchDrawAdd(Moved(destRect, offset), source, srcRect, transparent, mirrorH, flipV,
                           level);
  });
}
void TDIBXWave::StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source,
                                     const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                     std::int32_t level) {
  NarrowedRows(destRect, [&](std::int32_t offset) {
    Target->StretchDrawAddMasked(Moved(destRect, offset), source, srcRect, mirrorH, flipV, mask,
                                 level);
  });
}
// The index limit, level and table are the same for all passes; only the destination moves.
void TDIBXWave::StretchDrawIndexed(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                   std::int32_t minIndex, bool mirrorH, bool flipV,
                                   std::int32_t level, std::span<const std::uint32_t> table) {
  NarrowedRows(destRect, [&](std::int32_t offset) {
    Target->StretchDrawIndexed(Moved(destRect, offset), source, srcRect, minIndex, mirrorH, flipV,
                               level, table);
  });
}
// The full rectangle is passed each time, so the pattern's rows are counted from the same top
// throughout. A one-row rectangle would start the pattern afresh on every row. Moving the
// rectangle also carries the pattern's columns along with the offset.
void TDIBXWave::TileFillAlpha(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                              std::int32_t offsetX, std::int32_t offsetY, bool transparent,
                              bool mirrorH, bool flipV, std::int32_t alpha) {
  NarrowedRows(rect, [&](std::int32_t offset) {
    Target->TileFillAlpha(Moved(rect, offset), source, zoomX, zoomY, offsetX, offsetY, transparent,
                          mirrorH, flipV, alpha);
  });
}
void TDIBXWave::TileFillMasked(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                               std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                               TDIBX& mask, std::int32_t alpha) {
  NarrowedRows(rect, [&](std::int32_t offset) {
    Target->TileFillMasked(Moved(rect, offset), source, zoomX, zoomY, offsetX, offsetY, mirrorH,
                           flipV, mask, alpha);
  });
}
// The frame must be passed whole, because a rectangle cut to one row would be framed as a figure
// of its own, with its own top and bottom edges.
void TDIBXWave::FrameRectPattern(const TRect& rect, std::int32_t width, TCustomDIBX& source,
                                 const TRect& srcRect, std::int32_t reserved, std::int32_t offsetX,
                                 std::int32_t offsetY) {
  NarrowedRows(rect, [&](std::int32_t offset) {
    Target->FrameRectPattern(Moved(rect, offset), width, source, srcRect, reserved, offsetX,
                             offsetY);
  });
}
// There is no destination rectangle to move, so the offset goes onto x, while y, the centre and
// the angle stay fixed so that all rows belong to one rotated picture.
void TDIBXWave::RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                            TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                            std::int32_t centreY, double angle, bool transparent, bool mirrorH,
                            bool flipV, std::int32_t alpha) {
  // The bounds of the unshifted picture serve to find the rows to visit; Target works out the
  // rotation again in each pass.
  const TRect r =
      GetRotatedBounds(x, y, centreX, centreY, angle, srcRect, zoomX, zoomY,
                       srcRect.Right - srcRect.Left, srcRect.Bottom - srcRect.Top, mirrorH, flipV);
  NarrowedRows(r, [&](std::int32_t offset) {
    Target->RotZoomDraw(Clamp32(static_cast<std::int64_t>(x) + offset), y, zoomX, zoomY, source,
                        srcRect, centreX, centreY, angle, transparent, mirrorH, flipV, alpha);
  });
}
void TDIBXWave::RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                  TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                                  std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                                  TDIBX& mask, std::int32_t alpha) {
  // As in RotZoomDraw, the bounds choose the rows and the offset is applied to x.
  const TRect r =
      GetRotatedBounds(x, y, centreX, centreY, angle, srcRect, zoomX, zoomY,
                       srcRect.Right - srcRect.Left, srcRect.Bottom - srcRect.Top, mirrorH, flipV);
  NarrowedRows(r, [&](std::int32_t offset) {
    Target->RotZoomDrawMasked(Clamp32(static_cast<std::int64_t>(x) + offset), y, zoomX, zoomY,
                              source, srcRect, centreX, centreY, angle, mirrorH, flipV, mask,
                              alpha);
  });
}

// Draws one destination row per step, each from a band of scale source rows. Source rows that do
// not fill a band are left out: 10 rows at scale 4 give 2 destination rows, from source rows 0 to
// 4 and 4 to 8.
void TDIBXWave::DrawMonoScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                               const TRect& srcRect, std::uint32_t pixel, bool mirrorH, bool flipV,
                               std::int32_t alpha, std::int32_t scale) {
  // A scale of 0 would divide by zero below, and a negative one would reverse the bands.
  if (Target == nullptr || scale < 1) return;
  // Only the destination rows inside the area are visited, however tall the source rectangle.
  const std::int64_t rows = (static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top) / scale;
  // k counts destination rows from y, so the area's limits are made relative to y. With OriginY
  // 20, 8 offsets and y = 15, k runs from 5 to 12 at most.
  const std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(OriginY) - y);
  const std::int64_t last = std::min<std::int64_t>(
      rows, static_cast<std::int64_t>(OriginY) + static_cast<std::int64_t>(RowOffsets.size()) - y);
  for (std::int64_t k = first; k < last; ++k) {
    const std::int64_t row = y + k - OriginY;
    // Flipped bands are measured up from the bottom edge: for source rows 0 to 10 at scale 4, k =
    // 0 takes 6 to 10 and k = 1 takes 2 to 6, so the rows left out are then the top ones.
    const std::int64_t top = flipV ? srcRect.Bottom - (k + 1) * scale : srcRect.Top + k * scale;
    const TRect piece{srcRect.Left, static_cast<std::int32_t>(top), srcRect.Right,
                      static_cast<std::int32_t>(top + scale)};
    Target->DrawMonoScaled(Clamp32(static_cast<std::int64_t>(x) + OffsetOf(row)),
                           static_cast<std::int32_t>(y + k), source, piece, pixel, mirrorH, flipV,
                           alpha, scale);
  }
}
// Walks rows and bands exactly as DrawMonoScaled does, so a change to the row arithmetic belongs
// in both.
void TDIBXWave::DrawTriColorScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                   const TRect& srcRect,
                                   const std::array<std::uint32_t, 3>& colours,
                                   std::int32_t reserved, bool mirrorH, bool flipV,
                                   std::int32_t alpha, std::int32_t scale) {
  if (Target == nullptr || scale < 1) return;
  // Only the destination rows inside the area are visited, however tall the source rectangle.
  const std::int64_t rows = (static_cast<std::int64_t>(srcRect.Bottom) - srcRect.Top) / scale;
  const std::int64_t first = std::max<std::int64_t>(0, static_cast<std::int64_t>(OriginY) - y);
  const std::int64_t last = std::min<std::int64_t>(
      rows, static_cast<std::int64_t>(OriginY) + static_cast<std::int64_t>(RowOffsets.size()) - y);
  for (std::int64_t k = first; k < last; ++k) {
    const std::int64_t row = y + k - OriginY;
    // The products are 64-bit because k is, and they are narrowed only once the band is known.
    const std::int64_t top = flipV ? srcRect.Bottom - (k + 1) * scale : srcRect.Top + k * scale;
    const TRect piece{srcRect.Left, static_cast<std::int32_t>(top), srcRect.Right,
                      static_cast<std::int32_t>(top + scale)};
    Target->DrawTriColorScaled(Clamp32(static_cast<std::int64_t>(x) + OffsetOf(row)),
                               static_cast<std::int32_t>(y + k), source, piece, colours, reserved,
                               mirrorH, flipV, alpha, scale);
  }
}
// Uses DrawRuns to limit the rows and order the pieces, then draws these row by row. The
// callback's own x is ignored because it already includes the run's offset; starting from the
// caller's x keeps the offset from being added twice.
void TDIBXWave::DrawIndexed4(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                             const TRect& srcRect, std::int32_t reserved, bool mirrorH, bool flipV,
                             std::int32_t alpha, std::span<const std::uint32_t> table) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t, std::int32_t py, const TRect& piece) {
    // One row at a time: the runs are split into single rows, each with its own offset.
    for (std::int32_t k = 0; k < piece.Bottom - piece.Top; ++k) {
      const std::int64_t row = static_cast<std::int64_t>(py) + k - OriginY;
      // Within a flipped piece the last source row comes first: a piece of rows 5 to 8 is read as
      // 7, 6, 5. Each one-row rectangle looks the same flipped, so the order has to be set here.
      const std::int32_t top = flipV ? piece.Bottom - 1 - k : piece.Top + k;
      Target->DrawIndexed4(Clamp32(static_cast<std::int64_t>(x) + OffsetOf(row)), py + k, source,
                           TRect{piece.Left, top, piece.Right, top + 1}, reserved, mirrorH, flipV,
                           alpha, table);
    }
  });
}
// Splits its runs into single rows in the same way as DrawIndexed4.
void TDIBXWave::DrawIndexedAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                               const TRect& srcRect, std::int32_t minIndex, bool mirrorH,
                               bool flipV, std::int32_t level,
                               std::span<const std::uint32_t> table) {
  DrawRuns(x, y, srcRect, flipV, [&](std::int32_t, std::int32_t py, const TRect& piece) {
    for (std::int32_t k = 0; k < piece.Bottom - piece.Top; ++k) {
      // py is a destination row, so OriginY is taken off to get the index into the offset table.
      const std::int64_t row = static_cast<std::int64_t>(py) + k - OriginY;
      const std::int32_t top = flipV ? piece.Bottom - 1 - k : piece.Top + k;
      Target->DrawIndexedAdd(Clamp32(static_cast<std::int64_t>(x) + OffsetOf(row)), py + k, source,
                             TRect{piece.Left, top, piece.Right, top + 1}, minIndex, mirrorH, flipV,
                             level, table);
    }
  });
}

}  // namespace orvi
