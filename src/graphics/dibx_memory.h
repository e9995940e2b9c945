#pragma once

// The system-memory drawing surface: its pixels are an image surface (graphics/dibsfc.h) that it
// owns. It is the back buffer of the memory display modes, the picture surface of scene objects,
// the 8-bit mask of every masked draw and the scratch surface of transitions and image loading.
//
// The image's rows are addressed top row first with a negative pitch (the image stores them
// bottom-up). The image is never empty while the surface lives: a new surface holds a 1 x 1 image
// at 15 bits and a cleared one an 8 x 8 image, while Width and Height stay 0, so the surface is
// empty but still locks.

#include <memory>

#include "graphics/canvas.h"
#include "graphics/dibsfc.h"
#include "graphics/dibx.h"
#include "graphics/dibx_rows.h"

namespace orvi {

class TDIBX : public TCustomDIBX {
 public:
  TDIBX();
  ~TDIBX() override;

  // The pixels; owned by the surface for its whole life.
  TDIBSurface Image;

  // 15 when the image stores 16 bits with the 5-5-5 green mask, else the stored bit count.
  std::int32_t GetBitCount() const override;
  // Nothing when the bit count is already this one; otherwise the image converts its pixels to
  // 5-5-5 (15), 5-6-5 (16) or 8-8-8 masks. Raises kBitCountError for a bit count no picture has.
  void SetBitCount(std::int32_t bitCount) override;
  std::uint32_t GetRedMask() const override;
  std::uint32_t GetGreenMask() const override;
  std::uint32_t GetBlueMask() const override;
  std::int32_t GetPitch() const override;
  // The image's raw pixel; 0 outside it.
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const override;
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value) override;
  std::int32_t GetBlueShift() const override;
  std::int32_t GetGreenShift() const override;
  std::int32_t GetRedShift() const override;
  std::int32_t GetStorageBitCount() const override;
  // Sizes the image, then records its size: a width or height of 0 or less gives an empty
  // surface of 0 x 0 (and an empty image) rather than a surface whose size its image lacks.
  void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) override;
  // The address of pixel (x, y) of the image: row y plus x div 8, x div 2, x, 2x, 3x or 4x bytes
  // by the stored bit count. Null when the image is empty, and also when (x, y) lies outside the
  // image, where no address is one the caller may use. Unlock has nothing to do.
  std::uint8_t* Lock(std::int32_t x, std::int32_t y) override;
  // A present target drawing into the image; valid until ToMemoryImage or destruction.
  TPresentTarget* GetDC() override;
  // A canvas on the image; valid until ToMemoryImage or destruction.
  TCanvas* GetCanvas() override;
  // A Windows colour value to a pixel value of 15, 16, 24 or 32 bits by the masks' high bits;
  // at 1, 4 and 8 bits the value is a palette index and passes through; negative gives -1.
  std::uint32_t ColorToPixel(std::int32_t color) const override;
  // At 1, 4, 8 and 16 stored bits every byte or word of the image memory, row padding included,
  // regardless of the clip region: 1 bit 255 or 0 by whether the pixel is 0, 4 bits the nibble
  // twice, 8 bits the low byte, 16 bits the low word. At 24 and 32 bits FillRect over the bounds,
  // which respects the clip.
  void Fill(std::uint32_t pixel) override;
  // The base, then the image holds 8 x 8 pixels.
  void Clear() override;
  void GetPalette(TPalette& entries) const override;
  // Entries start .. start + count - 1; a range past the 256 entries or past `entries` is cut.
  void GetPaletteEntries(std::span<TRGBQuad> entries, std::int32_t start,
                         std::int32_t count) const override;
  void SetPalette(const TPalette& entries) override;
  void SetPaletteEntries(std::span<const TRGBQuad> entries, std::int32_t start,
                         std::int32_t count) override;
  // The image's StretchToDC: the target is asked for source row GetHeight - srcY - srcH, counted
  // from the bottom. An empty surface draws nothing.
  void StretchToDC(TPresentTarget& dc, std::int32_t destX, std::int32_t destY, std::int32_t destW,
                   std::int32_t destH, std::int32_t srcX, std::int32_t srcY, std::int32_t srcW,
                   std::int32_t srcH) override;
  // Drops the canvas and present target made by GetCanvas and GetDC; the pixels stay.
  void ToMemoryImage() override;

  // The fast draws and fills: row by row over the image memory (graphics/dibx_rows.h) when the
  // source is another memory surface of the same storage, the draw is neither mirrored nor
  // flipped and this surface has the 5-5-5, 5-6-5 or 8-8-8 masks of its depth (FillRect: any 16-
  // or 32-bit storage); otherwise the base routines. Either way the bytes written are the base
  // routines' own.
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
  // The rotating draws gather each destination row's samples into a row of pixels and of
  // coverage bytes and draw it through the masked row routines, whenever the source (and mask)
  // are other memory surfaces of the right storage and this surface has a row format; mirrored
  // and flipped draws included. Otherwise the base routines.
  void RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY, TCustomDIBX& source,
                   const TRect& srcRect, std::int32_t centreX, std::int32_t centreY, double angle,
                   bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override;
  void RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                         TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                         std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX& mask,
                         std::int32_t alpha) override;
  // The stretches take the table routines' rows (graphics/dibx_stretch.h) where MMXAvailable is
  // set, this surface has a row format and the source (and mask) are other memory surfaces of
  // the right storage: each sampled source row is gathered once through the column table into a
  // row of pixels and coverage bytes, which the row routines draw. Otherwise the base routines.
  void StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                        bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) override;
  void StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                              bool mirrorH, bool flipV, TDIBX& mask, std::int32_t alpha) override;
  void StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                      bool transparent, bool mirrorH, bool flipV, std::int32_t level) override;
  void StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                            bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) override;
  // The zoomed tile fills take the table routines' rows where MMXAvailable is set, this surface
  // has a row format and the source (and a mask at least the source's size) are other memory
  // surfaces of the right storage: the source columns of the rectangle's columns, with their
  // wrap, are computed once into a table, and each destination row gathers its source row
  // through it and draws it with the stretches' row routines. TileFill copies runs of whole
  // periods with block moves (mirrored runs leftwards) at 15, 16 and 32 bits from another memory
  // surface of the same storage. Otherwise the base routines.
  void TileFillAlpha(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                     std::int32_t offsetX, std::int32_t offsetY, bool transparent, bool mirrorH,
                     bool flipV, std::int32_t alpha) override;
  void TileFillMasked(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                      std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                      TDIBX& mask, std::int32_t alpha) override;
  void TileFill(const TRect& rect, TCustomDIBX& source, std::int32_t offsetX, std::int32_t offsetY,
                bool mirrorH, bool flipV) override;
  // The indexed adds' table routines (MMXAvailable, a row format, another memory surface of 8
  // bits as the source) gather each row's table entries into a row of pixels and coverage (255
  // where the index is at least minIndex and inside the table, 0 elsewhere), which the masked
  // add row routine draws at the whole level at full coverage. Otherwise the base routines.
  void DrawIndexedAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                      std::int32_t minIndex, bool mirrorH, bool flipV, std::int32_t level,
                      std::span<const std::uint32_t> table) override;
  void StretchDrawIndexed(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                          std::int32_t minIndex, bool mirrorH, bool flipV, std::int32_t level,
                          std::span<const std::uint32_t> table) override;
  void FillRect(const TRect& rect, std::uint32_t pixel) override;
  void FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) override;
  void FillRectAdd(const TRect& rect, std::uint32_t pixel) override;
  void FillRectSub(const TRect& rect, std::uint32_t pixel) override;

 private:
  // The source draws through the row routines at weight (alpha or level), after the base
  // routines' placement and clipping; false (nothing done) where the rows do not apply, for the
  // base routine to run.
  bool DrawRows(TRowOp op, std::int32_t x, std::int32_t y, TCustomDIBX& source,
                const TRect& srcRect, bool transparent, bool mirrorH, bool flipV, TDIBX* mask,
                std::int32_t weight);
  // A rotating draw through the gather and the row routines with `job` (its operation, weight
  // and rules set); false (nothing done) where the rows do not apply, for the base routine.
  bool RotZoomRows(TRowJob job, std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                   TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                   std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX* mask,
                   bool keyed);
  // A stretch through the column table, the gather and the row routines with `job` (its
  // operation, weight, key and rules set); false (nothing done) where the rows do not apply, for
  // the base routine.
  bool StretchRows(TRowJob job, const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                   bool mirrorH, bool flipV, TDIBX* mask);
  // A zoomed tile fill through the column table, the gather and the row routines with `job` (its
  // operation, weight, key and rules set); false (nothing done) where the rows do not apply, for
  // the base routine.
  bool TileFillRows(TRowJob job, const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                    std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                    TDIBX* mask);
  // The channel fills through the row routines at weight alpha; false (nothing done) where this
  // surface has no row format, for the base routine to run.
  bool FillRectRows(TRowOp op, const TRect& rect, std::uint32_t pixel, std::int32_t alpha);

  std::unique_ptr<TDIBCanvas> m_canvas;
  std::unique_ptr<TDIBPresentTarget> m_dc;
};

}  // namespace orvi
