#pragma once

// The drawing surface: every picture an object shows, every layer back buffer, every transition
// target and the screen back buffer is a TCustomDIBX. The class declares the whole drawing
// vocabulary as virtual operations and is meant to implement it in software over a few storage
// operations (Lock, GetPixel, SetPixel, the pixel format), so that a concrete surface provides
// only storage; a device surface may override drawing operations to hand them to its hardware.
//
// Class tree: TCustomDIBX -> TDIBX (system memory, graphics/dibx_memory.h); the row-offset proxy
// and the host's device surfaces derive from TCustomDIBX as well.
//
// Pixel formats (GetBitCount): 8 (a palette index byte), 15 (a 16-bit word, 5-5-5, masks
// 0x7C00/0x03E0/0x001F), 16 (5-6-5, 0xF800/0x07E0/0x001F), 24 (bytes blue, green, red) and 32
// (blue, green, red, fourth byte); 1- and 4-bit surfaces occur only as sources of the special
// draws. A raw pixel value is the pixel's bits as an unsigned integer of its width (a 24-bit pixel
// is blue + green << 8 + red << 16). The fourth byte of a 32-bit pixel: ColorToPixel leaves it 0,
// LoadAlphaChannel fills it.
//
// Calling conventions of every drawing operation:
// - Positions and rectangles are in pixels of the surface they refer to; right and bottom are
//   exclusive. Every draw clips its destination to GetClipRect and the surface's bounds. The
//   unscaled blits also cut SrcRect to the source's (and the mask's) bounds, moving the
//   destination with it. The other draws leave every destination pixel whose sample falls
//   outside SrcRect, the source or the mask, so a SrcRect past the source draws only its inside.
// - The source has the destination's pixel format; a mask is an 8-bit TDIBX whose image bytes are
//   read directly, 0 transparent and 255 opaque.
// - Transparent skips source pixels equal to the source's TransColor (-1: none). MirrorH reads the
//   source rectangle right to left, FlipV bottom to top; the destination rectangle is unchanged.
// - Drawing operations never raise: an empty or wholly clipped rectangle, alpha or level 0, or a
//   Lock that gives null ends the operation without drawing.
// - Lock discipline: a draw clips first, then locks the destination and then the source at the
//   first pixel it touches, each through a TDIBXLock, so that both are unlocked in reverse order
//   also when an exception passes.
//
// Object alpha, one meaning everywhere (see ApplyAlpha): 0 draws nothing; 1..254 blends, each
// channel (alpha * source + (255 - alpha) * destination) >> 8; 255 copies; 256..511 adds the source
// at level alpha - 256, each channel saturating.
//
// Surfaces are used on the main thread only; Lock is a pixel-address request, not a thread lock.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/rects.h"

namespace orvi {

class TCanvas;
class TDIBX;
class TPresentTarget;
class TStream;

// Whether the blending operations of 15-, 16- and 32-bit destinations take their fast routines,
// whose results differ from the generic per-pixel ones where the blending operations say so; 8-
// and 24-bit destinations always take the generic ones. True by default; tests clear it to check
// the generic results. Which machine code the fast routines use is not this flag's concern.
extern bool MMXAvailable;

// One colour-table entry as the palette operations exchange them.
struct TRGBQuad {
  std::uint8_t Blue = 0;
  std::uint8_t Green = 0;
  std::uint8_t Red = 0;
  std::uint8_t Reserved = 0;
  bool operator==(const TRGBQuad&) const = default;
};

using TPalette = std::array<TRGBQuad, 256>;

// What an object alpha asks of a draw.
enum TAlphaMode { amNothing, amBlend, amCopy, amAdd };

// 0 and below: nothing; 1..254 blend; 255 copy; 256 and above add (values past 511 add at 255).
TAlphaMode AlphaModeOf(std::int32_t alpha);

// One channel m of a pixel, in place and truncating: the source at weight a (0..255) blended over
// the destination, and the destination plus the source at level l (0..255) / 256, saturating at m.
// Inline so that the row loops over whole surfaces compile them into their bodies.
inline std::uint32_t BlendChannel(std::uint32_t s, std::uint32_t d, std::uint64_t a,
                                  std::uint32_t m) {
  return static_cast<std::uint32_t>((a * (s & m) + (255 - a) * (d & m)) >> 8) & m;
}
inline std::uint32_t AddChannel(std::uint32_t s, std::uint32_t d, std::uint64_t l,
                                std::uint32_t m) {
  const std::uint64_t v = (d & m) + (((s & m) * l >> 8) & m);
  return v > m ? m : static_cast<std::uint32_t>(v);
}

// One pixel through the channel masks, in place and truncating: the blend of the source with
// weight alpha (1..254) over the destination.
std::uint32_t BlendPixel(std::uint32_t source, std::uint32_t dest, std::int32_t alpha,
                         std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);
// The destination plus the source at level (0..255) / 256, each channel saturating at its mask.
std::uint32_t AddPixel(std::uint32_t source, std::uint32_t dest, std::int32_t level,
                       std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);
// The destination pixel after drawing the source at object alpha 0..511 (see AlphaModeOf). Bits
// outside the three masks become 0 unless the source is copied.
std::uint32_t ApplyAlpha(std::uint32_t source, std::uint32_t dest, std::int32_t alpha,
                         std::uint32_t redMask, std::uint32_t greenMask, std::uint32_t blueMask);

class TCustomDIBX {
 public:
  // An empty surface: no size, TransColor -1, no clip, no frame rectangles.
  TCustomDIBX() = default;
  TCustomDIBX(const TCustomDIBX&) = delete;
  TCustomDIBX& operator=(const TCustomDIBX&) = delete;
  virtual ~TCustomDIBX();

