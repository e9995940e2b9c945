#pragma once

// The row-offset surface: a drawing surface without pixels of its own that stands in front of a
// target surface and shifts every row of whatever is drawn through it by that row's offset, so
// that a rectangular area ripples sideways. The scene's wave object owns one, points it at the
// layer surface it paints into, sets the area's origin and size and refreshes the offsets every
// tick; the objects inside the area draw into it as if it were the layer. Coordinates given to
// it are the target's.
//
// Target row y belongs to the area when 0 <= y - OriginY < RowOffsets.size(); its offset is
// RowOffsets[y - OriginY]. Rows outside the area are not drawn at all. The draws are forwarded
// to the target in one of three ways:
// - in runs of rows of equal offset (the fills, the unscaled draws, DrawColorMasked, TileFill), so
//   that a still wave costs one forwarded call per operation;
// - one destination row at a time with the target's clip narrowed to that row of the draw's
//   rectangle and put back afterwards (the stretches, the zoomed tile fills, the pattern frame and
//   the rotating draws), so pixels shifted past the rectangle's columns are cut;
// - one destination row at a time without narrowing (the reducing and the indexed draws).
// A flipped draw takes each forwarded piece's source rows counted from the source rectangle's
// bottom, so that it shows the flipped picture shifted row by row.
//
// Nothing is raised. A wave without a target draws nothing; Lock gives null, so the operations
// that would read this surface's own pixels draw nothing. The target is borrowed, never owned.

#include <cstdint>
#include <vector>

#include "graphics/dibx.h"

namespace orvi {

class TDIBXWave : public TCustomDIBX {
 public:
  // Created empty: no target, no offsets.
  TDIBXWave() = default;

  // A copy of the target's ClipRect, held while a row-by-row draw narrows it.
  TRect SavedClip;
  // The surface that receives the pixels; not owned. Null draws nothing.
  TCustomDIBX* Target = nullptr;
  // The horizontal offset of each row of the area, index 0 the row at OriginY; as many as the
  // surface's height.
  std::vector<std::int32_t> RowOffsets;
  // The target position of the area's left edge and first row.
  std::int32_t OriginX = 0;
  std::int32_t OriginY = 0;

  // The target's (0 without one).
  std::int32_t GetBitCount() const override;
  std::uint32_t ColorToPixel(std::int32_t color) const override;
  TCustomDIBX* GetDrawTarget() override;
  std::int32_t GetStorageBitCount() const override;
  // The base, then RowOffsets holds Height entries (new ones 0).
  void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) override;
  // Its own clip, then the target's.
  void ResetClip() override;
  // The rectangle clamped to the area (OriginX, OriginY, OriginX + width, OriginY + height); an
  // empty result changes nothing, otherwise it is united into this clip as the base does, and the
  // target receives AddClip of this surface's whole clip.
  void AddClip(const TRect& rect) override;

  void Fill(std::uint32_t pixel) override;
  void DrawAll(TCustomDIBX& source) override;

  void FillRect(const TRect& rect, std::uint32_t pixel) override;
  void FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) override;
  void FillRectAdd(const TRect& rect, std::uint32_t pixel) override;
  void FillRectSub(const TRect& rect, std::uint32_t pixel) override;

  void Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
            bool transparent, bool mirrorH, bool flipV) override;
  void DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                  bool mirrorH, bool flipV, TDIBX& mask) override;
  void DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                 bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override;
  void DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                       bool mirrorH, bool flipV, TDIBX& mask, std::int32_t alpha) override;
  void DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
               bool transparent, bool mirrorH, bool flipV, std::int32_t level) override;
  void DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                     bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) override;
  void DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask, const TRect& maskRect,
                       bool mirrorH, bool flipV, std::uint32_t pixel, std::int32_t alpha) override;
  // Runs over the target rows from rect.Top for the source's height (not rect's), each run the
  // target's TileFill of the source's width at the run's offset, offsets and flags unchanged.
  void TileFill(const TRect& rect, TCustomDIBX& source, std::int32_t offsetX, std::int32_t offsetY,
                bool mirrorH, bool flipV) override;

  void StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                        bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override;
  void StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                              bool mirrorH, bool flipV, TDIBX& mask, std::int32_t alpha) override;
  void StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                      bool transparent, bool mirrorH, bool flipV, std::int32_t level) override;
  void StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                            bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) override;
  void StretchDrawIndexed(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                          std::int32_t minIndex, bool mirrorH, bool flipV, std::int32_t level,
                          std::span<const std::uint32_t> table) override;
  void TileFillAlpha(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                     std::int32_t offsetX, std::int32_t offsetY, bool transparent, bool mirrorH,
                     bool flipV, std::int32_t alpha) override;
  void TileFillMasked(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                      std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                      TDIBX& mask, std::int32_t alpha) override;
  void FrameRectPattern(const TRect& rect, std::int32_t width, TCustomDIBX& source,
                        const TRect& srcRect, std::int32_t reserved, std::int32_t offsetX,
                        std::int32_t offsetY) override;
  // Bounded by GetRotatedBounds of the draw; each row's call moves x by the row's offset.
  void RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY, TCustomDIBX& source,
                   const TRect& srcRect, std::int32_t centreX, std::int32_t centreY, double angle,
                   bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override;
  void RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                         TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                         std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX& mask,
                         std::int32_t alpha) override;

  // One destination row of Scale source rows at a time; a scale below 1 draws nothing.
  void DrawMonoScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                      std::uint32_t pixel, bool mirrorH, bool flipV, std::int32_t alpha,
                      std::int32_t scale) override;
  void DrawTriColorScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                          const std::array<std::uint32_t, 3>& colours, std::int32_t reserved,
                          bool mirrorH, bool flipV, std::int32_t alpha,
                          std::int32_t scale) override;
  // One source row at a time.
  void DrawIndexed4(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                    std::int32_t reserved, bool mirrorH, bool flipV, std::int32_t alpha,
                    std::span<const std::uint32_t> table) override;
  void DrawIndexedAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                      std::int32_t minIndex, bool mirrorH, bool flipV, std::int32_t level,
                      std::span<const std::uint32_t> table) override;

  // 1 plus the number of directly following rows, before endRow and within RowOffsets, whose
  // offset equals that of row `row` (an index into RowOffsets).
  std::int64_t RunLength(std::int64_t row, std::int64_t endRow) const;

 private:
  // Whether RowOffsets has the index, and the offset there.
  bool InArea(std::int64_t row) const {
    return row >= 0 && row < static_cast<std::int64_t>(RowOffsets.size());
  }
  std::int32_t OffsetOf(std::int64_t row) const {
    return RowOffsets[static_cast<std::size_t>(row)];
  }
  // Calls run(y, n, offset) for each run of rows of the target rows [top, bottom) in the area.
  template <typename TRun>
  void ForRuns(std::int64_t top, std::int64_t bottom, TRun run) const;
  // The runs of a fill of rect.
  template <typename TFill>
  void FillRuns(const TRect& rect, TFill fill) const;
  // The runs of an unscaled draw at (x, y) of srcRect: draw(x + offset, y', piece of srcRect).
  template <typename TDrawOp>
  void DrawRuns(std::int32_t x, std::int32_t y, const TRect& srcRect, bool flipV,
                TDrawOp draw) const;
  // The rows of r (met with the target's clip) in the area, the target's clip narrowed to each
  // in turn: draw(offset).
  template <typename TDrawOp>
  void NarrowedRows(const TRect& r, TDrawOp draw);
};

}  // namespace orvi