  // The region every draw is clipped to; Right = 0 means the whole surface.
  TRect ClipRect;
  // The raw pixel value that is transparent when this surface is a source; -1 = none.
  std::int32_t TransColor = -1;
  std::int32_t Height = 0;
  std::int32_t Width = 0;
  // The rectangle lists of the layered-image frame the surface was filled from. No drawing
  // operation reads them; picture objects limit their draws of the surface to FrameRectsA.
  std::vector<TRect> FrameRectsA;
  std::vector<TRect> FrameRectsB;

  // Storage and format. The base has no storage: every query gives 0 and writes do nothing.
  virtual bool IsEmpty() const;
  virtual std::int32_t GetBitCount() const;
  // Changes the pixel format, converting the pixels.
  virtual void SetBitCount(std::int32_t bitCount);
  virtual std::uint32_t GetRedMask() const;
  virtual std::uint32_t GetGreenMask() const;
  virtual std::uint32_t GetBlueMask() const;
  // The signed byte distance from one row to the next (negative for bottom-up storage).
  virtual std::int32_t GetPitch() const;
  virtual std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;
  virtual void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value);
  virtual std::int32_t GetBlueShift() const;
  // The number of blue bits.
  virtual std::int32_t GetGreenShift() const;
  // The number of blue and green bits.
  virtual std::int32_t GetRedShift() const;
  virtual std::int32_t GetHeight() const;
  virtual std::int32_t GetWidth() const;
  // The surface that really receives the pixels: this one, or a proxy's target.
  virtual TCustomDIBX* GetDrawTarget();
  // Bits per pixel of the storage: 16 for a 15-bit surface.
  virtual std::int32_t GetStorageBitCount() const;
  // Records Width and Height; a concrete surface first recreates its storage.
  virtual void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount);
  // The address of pixel (x, y), or null without pixel storage there. Every non-null Lock is
  // paired with Unlock; take it through TDIBXLock.
  virtual std::uint8_t* Lock(std::int32_t x, std::int32_t y);
  virtual void Unlock();
  // A present target that draws onto the pixels, or null; valid until ReleaseDC.
  virtual TPresentTarget* GetDC();
  virtual void ReleaseDC();
  // A canvas on the pixels, or null; valid until ReleaseCanvas.
  virtual TCanvas* GetCanvas();
  virtual void ReleaseCanvas();

  // Clip region: one rectangle, the union of what AddClip was given since the last ResetClip.
  virtual void ResetClip();
  // Clamps the rectangle to the surface; an empty result changes nothing, otherwise the clip
  // becomes the rectangle (no clip yet) or the bounding rectangle of both.
  virtual void AddClip(const TRect& rect);

  // A Windows colour value (red in the low byte, green, blue in the third byte) to a raw pixel
  // value; a negative value gives 0xFFFFFFFF (-1). Base: the value unchanged.
  virtual std::uint32_t ColorToPixel(std::int32_t color) const;

  // Fills and frames, in software over Lock, GetPitch, GetPixel and SetPixel. Every fill cuts the
  // rectangle to GetClipRect and to the surface's bounds, locks once at the cut rectangle's
  // top-left and draws nothing when nothing is left or the lock gives null. `pixel` is a raw
  // pixel value of this surface's format. Fill is FillRect over the bounds.
  virtual void Fill(std::uint32_t pixel);
  // Every pixel becomes the low byte (8 bits), the low 16 bits (15, 16), the low three bytes (24)
  // or all of the pixel (32); other depths are not filled.
  virtual void FillRect(const TRect& rect, std::uint32_t pixel);
  // Alpha 0 (and below) draws nothing; 1..255 (more counts as 255) blends, per channel
  // (alpha * pixel + (255 - alpha) * d) >> 8, so 255 still darkens. A pixel that already holds
  // `pixel` (as stored) is left as it is. The fourth byte of a 32-bit pixel becomes 0, or with
  // MMXAvailable is blended like a channel.
  virtual void FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha);
  // Per channel min(mask, d + pixel). The fourth byte of a 32-bit pixel: as FillRectAlpha, added.
  virtual void FillRectAdd(const TRect& rect, std::uint32_t pixel);
  // Per channel d - pixel, stopping at 0. The fourth byte of a 32-bit pixel: as FillRectAlpha.
  // On an 8-bit surface the three channel fills run per pixel with the masks its storage reports;
  // with the memory surface's 8-8-8 masks only the blue mask covers an index, so the index itself
  // is blended ((alpha * (pixel & 0xFF) + (255 - alpha) * d) >> 8), added (min(255, d + (pixel &
  // 0xFF))) or subtracted (stopping at 0). 1- and 4-bit surfaces are never drawn on.
  virtual void FillRectSub(const TRect& rect, std::uint32_t pixel);
  // A frame of band thickness T = `width` along the inside of rect, filled with FillRect,
  // FillRectAlpha and FillRectAdd. With W and H the rectangle's width and height the bands are,
  // in order: top (Left, Top, W, T), bottom (Left, Bottom - T, W, T), and only when H - 2T > 0
  // left (Left, Top + T, T, H - 2T) and right (Right - T, Top + T, T, H - 2T). The bands are
  // computed wide and held only to the int32 range, not to rect: a thickness past half the height
  // takes the top band below rect's bottom and the bottom band above its top, and the fills clip
  // them to the clip region and the surface. Where bands overlap, the translucent and additive
  // frames draw the overlap twice. A width of 0 or less gives bands without rows or columns, which
  // draw nothing.
  virtual void FrameRect(const TRect& rect, std::int32_t width, std::uint32_t pixel);
  virtual void FrameRectAlpha(const TRect& rect, std::int32_t width, std::uint32_t pixel,
                              std::int32_t alpha);
  virtual void FrameRectAdd(const TRect& rect, std::int32_t width, std::uint32_t pixel);

  // Unscaled blits, in software over Lock, GetPixel and SetPixel. A source of another storage
  // depth than this surface, or a mask whose storage is not 8 bits, draws nothing. DrawAll copies
  // the image memory in one block between two TDIBX of equal size, pitch and depth (regardless
  // of the clip), else it is Draw of the whole source at (0, 0). Draw copies, skipping with
  // Transparent the source's key compared at the depth's width (bytes 0xFF and words 0xFFFF
  // match -1; at 24 and 32 bits -1 is no key). DrawAlpha and DrawAdd compare the whole pixel and
  // -1 is no key; DrawAlpha skips the key always, except on a fast 32-bit destination only with
  // Transparent, and leaves pixels equal to their source alone; DrawAdd always skips the key and
  // sums palette indices at 8 bits. The masked draws: coverage 0 skips; DrawMasked copies at 255
  // and blends with weight m otherwise; the others weigh (m * alpha) >> 8. With MMXAvailable the
  // 15-, 16- and 32-bit results follow the fast routines (equal pixels skipped, at 32 bits the
  // fourth byte treated as a channel and m = 255 weighing the full alpha or level). An 8-bit
  // destination takes the per-pixel routines with the masks its storage reports (on the memory
  // surface 8-8-8, so only the blue mask covers an index and the index itself is blended or
  // added), except DrawAdd, which sums the indices. 1- and 4-bit surfaces are never drawn on.
  // Alpha and level 0 draw nothing; above 255 count as 255.
  virtual void DrawAll(TCustomDIBX& source);
  virtual void Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                    bool transparent, bool mirrorH, bool flipV);
  virtual void DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                          bool mirrorH, bool flipV, TDIBX& mask);
  virtual void DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                         bool transparent, bool mirrorH, bool flipV, std::int32_t alpha);
  virtual void DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                               const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                               std::int32_t alpha);
  virtual void DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                       bool transparent, bool mirrorH, bool flipV, std::int32_t level);
  virtual void DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                             const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                             std::int32_t level);
  // RotZoomDraw with the source's bounds as the source rectangle.
  virtual void RotZoomDrawAll(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                              TCustomDIBX& source, std::int32_t centreX, std::int32_t centreY,
                              double angle, bool transparent, bool mirrorH, bool flipV,
                              std::int32_t alpha);
  // RotZoomDrawAll; the five further values are for device back buffers only.
  virtual void RotZoomDrawAllEx(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                TCustomDIBX& source, std::int32_t centreX, std::int32_t centreY,
                                double angle, bool transparent, bool mirrorH, bool flipV,
                                std::int32_t alpha, const std::array<std::int32_t, 5>& extra);
  // The rotating draws: srcRect zoomed by zoomX and zoomY, turned by angle (radians, clockwise on
  // the screen) about source point (centreX, centreY), which lands on (x, y). Each destination
  // pixel of the bounding rectangle (GetRotatedBounds less one pixel right and bottom) samples
  // its nearest source pixel through 16.16 steps, each c / zoom or s / zoom times 65536
  // truncated; the sampled column and row are mirrored inside srcRect by mirrorH and flipV. A
  // pixel is left when its sample lies outside srcRect, the source (or the mask), or is the key
  // (the source's TransColor when transparent is set, compared as Draw compares it). Alpha as
  // ApplyAlpha, past 511 as 511. 15 and 16 bits blend and add three channels; 32 bits blend and
  // add all four bytes; 24 bits blend below 255 and copy from 255 on (the additive range is drawn
  // opaque); 8 bits, a source of another storage depth, a mask that is not 8-bit, alpha 0, a
  // zoom not above 0 or a zoom or angle that is not finite draw nothing.
  virtual void RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                           TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                           std::int32_t centreY, double angle, bool transparent, bool mirrorH,
                           bool flipV, std::int32_t alpha);
  // The same through the mask's coverage m at the sample (no key). Weight W = m when the low byte
  // of alpha is 255, else (m * (alpha & 255)) >> 8; 1..255 blend with W, 256..511 add at level W,
  // so full coverage at alpha 255 still blends (255 over 0 gives 254). With MMXAvailable and
  // neither mirrorH nor flipV, 15- and 16-bit destinations at alpha 255 copy where m is 255, and
  // 32-bit ones copy there at alpha 255 and otherwise weigh the alpha or level itself at m 255,
  // skipping a level of 0.
  virtual void RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                 TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                                 std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                                 TDIBX& mask, std::int32_t alpha);
  // The smoothed rotating draw, in floating point: four sub-samples half a source pixel apart
  // along the turned axes, each rounded to its nearest pixel (halves to even) and counted where it
  // lies in srcRect, the source and the mask with coverage above 0 (no mask: 255). Coverage k =
  // (sum of m) >> 2, the value of a channel (sum of channel * m / count) >> 8; alpha below 255 in
  // the low byte scales k; 256..511 adds, else blends with k (255 takes the value). Every pixel of
  // its bounding rectangle (GetRotatedBounds of the unmirrored centre) inside the clip is
  // rewritten from three channels: the fourth byte of a 32-bit pixel becomes 0 and a pixel
  // without samples keeps its channels. The same refusals as RotZoomDraw.
  virtual void RotZoomDrawSmooth(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                                 TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                                 std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                                 TDIBX* mask, std::int32_t alpha);
  // The stretches: srcRect scaled onto destRect by nearest-pixel sampling in 16.16 fixed point,
  // srcRect read right to left with mirrorH and bottom to top with flipV. Steps and fractions come
  // from ClipStretchRects. With MMXAvailable a 15-, 16- or 32-bit destination takes the table
  // routines, which start half a step in and leave destination rows whose source row is outside
  // srcRect; otherwise the per-pixel routine starts at srcRect's edge without a row test (see
  // graphics/dibx_stretch.h). A sample outside the source or the mask leaves its pixel. The key is
  // the source's TransColor with transparent, else -1, compared with the whole pixel; -1 is no key.
  // Alpha compares unsigned with 255: from 255 on (and below 0) it copies, 1..254 blend (equal
  // pixels left by the table routines); the masked draw copies at coverage 255 and blends with m
  // elsewhere from alpha 255 on, and otherwise weighs (m * alpha) >> 8 (32-bit table: alpha at
  // m 255); its per-pixel routine weighs (m * alpha) >> 8 always, the destination w xor 255. The
  // additive draws add at the level (past 255 at 255; 0 and below draw nothing), the masked one at
  // (m * level) >> 8 (32-bit table: the level at m 255, weight 0 left). The 32-bit table routines
  // treat the fourth byte as a channel; the others compute three channels. Alpha 0, an empty
  // srcRect, a source of another storage depth or a mask that is not 8-bit draw nothing.
  virtual void StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                bool transparent, bool mirrorH, bool flipV, std::int32_t alpha);
  virtual void StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source,
                                      const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                      std::int32_t alpha);
  virtual void StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                              bool transparent, bool mirrorH, bool flipV, std::int32_t level);
  virtual void StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source,
                                    const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                                    std::int32_t level);
  // A 1-bit source, scale x scale source pixels to one destination pixel.
  virtual void DrawMonoScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                              const TRect& srcRect, std::uint32_t pixel, bool mirrorH, bool flipV,
                              std::int32_t alpha, std::int32_t scale);
  // The same for 2-bit values through three pixel values; `reserved` is not read.
  virtual void DrawTriColorScaled(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                                  const TRect& srcRect, const std::array<std::uint32_t, 3>& colours,
                                  std::int32_t reserved, bool mirrorH, bool flipV,
                                  std::int32_t alpha, std::int32_t scale);
  // The tile draws lay srcRect side by side over destRect from destRect's own corner, each tile
  // one unscaled draw (Draw, DrawAlpha, DrawAdd, DrawMasked, DrawAlphaMasked, DrawAddMasked),
  // unmirrored, with transparent, the mask, alpha and level passed on. While they draw, the clip
  // is the clip rectangle met with destRect (ClipRect as it was, Right 0 included, is put back).
  // The offsets are a phase within one tile, any sign: a positive offsetX starts the first tile
  // offsetX mod W columns into srcRect (W its width), a negative one (-offsetX) mod W columns
  // before its right end; tiles then follow W + gapX apart (the gaps are not part of the phase).
  // Rows likewise. An advance W + gapX below one pixel lays only the first tile in that
  // direction; an empty srcRect, or a destRect that misses the clip, draws nothing.
  virtual void TileDraw(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                        TCustomDIBX& source, const TRect& srcRect, bool transparent,
                        std::int32_t offsetX, std::int32_t offsetY);
  virtual void TileDrawAlpha(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                             TCustomDIBX& source, const TRect& srcRect, bool transparent,
                             std::int32_t alpha, std::int32_t offsetX, std::int32_t offsetY);
  virtual void TileDrawAdd(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                           TCustomDIBX& source, const TRect& srcRect, bool transparent,
                           std::int32_t level, std::int32_t offsetX, std::int32_t offsetY);
  virtual void TileDrawMasked(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                              TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                              std::int32_t offsetX, std::int32_t offsetY);
  virtual void TileDrawAlphaMasked(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                                   TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                   std::int32_t alpha, std::int32_t offsetX, std::int32_t offsetY);
  virtual void TileDrawAddMasked(const TRect& destRect, std::int32_t gapX, std::int32_t gapY,
                                 TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                 std::int32_t level, std::int32_t offsetX, std::int32_t offsetY);
  // The tiled stretch draws lay srcRect zoomed to Trunc(W * zoomX) x Trunc(H * zoomY) (0 taken
  // as 1) on a grid of period spacing * zoom (source pixels before zoom), each tile one stretch
  // draw, under the same narrowed clip as the tile draws. The grid starts the offset's phase
  // within one period left of (above) destRect's corner: the plain draw from the exact period,
  // the masked one from the period truncated to whole pixels; its 16.16 steps are the period
  // rounded to nearest (ties to even), at least one pixel. The level is alpha's low byte: alpha
  // 255 (or below 0 with low byte 255) copies, 1..254 blend, above 255 add (StretchDrawAdd,
  // StretchDrawAddMasked), so 0 and 256 draw nothing and 257..511 add at alpha - 256. An empty
  // srcRect, a zoom that is not a finite number above 0, a period below one pixel, a period of
  // 2^40 pixels or more, a tile of 2^30 pixels or more and a tile longer than 256 periods draw
  // nothing.
  virtual void TileStretchDraw(const TRect& destRect, std::int32_t spacingX, std::int32_t spacingY,
                               double zoomX, double zoomY, TCustomDIBX& source,
                               const TRect& srcRect, bool transparent, bool mirrorH, bool flipV,
                               std::int32_t alpha, std::int32_t offsetX, std::int32_t offsetY);
  virtual void TileStretchDrawMasked(const TRect& destRect, std::int32_t spacingX,
                                     std::int32_t spacingY, double zoomX, double zoomY,
                                     TCustomDIBX& source, const TRect& srcRect, TDIBX& mask,
                                     bool mirrorH, bool flipV, std::int32_t alpha,
                                     std::int32_t offsetX, std::int32_t offsetY);
  // A frame whose four bands are filled with the tiled source; `reserved` is not read.
  virtual void FrameRectPattern(const TRect& rect, std::int32_t width, TCustomDIBX& source,
                                const TRect& srcRect, std::int32_t reserved, std::int32_t offsetX,
                                std::int32_t offsetY);
  // A 4-bit indexed source through a table of pixel values; `reserved` is not read.
  virtual void DrawIndexed4(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                            const TRect& srcRect, std::int32_t reserved, bool mirrorH, bool flipV,
                            std::int32_t alpha, std::span<const std::uint32_t> table);
  // An 8-bit indexed source added through a table of pixel values.
  virtual void DrawIndexedAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                              const TRect& srcRect, std::int32_t minIndex, bool mirrorH, bool flipV,
                              std::int32_t level, std::span<const std::uint32_t> table);
  virtual void StretchDrawIndexed(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                  std::int32_t minIndex, bool mirrorH, bool flipV,
                                  std::int32_t level, std::span<const std::uint32_t> table);
  // The tile fills repeat the whole source as an endless pattern over rect (clipped with
  // ClipFillRect, which moves the offsets with its edges, and cut to the surface): offsetX says
  // how far into the pattern rect's left edge starts, in destination pixels. The zoomed fills
  // sample it in 16.16 steps of 65536 / zoom truncated (at most one period, negated when
  // mirrored) from a phase rounded to nearest, with the stretches' two sets of pixel rules
  // (graphics/dibx_stretch.h): the table routines' where MMXAvailable is set at 15, 16 and 32
  // bits, otherwise the per-pixel routine's, which blends without comparing source and
  // destination and weighs a masked pixel (m * r) >> 8 with the destination at w xor 255. Alpha is
  // taken unsigned: 0..254 blend at weight alpha, 255 copies, 256 and above add at level
  // min(alpha - 256, 255); 0 and 256 draw nothing. TileFillAlpha skips the key (the source's
  // TransColor with transparent, -1 being no key); TileFillMasked has no key, and a mask
  // smaller than the source leaves the pixels past its edge. A zoom that is not a finite number
  // above 0, an empty source, a source of another storage depth or a mask whose storage is not
  // 8 bits draw nothing. TileFill copies, column and row positions wrapping at the source's
  // edges (mirrored: walking leftwards from W - 1 - phase, flipped likewise).
  virtual void TileFillAlpha(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                             std::int32_t offsetX, std::int32_t offsetY, bool transparent,
                             bool mirrorH, bool flipV, std::int32_t alpha);
  virtual void TileFillMasked(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                              std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                              TDIBX& mask, std::int32_t alpha);
  virtual void TileFill(const TRect& rect, TCustomDIBX& source, std::int32_t offsetX,
                        std::int32_t offsetY, bool mirrorH, bool flipV);

  // Loading and saving. A load keeps the surface's own bit count: the picture is sized into it at
  // GetBitCount and its pixels converted by the present target's rule (GetDC), alpha planes and
  // keys left out. The picture is decoded whole before the surface changes, so a decoder's error
  // (EOrviError) leaves the surface as it was.
  //
  // LoadFromFile reads a Windows bitmap named ".bmp" in any letter case (a host path); a missing
  // file, any other name and an empty picture change nothing.
  virtual void LoadFromFile(const std::string& fileName);
  // Decides by the first bytes, each probe from the stream's start: "BM" at 0 a Windows bitmap,
  // else "PNG" at 1 a PNG picture, else "Tesk" at 0 a layered image read with identCode, whose
  // frame 0's composite is the picture (one without frames raises kTeskGetFrameError). Anything
  // else, and an empty picture, change nothing.
  virtual void LoadFromStream(TStream& stream, std::int32_t identCode);
  // Writes the surface as a 24-bit Windows bitmap when the name ends ".bmp" in any letter case
  // (anything else writes nothing), atomically: a failed save leaves an existing file as it was.
  // An empty surface raises the bitmap writer's kBmpEmpty.
  virtual void SaveToFile(const std::string& fileName);

  // Empties the surface: Width and Height become 0.
  virtual void Clear();
  // Releases the objects a device surface keeps on its device. Base: nothing.
  virtual void FreeDeviceResources();
  // Palettes of 8-bit surfaces. Base: nothing (the entries are left as they are).
  virtual void GetPalette(TPalette& entries) const;
  virtual void GetPaletteEntries(std::span<TRGBQuad> entries, std::int32_t start,
                                 std::int32_t count) const;
  virtual void SetPalette(const TPalette& entries);
  virtual void SetPaletteEntries(std::span<const TRGBQuad> entries, std::int32_t start,
                                 std::int32_t count);
  // A solid colour through the coverage of maskRect of an 8-bit mask (text glyphs), the
  // rectangle's top-left at (x, y). Both rectangles are cut with ClipDrawRects (mirrorH and flipV
  // read the mask right to left and bottom to top); nothing is drawn when alpha is 0 or below,
  // the mask is not 8-bit, nothing is left, or the cut mask rectangle leaves the mask. Coverage 0
  // leaves a pixel; otherwise it is blended per channel with weight w = (m * alpha) >> 8. With
  // MMXAvailable a 15-, 16- or 32-bit destination instead takes w = m at alpha 255 (and at 32 bits
  // w = alpha where m is 255), skips pixels that already hold `pixel`, and a 32-bit one blends the
  // fourth byte too. An 8-bit destination is blended per pixel with its storage's masks, as the
  // channel fills are; 1- and 4-bit surfaces are never drawn on.
  virtual void DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask, const TRect& maskRect,
                               bool mirrorH, bool flipV, std::uint32_t pixel, std::int32_t alpha);
  // Copies the source rectangle (rows counted from the top) stretched onto the target. Base: the
  // pixels are read through GetPixel into a picture of this surface's format, which is handed to
  // the target; an empty surface, or one whose format is not a picture format, draws nothing.
  virtual void StretchToDC(TPresentTarget& dc, std::int32_t destX, std::int32_t destY,
                           std::int32_t destW, std::int32_t destH, std::int32_t srcX,
                           std::int32_t srcY, std::int32_t srcW, std::int32_t srcH);
  // Turns the pixels into plain memory without device objects. Base: nothing.
  virtual void ToMemoryImage();

  // (0, 0, GetWidth, GetHeight).
  TRect GetBoundsRect() const;
  // ClipRect when its Right is not 0, else the bounds.
  TRect GetClipRect() const;
  // Stores the rectangle as it is, to narrow and restore the clip around a partial draw.
  void SetClipRect(const TRect& rect) { ClipRect = rect; }
  // (GetBitCount + 7) / 8: 2 for a 15-bit surface.
  std::int32_t BytesPerPixel() const { return (GetBitCount() + 7) / 8; }

  // Clipping of unscaled draws. The caller sets destRect to (x, y, x + source width, y + source
  // height). Cuts at the clip's left and top move the source's left and top (right and bottom
  // with mirrorH and flipV); cuts at the right and bottom shorten the source on the other side.
  // Afterwards both rectangles have the same size. True when anything is left to draw.
  bool ClipDrawRects(TRect& destRect, TRect& srcRect, bool mirrorH, bool flipV) const;
  // Clipping of stretch draws. step = source size / destination size; a cut of d destination
  // pixels at the left or top moves the source edge by Trunc(d * step) and leaves the fraction
  // in fracX / fracY. The steps are negated for mirrorH and flipV when the result is true.
  bool ClipStretchRects(TRect& destRect, TRect& srcRect, bool mirrorH, bool flipV, double& stepX,
                        double& stepY, double& fracX, double& fracY) const;
  // Clipping of integer reductions: step = source size div destination size, cuts moving the
  // source edge by cut * step. False (draw nothing) as well when a step is 0, where the reduction
  // would average over no source pixels.
  bool ClipScaledRects(TRect& destRect, TRect& srcRect, bool mirrorH, bool flipV,
                       std::int32_t& stepX, std::int32_t& stepY) const;
  // Clipping of tile fills: the rectangle meets GetClipRect, the offsets grow by how far its left
  // and top edges moved. The two flags are not read.
  bool ClipFillRect(TRect& rect, bool mirrorH, bool flipV, std::int32_t& offsetX,
                    std::int32_t& offsetY) const;
  // Writes the fourth byte of every pixel of a 32-bit surface from the bytes of an 8-bit mask of
  // the same size. Any other pair draws nothing.
  void LoadAlphaChannel(TDIBX& mask);

 protected:
  // The fills' clipping: rect meets GetClipRect and the bounds. True when anything is left.
  bool CutFillRect(TRect& rect) const;
  // The placement and clipping of an unscaled draw, exactly as the generic draws do it, for
  // surfaces with row-wise fast paths: dest is the clipped destination, cut its part inside this
  // surface's pixels and src the source rectangle (dest's size), also cut to the mask's bounds
  // when there is one. Destination column dest.Left reads source column src.Left, or src.Right - 1
  // with mirrorH; row dest.Top reads src.Top, or src.Bottom - 1 with flipV. False when nothing is
  // left to draw.
  bool PrepareUnscaledDraw(std::int32_t x, std::int32_t y, const TCustomDIBX& source,
                           const TRect& srcRect, bool mirrorH, bool flipV, TRect& dest, TRect& cut,
                           TRect& src, const TDIBX* mask = nullptr) const;
  // The same for DrawColorMasked, whose mask rectangle is not cut to the mask: src is the mask
  // rectangle, and the result is false as well when it leaves the mask.
  bool PrepareColorMasked(std::int32_t x, std::int32_t y, const TDIBX& mask, const TRect& maskRect,
                          bool mirrorH, bool flipV, TRect& dest, TRect& cut, TRect& src) const;
};

// The destination rectangle a rotating draw of a srcRect-sized picture can touch, for the
// centre (centreX, centreY) of the picture as shown: with mirrorH it is taken as srcWidth -
// centreX - 1, with flipV as srcHeight - centreY - 1. One pixel larger on the right and bottom
// than the draws' own rectangle; (0, 0, 0, 0) for a zoom not above 0 or a zoom or angle that is
// not finite. Edges past the int32 range are held to it.
TRect GetRotatedBounds(std::int32_t x, std::int32_t y, std::int32_t centreX, std::int32_t centreY,
                       double angle, const TRect& srcRect, double zoomX, double zoomY,
                       std::int32_t srcWidth, std::int32_t srcHeight, bool mirrorH, bool flipV);

// Whether source pixel s is the key of a plain keyed copy at the depth: compared at the depth's
// width (bytes 0xFF and words 0xFFFF match -1), while at 24 and 32 bits -1 is no key.
bool IsDrawKey(std::uint32_t s, std::int32_t key, std::int32_t bitCount);

// A held Lock: locks at construction, unlocks at destruction when the lock gave an address.
class TDIBXLock {
 public:
  TDIBXLock(TCustomDIBX& surface, std::int32_t x, std::int32_t y)
      : m_surface(surface), m_bits(surface.Lock(x, y)) {}
  TDIBXLock(const TDIBXLock&) = delete;
  TDIBXLock& operator=(const TDIBXLock&) = delete;
  ~TDIBXLock() {
    if (m_bits != nullptr) m_surface.Unlock();
  }

  std::uint8_t* Bits() const { return m_bits; }
  explicit operator bool() const { return m_bits != nullptr; }

 private:
  TCustomDIBX& m_surface;
  std::uint8_t* m_bits;
};

}  // namespace orvi
