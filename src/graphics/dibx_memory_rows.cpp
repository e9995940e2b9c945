// The memory surface's fast draws and fills: row by row over the image memory through the row
// routines (graphics/dibx_rows.h). They place, clip and skip exactly as the base routines
// (dibx_blit.cpp, dibx_fill.cpp) and compute the same bytes. A mirrored draw reads its source
// rows right to left and a flipped one its rows bottom up, so both keep the row routines' speed.
// What they do not cover (a surface onto itself, other storage, palette and 24-bit surfaces,
// channel masks of their own) goes to the base routine.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_rotzoom.h"
#include "graphics/dibx_rows.h"
#include "graphics/dibx_special.h"
#include "graphics/dibx_stretch.h"
#include "graphics/dibx_tile.h"

namespace orvi {

namespace {

// The row format of a surface whose channels the row routines know, else nothing.
std::optional<TRowFormat> RowFormatOf(const TCustomDIBX& s) {
  const std::uint32_t r = s.GetRedMask(), g = s.GetGreenMask(), b = s.GetBlueMask();
  switch (s.GetBitCount()) {
    case 15:
      if (r == 0x7C00 && g == 0x03E0 && b == 0x001F) return rf555;
      break;
    case 16:
      if (r == 0xF800 && g == 0x07E0 && b == 0x001F) return rf565;
      break;
    case 32:
      if (r == 0xFF0000 && g == 0x00FF00 && b == 0x0000FF) return rf8888;
      break;
    default:
      break;
  }
  return std::nullopt;
}

// The memory source of a row-wise draw into `target`, or null where the base routine must run:
// another memory surface of the same storage, drawn onto a surface of a row format. A draw from
// the surface onto itself stays with the base routine, whose pixel order decides what
// overlapping rows read.
TDIBX* RowSource(const TDIBX& target, TCustomDIBX& source) {
  if (!RowFormatOf(target)) return nullptr;
  auto* from = dynamic_cast<TDIBX*>(&source);
  if (from == nullptr || from == &target) return nullptr;
  if (from->GetStorageBitCount() != target.GetStorageBitCount()) return nullptr;
  return from;
}

// A job with the fast routines' rules where MMXAvailable asks for them.
TRowJob JobOf(TRowOp op, TRowFormat format) {
  TRowJob job;
  job.Op = op;
  job.Format = format;
  job.Fast = MMXAvailable;
  job.Fourth = MMXAvailable && format == rf8888;
  return job;
}

// The key of the translucent and additive draws as the rows compare it: the whole pixel, -1
// being no key, and a key wider than a 16-bit pixel matching nothing.
void SetBlendKey(TRowJob& job, std::int32_t key) {
  const auto k = static_cast<std::uint32_t>(key);
  job.Keyed = key != -1 && (job.Format == rf8888 || k <= 0xFFFF);
  job.Key = k;
}

std::uint32_t Weight(std::int32_t alphaOrLevel) {
  return static_cast<std::uint32_t>(std::clamp(alphaOrLevel, 0, 255));
}

// The pixel as the storage holds it.
std::uint32_t Stored(std::uint32_t pixel, TRowFormat format) {
  return format == rf8888 ? pixel : pixel & 0xFFFF;
}

// Where the rows of a draw start in its source (and mask, which is stepped like the source): the
// pixel that lands at the cut destination's top-left, and the step from row to row.
struct TRowStart {
  std::int32_t X, Y;
  bool FlipV;

  std::ptrdiff_t Pitch(const TDIBX& surface) const {
    return FlipV ? -surface.GetPitch() : surface.GetPitch();
  }
};

TRowStart StartOf(const TRect& dest, const TRect& cut, const TRect& src, bool mirrorH, bool flipV) {
  const std::int32_t column = cut.Left - dest.Left, row = cut.Top - dest.Top;
  return {mirrorH ? src.Right - 1 - column : src.Left + column,
          flipV ? src.Bottom - 1 - row : src.Top + row, flipV};
}

// Runs a fill job over a rectangle already cut to the clip and the bounds.
void RunFill(TDIBX& target, const TRect& r, const TRowJob& job) {
  TDIBXLock lock(target, r.Left, r.Top);
  if (!lock) return;
  RunRowJob(job, r.Right - r.Left, r.Bottom - r.Top, lock.Bits(), target.GetPitch(), nullptr, 0,
            nullptr, 0);
}

}  // namespace

bool TDIBX::DrawRows(TRowOp op, std::int32_t x, std::int32_t y, TCustomDIBX& source,
                     const TRect& srcRect, bool transparent, bool mirrorH, bool flipV, TDIBX* mask,
                     std::int32_t weight) {
  TDIBX* from = RowSource(*this, source);
  if (from == nullptr || (mask != nullptr && mask->GetStorageBitCount() != 8)) return false;
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, mirrorH, flipV, dest, cut, src, mask)) {
    return true;
  }
  const TRowFormat format = *RowFormatOf(*this);
  TRowJob job = JobOf(op, format);
  job.Weight = Weight(weight);
  job.MirrorH = mirrorH;
  if (op == roCopyKeyed) {
    // The keyed copy compares at the depth's width: at 16 bits the key's low word.
    job.Key = Stored(static_cast<std::uint32_t>(source.TransColor), format);
  } else if (op == roBlend || op == roAdd) {
    SetBlendKey(job, source.TransColor);
    // Only the fast 32-bit translucent routine asks Transparent; every other path always skips
    // the key.
    if (op == roBlend && job.Fourth && !transparent) job.Keyed = false;
  }
  const TRowStart start = StartOf(dest, cut, src, mirrorH, flipV);
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return true;
  TDIBXLock sourceLock(*from, start.X, start.Y);
  if (!sourceLock) return true;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, start.X, start.Y);
    if (!*maskLock) return true;
  }
  RunRowJob(job, cut.Right - cut.Left, cut.Bottom - cut.Top, destLock.Bits(), GetPitch(),
            sourceLock.Bits(), start.Pitch(*from), maskLock ? maskLock->Bits() : nullptr,
            mask != nullptr ? start.Pitch(*mask) : 0);
  return true;
}

void TDIBX::Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                 bool transparent, bool mirrorH, bool flipV) {
  // At 32 bits the key -1 is no key, so that opaque white with a fourth byte of 0xFF is drawn.
  const bool keyed = transparent && !(GetStorageBitCount() == 32 && source.TransColor == -1);
  if (!DrawRows(keyed ? roCopyKeyed : roCopy, x, y, source, srcRect, transparent, mirrorH, flipV,
                nullptr, 0)) {
    TCustomDIBX::Draw(x, y, source, srcRect, transparent, mirrorH, flipV);
  }
}

void TDIBX::DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                       bool mirrorH, bool flipV, TDIBX& mask) {
  if (!DrawRows(roMaskedCopy, x, y, source, srcRect, false, mirrorH, flipV, &mask, 0)) {
    TCustomDIBX::DrawMasked(x, y, source, srcRect, mirrorH, flipV, mask);
  }
}

void TDIBX::DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                      bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) {
  if (alpha <= 0 ||
      !DrawRows(roBlend, x, y, source, srcRect, transparent, mirrorH, flipV, nullptr, alpha)) {
    TCustomDIBX::DrawAlpha(x, y, source, srcRect, transparent, mirrorH, flipV, alpha);
  }
}

void TDIBX::DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                            const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                            std::int32_t alpha) {
  if (alpha <= 0 ||
      !DrawRows(roMaskedBlend, x, y, source, srcRect, false, mirrorH, flipV, &mask, alpha)) {
    TCustomDIBX::DrawAlphaMasked(x, y, source, srcRect, mirrorH, flipV, mask, alpha);
  }
}

void TDIBX::DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                    bool transparent, bool mirrorH, bool flipV, std::int32_t level) {
  if (level <= 0 ||
      !DrawRows(roAdd, x, y, source, srcRect, transparent, mirrorH, flipV, nullptr, level)) {
    TCustomDIBX::DrawAdd(x, y, source, srcRect, transparent, mirrorH, flipV, level);
  }
}

void TDIBX::DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                          bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) {
  if (level <= 0 ||
      !DrawRows(roMaskedAdd, x, y, source, srcRect, false, mirrorH, flipV, &mask, level)) {
    TCustomDIBX::DrawAddMasked(x, y, source, srcRect, mirrorH, flipV, mask, level);
  }
}

void TDIBX::DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask, const TRect& maskRect,
                            bool mirrorH, bool flipV, std::uint32_t pixel, std::int32_t alpha) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (!format || alpha <= 0 || mask.GetStorageBitCount() != 8) {
    TCustomDIBX::DrawColorMasked(x, y, mask, maskRect, mirrorH, flipV, pixel, alpha);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareColorMasked(x, y, mask, maskRect, mirrorH, flipV, dest, cut, src)) return;
  TRowJob job = JobOf(roColorMasked, *format);
  job.Weight = Weight(alpha);
  job.Pixel = Stored(pixel, *format);
  job.MirrorH = mirrorH;
  const TRowStart start = StartOf(dest, cut, src, mirrorH, flipV);
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock maskLock(mask, start.X, start.Y);
  if (!maskLock) return;
  RunRowJob(job, cut.Right - cut.Left, cut.Bottom - cut.Top, destLock.Bits(), GetPitch(), nullptr,
            0, maskLock.Bits(), start.Pitch(mask));
}

namespace {

// A plain fill reads no channels: any 16- or 32-bit storage takes the same stores.
std::optional<TRowFormat> FillFormatOf(const TCustomDIBX& s) {
  switch (s.GetStorageBitCount()) {
    case 16:
      return rf565;
    case 32:
      return rf8888;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool TDIBX::FillRectRows(TRowOp op, const TRect& rect, std::uint32_t pixel, std::int32_t alpha) {
  const std::optional<TRowFormat> format = op == roFill ? FillFormatOf(*this) : RowFormatOf(*this);
  if (!format) return false;
  TRect r = rect;
  if (!CutFillRect(r)) return true;
  TRowJob job = JobOf(op, *format);
  job.Weight = Weight(alpha);
  // The pixel as stored is what a destination pixel equal to it is compared with.
  job.Pixel = Stored(pixel, *format);
  RunFill(*this, r, job);
  return true;
}

void TDIBX::FillRect(const TRect& rect, std::uint32_t pixel) {
  if (!FillRectRows(roFill, rect, pixel, 0)) TCustomDIBX::FillRect(rect, pixel);
}

void TDIBX::FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) {
  if (alpha <= 0 || !FillRectRows(roFillBlend, rect, pixel, alpha)) {
    TCustomDIBX::FillRectAlpha(rect, pixel, alpha);
  }
}

void TDIBX::FillRectAdd(const TRect& rect, std::uint32_t pixel) {
  if (!FillRectRows(roFillAdd, rect, pixel, 0)) TCustomDIBX::FillRectAdd(rect, pixel);
}

void TDIBX::FillRectSub(const TRect& rect, std::uint32_t pixel) {
  if (!FillRectRows(roFillSub, rect, pixel, 0)) TCustomDIBX::FillRectSub(rect, pixel);
}

bool TDIBX::RotZoomRows(TRowJob job, std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                        TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                        std::int32_t centreY, double angle, bool mirrorH, bool flipV, TDIBX* mask,
                        bool keyed) {
  TDIBX* from = RowSource(*this, source);
  if (from == nullptr || (mask != nullptr && mask->GetStorageBitCount() != 8)) return false;
  TRotZoomWalk w;
  if (!PrepareRotZoom(*this, x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle, mirrorH,
                      flipV, mask, w)) {
    return true;
  }
  job.Format = *RowFormatOf(*this);
  TDIBXLock destLock(*this, w.Cut.Left, w.Cut.Top);
  if (!destLock) return true;
  TDIBXLock sourceLock(*from, w.Readable.Left, w.Readable.Top);
  if (!sourceLock) return true;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, w.Readable.Left, w.Readable.Top);
    if (!*maskLock) return true;
  }
  std::int64_t columnLo, columnHi, rowLo, rowHi;
  RawColumns(w, columnLo, columnHi);
  RawRows(w, rowLo, rowHi);
  TGatherJob gather;
  gather.Format = job.Format;
  gather.Source = sourceLock.Bits();
  gather.SourcePitch = from->GetPitch();
  gather.Mask = maskLock ? maskLock->Bits() : nullptr;
  gather.MaskPitch = mask != nullptr ? mask->GetPitch() : 0;
  gather.DuDx = w.DuDx;
  gather.DvDx = w.DvDx;
  // Columns and rows counted from the readable rectangle's corner, where the locks point.
  gather.MirrorH = mirrorH;
  gather.FlipV = flipV;
  gather.ColumnBase = mirrorH
                          ? static_cast<std::int64_t>(w.Src.Right) - 1 - columnLo - w.Readable.Left
                          : columnLo - w.Readable.Left;
  gather.RowBase = flipV ? static_cast<std::int64_t>(w.Src.Bottom) - 1 - rowLo - w.Readable.Top
                         : rowLo - w.Readable.Top;
  gather.Keyed = keyed;
  gather.Key = Stored(static_cast<std::uint32_t>(source.TransColor), job.Format);
  const std::int32_t width = w.Cut.Right - w.Cut.Left;
  const std::size_t size = job.Format == rf8888 ? 4 : 2;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * size);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(width));
  const std::ptrdiff_t pitch = GetPitch();
  for (std::int32_t row = 0; row < w.Cut.Bottom - w.Cut.Top; ++row) {
    const TWide u0 = w.RowU(row), v0 = w.RowV(row);
    std::int32_t first, last;
    SampledSpan(u0, w.DuDx, v0, w.DvDx, columnLo, columnHi, rowLo, rowHi, width, first, last);
    if (first >= last) continue;
    // Inside the span every sample lies in [lo, hi) of its axis, so these fit 64 bits.
    gather.U = static_cast<std::int64_t>(u0 + static_cast<TWide>(first) * w.DuDx -
                                         static_cast<TWide>(columnLo) * 65536);
    gather.V = static_cast<std::int64_t>(v0 + static_cast<TWide>(first) * w.DvDx -
                                         static_cast<TWide>(rowLo) * 65536);
    const std::int32_t n = last - first;
    GatherRow(gather, pixels.data(), coverage.data(), n);
    RunRowJob(job, n, 1, destLock.Bits() + pitch * row + static_cast<std::ptrdiff_t>(size) * first,
              0, pixels.data(), 0, coverage.data(), 0);
  }
  return true;
}

void TDIBX::RotZoomDraw(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                        TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                        std::int32_t centreY, double angle, bool transparent, bool mirrorH,
                        bool flipV, std::int32_t alpha) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (alpha > 0 && format) {
    // The sampled pixels arrive with coverage 255 (0 where left): the copy takes them, and the
    // blend and add weigh them with the alpha or level itself, all four bytes at 32 bits.
    TRowJob job;
    switch (AlphaModeOf(alpha)) {
      case amCopy:
        job.Op = roMaskedCopy;
        break;
      case amBlend:
        job.Op = roMaskedBlend;
        break;
      default:
        job.Op = roMaskedAdd;
        break;
    }
    job.Weight = AlphaByte(alpha);
    job.Fourth = *format == rf8888;
    job.Coverage = crFullCoverage;
    // At 32 bits the key -1 is no key, so that opaque white with a fourth byte of 0xFF is drawn.
    const bool keyed = transparent && !(*format == rf8888 && source.TransColor == -1);
    if (RotZoomRows(job, x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle, mirrorH,
                    flipV, nullptr, keyed)) {
      return;
    }
  }
  TCustomDIBX::RotZoomDraw(x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle,
                           transparent, mirrorH, flipV, alpha);
}

void TDIBX::RotZoomDrawMasked(std::int32_t x, std::int32_t y, double zoomX, double zoomY,
                              TCustomDIBX& source, const TRect& srcRect, std::int32_t centreX,
                              std::int32_t centreY, double angle, bool mirrorH, bool flipV,
                              TDIBX& mask, std::int32_t alpha) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (alpha > 0 && format) {
    TRowJob job;
    job.Weight = AlphaByte(alpha);
    job.Fourth = *format == rf8888;
    const bool add = alpha > 255;
    const bool fast = MMXAvailable && !mirrorH && !flipV && (*format == rf8888 || alpha == 255);
    if (fast && alpha == 255) {
      // Full coverage copies, any other blends with the coverage itself.
      job.Op = roMaskedCopy;
    } else {
      job.Op = add ? roMaskedAdd : roMaskedBlend;
      // The fast 32-bit routines weigh the alpha or level itself at full coverage (a level of 0
      // then adds nothing to any of the four bytes); the per-pixel ones the coverage itself at
      // alpha 255 in the low byte.
      job.Coverage = fast ? crByFormat : crFullWeight;
    }
    if (RotZoomRows(job, x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle, mirrorH,
                    flipV, &mask, false)) {
      return;
    }
  }
  TCustomDIBX::RotZoomDrawMasked(x, y, zoomX, zoomY, source, srcRect, centreX, centreY, angle,
                                 mirrorH, flipV, mask, alpha);
}

bool TDIBX::StretchRows(TRowJob job, const TRect& destRect, TCustomDIBX& source,
                        const TRect& srcRect, bool mirrorH, bool flipV, TDIBX* mask) {
  if (!StretchTakesTable(GetBitCount())) return false;
  TDIBX* from = RowSource(*this, source);
  if (from == nullptr || (mask != nullptr && mask->GetStorageBitCount() != 8)) return false;
  TStretchWalk w;
  if (!PrepareStretch(*this, destRect, source, srcRect, mirrorH, flipV, mask, w)) return true;
  job.Format = *RowFormatOf(*this);
  // The column table and the scratch rows are as wide as the clipped destination, however wide.
  // A stretch's columns only grow or only shrink, so the readable ones are one run [first, last).
  const std::int32_t width = w.Cut.Right - w.Cut.Left;
  std::vector<std::int32_t> columns(static_cast<std::size_t>(width));
  std::int32_t first = width, last = 0;
  for (std::int32_t k = 0; k < width; ++k) {
    const std::int64_t c = w.Column(w.Cut.Left + k);
    if (!w.ColumnReadable(c)) continue;
    columns[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(c);
    first = std::min(first, k);
    last = k + 1;
  }
  if (first >= last) return true;
  TDIBXLock destLock(*this, w.Cut.Left, w.Cut.Top);
  if (!destLock) return true;
  TDIBXLock sourceLock(*from, 0, 0);
  if (!sourceLock) return true;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, 0, 0);
    if (!*maskLock) return true;
  }
  TGatherJob gather;
  gather.Format = job.Format;
  gather.Source = sourceLock.Bits();
  gather.SourcePitch = from->GetPitch();
  gather.Mask = maskLock ? maskLock->Bits() : nullptr;
  gather.MaskPitch = mask != nullptr ? mask->GetPitch() : 0;
  gather.Columns = columns.data() + first;
  const std::int32_t n = last - first;
  const std::size_t size = job.Format == rf8888 ? 4 : 2;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(n) * size);
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(n));
  const std::ptrdiff_t pitch = GetPitch();
  std::int64_t gathered = -1;
  for (std::int32_t dy = w.Cut.Top; dy < w.Cut.Bottom; ++dy) {
    const std::int64_t r = w.Row(dy);
    if (!w.RowReadable(r)) continue;
    // Enlarged rows repeat their source row: it is gathered once for all of them.
    if (r != gathered) {
      gather.RowBase = r;
      GatherRow(gather, pixels.data(), coverage.data(), n);
      gathered = r;
    }
    RunRowJob(
        job, n, 1,
        destLock.Bits() + pitch * (dy - w.Cut.Top) + static_cast<std::ptrdiff_t>(size) * first, 0,
        pixels.data(), 0, coverage.data(), 0);
  }
  return true;
}

namespace {

// The key as the stretch rows compare it: the whole pixel against the whole key, so that no key
// wider than a 16-bit word, and -1 at no depth, matches anything.
bool StretchKeyed(std::int32_t key, bool wide) {
  return key != -1 && (wide || static_cast<std::uint32_t>(key) <= 0xFFFF);
}

}  // namespace

void TDIBX::StretchDrawAlpha(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                             bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) {
  if (alpha != 0) {
    const bool wide = GetBitCount() == 32;
    const std::int32_t key = transparent ? source.TransColor : -1;
    TRowJob job;
    job.Key = static_cast<std::uint32_t>(key);
    job.Keyed = StretchKeyed(key, wide);
    if (StretchCopies(alpha)) {
      job.Op = job.Keyed ? roCopyKeyed : roCopy;
    } else {
      // Equal pixels and the key are left; at 32 bits all four bytes are blended.
      job.Op = roBlend;
      job.Weight = static_cast<std::uint32_t>(alpha);
      job.Fourth = wide;
    }
    if (StretchRows(job, destRect, source, srcRect, mirrorH, flipV, nullptr)) return;
  }
  TCustomDIBX::StretchDrawAlpha(destRect, source, srcRect, transparent, mirrorH, flipV, alpha);
}

void TDIBX::StretchDrawAlphaMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                   bool mirrorH, bool flipV, TDIBX& mask, std::int32_t alpha) {
  if (alpha != 0) {
    const bool wide = GetBitCount() == 32;
    TRowJob job;
    job.Fourth = wide;
    if (StretchCopies(alpha)) {
      // Full coverage copies, any other blends with the coverage itself; equal pixels are
      // blended too.
      job.Op = roMaskedCopy;
    } else {
      // 15 and 16 bits leave equal pixels and weigh (m * alpha) >> 8 at every coverage; 32 bits
      // blend equal pixels too and weigh the alpha itself at full coverage.
      job.Op = roMaskedBlend;
      job.Weight = static_cast<std::uint32_t>(alpha);
      job.Fast = !wide;
    }
    if (StretchRows(job, destRect, source, srcRect, mirrorH, flipV, &mask)) return;
  }
  TCustomDIBX::StretchDrawAlphaMasked(destRect, source, srcRect, mirrorH, flipV, mask, alpha);
}

void TDIBX::StretchDrawAdd(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                           bool transparent, bool mirrorH, bool flipV, std::int32_t level) {
  if (level > 0) {
    const bool wide = GetBitCount() == 32;
    const std::int32_t key = transparent ? source.TransColor : -1;
    TRowJob job;
    job.Op = roAdd;
    job.Weight = StretchLevel(level);
    job.Fourth = wide;
    job.Key = static_cast<std::uint32_t>(key);
    job.Keyed = StretchKeyed(key, wide);
    if (StretchRows(job, destRect, source, srcRect, mirrorH, flipV, nullptr)) return;
  }
  TCustomDIBX::StretchDrawAdd(destRect, source, srcRect, transparent, mirrorH, flipV, level);
}

void TDIBX::StretchDrawAddMasked(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                                 bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) {
  if (level > 0) {
    const bool wide = GetBitCount() == 32;
    TRowJob job;
    job.Op = roMaskedAdd;
    job.Weight = StretchLevel(level);
    // 32 bits weigh the level itself at full coverage and leave a weight of 0; 15 and 16 bits
    // rewrite the pixel at any weight.
    job.Fourth = wide;
    job.Fast = wide;
    if (StretchRows(job, destRect, source, srcRect, mirrorH, flipV, &mask)) return;
  }
  TCustomDIBX::StretchDrawAddMasked(destRect, source, srcRect, mirrorH, flipV, mask, level);
}

namespace {

// The most a zoomed tile fill keeps of gathered source rows, pixels and coverage.
constexpr std::size_t kTileRowCacheBytes = std::size_t{4} << 20;

}  // namespace

bool TDIBX::TileFillRows(TRowJob job, const TRect& rect, TCustomDIBX& source, double zoomX,
                         double zoomY, std::int32_t offsetX, std::int32_t offsetY, bool mirrorH,
                         bool flipV, TDIBX* mask) {
  if (!StretchTakesTable(GetBitCount())) return false;
  TDIBX* from = RowSource(*this, source);
  if (from == nullptr || (mask != nullptr && mask->GetStorageBitCount() != 8)) return false;
  // A smaller mask leaves the pixels past its edge, which the base routine reads as coverage 0;
  // and the gather addresses its columns in 32-bit lanes.
  if (mask != nullptr &&
      (mask->GetWidth() < from->GetWidth() || mask->GetHeight() < from->GetHeight())) {
    return false;
  }
  if (from->GetWidth() >= (std::int32_t{1} << 29)) return false;
  TTileFillWalk w;
  if (!PrepareTileFill(*this, rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, mask,
                       w)) {
    return true;
  }
  job.Format = *RowFormatOf(*this);
  // The column table is as wide as the clipped rectangle, however wide.
  const std::int32_t width = w.Rect.Right - w.Rect.Left;
  std::vector<std::int32_t> columns(static_cast<std::size_t>(width));
  std::int64_t p = w.X0;
  for (std::int32_t k = 0; k < width; ++k, p = w.NextColumn(p)) {
    columns[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(p >> 16);
  }
  TDIBXLock destLock(*this, w.Rect.Left, w.Rect.Top);
  if (!destLock) return true;
  TDIBXLock sourceLock(*from, 0, 0);
  if (!sourceLock) return true;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, 0, 0);
    if (!*maskLock) return true;
  }
  TGatherJob gather;
  gather.Format = job.Format;
  gather.Source = sourceLock.Bits();
  gather.SourcePitch = from->GetPitch();
  gather.Mask = maskLock ? maskLock->Bits() : nullptr;
  gather.MaskPitch = mask != nullptr ? mask->GetPitch() : 0;
  gather.Columns = columns.data();
  const std::size_t size = job.Format == rf8888 ? 4 : 2;
  const std::int32_t height = w.Rect.Bottom - w.Rect.Top;
  // A pattern shorter than the rectangle brings the walk back to the same source rows: each is
  // gathered once into a cache of one row a source row, as long as that stays small. Otherwise
  // only an enlarged row's repeats reuse the last row gathered.
  const std::int64_t stepY = w.StepY < 0 ? -w.StepY : w.StepY;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * (size + 1);
  const bool cached = stepY != 0 &&
                      static_cast<std::int64_t>(w.H) * 65536 < std::int64_t{height} * stepY &&
                      static_cast<std::size_t>(w.H) * rowBytes <= kTileRowCacheBytes;
  const std::size_t slots = cached ? static_cast<std::size_t>(w.H) : 1;
  std::vector<std::uint8_t> pixels(slots * width * size), coverage(slots * width);
  std::vector<std::int32_t> slotOf(cached ? static_cast<std::size_t>(w.H) : 0, -1);
  std::int32_t used = 0;
  const std::ptrdiff_t pitch = GetPitch();
  std::int64_t py = w.Y0, gathered = -1;
  // Every row is drawn: the row position never leaves the source.
  for (std::int32_t row = 0; row < height; ++row, py = w.NextRow(py)) {
    const std::int64_t r = py >> 16;
    std::size_t slot = 0;
    if (cached) {
      std::int32_t& s = slotOf[static_cast<std::size_t>(r)];
      if (s < 0) {
        s = used++;
        gather.RowBase = r;
        GatherRow(gather, pixels.data() + static_cast<std::size_t>(s) * width * size,
                  coverage.data() + static_cast<std::size_t>(s) * width, width);
      }
      slot = static_cast<std::size_t>(s);
    } else if (r != gathered) {
      gather.RowBase = r;
      GatherRow(gather, pixels.data(), coverage.data(), width);
      gathered = r;
    }
    RunRowJob(job, width, 1, destLock.Bits() + pitch * row, 0, pixels.data() + slot * width * size,
              0, coverage.data() + slot * width, 0);
  }
  return true;
}

void TDIBX::TileFillAlpha(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                          std::int32_t offsetX, std::int32_t offsetY, bool transparent,
                          bool mirrorH, bool flipV, std::int32_t alpha) {
  const TTileFillMode mode = TileFillModeOf(alpha);
  if (mode.Weight != 0) {
    // The jobs and flags of the stretch table's StretchDrawAlpha and StretchDrawAdd.
    const bool wide = GetBitCount() == 32;
    const std::int32_t key = transparent ? source.TransColor : -1;
    TRowJob job;
    job.Key = static_cast<std::uint32_t>(key);
    job.Keyed = StretchKeyed(key, wide);
    switch (mode.Mode) {
      case amCopy:
        job.Op = job.Keyed ? roCopyKeyed : roCopy;
        break;
      case amBlend:
        job.Op = roBlend;
        job.Weight = mode.Weight;
        job.Fourth = wide;
        break;
      default:
        job.Op = roAdd;
        job.Weight = mode.Weight;
        job.Fourth = wide;
        break;
    }
    if (TileFillRows(job, rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, nullptr)) {
      return;
    }
  }
  TCustomDIBX::TileFillAlpha(rect, source, zoomX, zoomY, offsetX, offsetY, transparent, mirrorH,
                             flipV, alpha);
}

void TDIBX::TileFillMasked(const TRect& rect, TCustomDIBX& source, double zoomX, double zoomY,
                           std::int32_t offsetX, std::int32_t offsetY, bool mirrorH, bool flipV,
                           TDIBX& mask, std::int32_t alpha) {
  const TTileFillMode mode = TileFillModeOf(alpha);
  if (mode.Weight != 0) {
    // The jobs and flags of the stretch table's StretchDrawAlphaMasked and StretchDrawAddMasked.
    const bool wide = GetBitCount() == 32;
    TRowJob job;
    job.Fourth = wide;
    switch (mode.Mode) {
      case amCopy:
        job.Op = roMaskedCopy;
        break;
      case amBlend:
        job.Op = roMaskedBlend;
        job.Weight = mode.Weight;
        job.Fast = !wide;
        break;
      default:
        job.Op = roMaskedAdd;
        job.Weight = mode.Weight;
        job.Fast = wide;
        break;
    }
    if (TileFillRows(job, rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, &mask)) {
      return;
    }
  }
  TCustomDIBX::TileFillMasked(rect, source, zoomX, zoomY, offsetX, offsetY, mirrorH, flipV, mask,
                              alpha);
}

void TDIBX::TileFill(const TRect& rect, TCustomDIBX& source, std::int32_t offsetX,
                     std::int32_t offsetY, bool mirrorH, bool flipV) {
  // A copy reads no channels: any 15-, 16- or 32-bit surface of 16- or 32-bit storage takes the
  // block moves, from another memory surface of the same storage.
  const std::int32_t bitCount = GetBitCount();
  const std::optional<TRowFormat> format = FillFormatOf(*this);
  auto* from = dynamic_cast<TDIBX*>(&source);
  if (!format || (bitCount != 15 && bitCount != 16 && bitCount != 32) || from == nullptr ||
      from == this || from->GetStorageBitCount() != GetStorageBitCount()) {
    TCustomDIBX::TileFill(rect, source, offsetX, offsetY, mirrorH, flipV);
    return;
  }
  TRect cut;
  TTileRuns columns, rows;
  if (!PrepareTileCopy(*this, rect, source, offsetX, offsetY, mirrorH, flipV, cut, columns, rows)) {
    return;
  }
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(*from, 0, 0);
  if (!sourceLock) return;
  TRowJob job = JobOf(roCopy, *format);
  // A mirrored run reads its source from the run's first column leftwards.
  job.MirrorH = mirrorH;
  const std::ptrdiff_t size = *format == rf8888 ? 4 : 2;
  const std::ptrdiff_t pitch = GetPitch(), sourcePitch = from->GetPitch();
  const std::int32_t width = cut.Right - cut.Left;
  const auto rowBytes = static_cast<std::size_t>(size * width);
  // The first run and one whole period after it are moved from the source; from the first
  // run's end on the row repeats with the period, so the rest doubles what is already there.
  const std::int32_t periodic = columns.FirstRun;
  const std::int32_t built = static_cast<std::int32_t>(
      std::min<std::int64_t>(width, std::int64_t{periodic} + columns.Period));
  std::int32_t sy = rows.First, rowRun = rows.FirstRun;
  for (std::int32_t row = 0; row < cut.Bottom - cut.Top; ++row) {
    std::uint8_t* dest = destLock.Bits() + pitch * row;
    if (row >= rows.Period) {
      // Rows repeat with the source's height: this one is the row a period above.
      std::memcpy(dest, dest - pitch * rows.Period, rowBytes);
    } else {
      const std::uint8_t* sourceRow = sourceLock.Bits() + sourcePitch * sy;
      std::int32_t done = 0, sx = columns.First, run = columns.FirstRun;
      while (done < built) {
        const std::int32_t n = std::min(run, built - done);
        RunRowJob(job, n, 1, dest + size * done, 0, sourceRow + size * sx, 0, nullptr, 0);
        done += n;
        sx = columns.Wrap;
        run = columns.Period;
      }
      while (done < width) {
        const std::int32_t n = std::min(done - periodic, width - done);
        std::memcpy(dest + size * done, dest + size * periodic, static_cast<std::size_t>(size * n));
        done += n;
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

namespace {

// The indexed adds' row set-up: the add of the gathered row at the whole level at full coverage
// in every format (coverage 0 is left), all four bytes at 32 bits.
TRowJob IndexedAddJob(TRowFormat format, std::int32_t level) {
  TRowJob job;
  job.Op = roMaskedAdd;
  job.Format = format;
  job.Weight = IndexedAddLevel(level);
  job.Coverage = crFullCoverage;
  job.Fourth = format == rf8888;
  return job;
}

// Pixel k of the scratch row becomes the table entry of index k of the gathered indices, with
// coverage 255, where the index is at least minIndex and inside the table; elsewhere coverage 0.
template <typename TIndexOf>
void GatherIndexed(std::span<const std::uint32_t> table, std::int32_t minIndex, bool wide,
                   std::int32_t count, TIndexOf indexOf, std::uint8_t* pixels,
                   std::uint8_t* coverage) {
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t index = indexOf(k);
    std::uint32_t s = 0;
    const bool drawn = index >= 0 && index >= minIndex &&
                       TableEntry(table, static_cast<std::uint32_t>(index), wide, s);
    coverage[k] = drawn ? 255 : 0;
    if (wide) {
      std::memcpy(pixels + 4 * static_cast<std::ptrdiff_t>(k), &s, 4);
    } else {
      const auto word = static_cast<std::uint16_t>(s);
      std::memcpy(pixels + 2 * static_cast<std::ptrdiff_t>(k), &word, 2);
    }
  }
}

// The memory surface of an indexed add's source: another memory surface of 8 bits, drawn onto
// a surface with a row format by the table routines; else null.
TDIBX* IndexedRowSource(const TDIBX& target, TCustomDIBX& source) {
  if (!IndexedAddTakesTable(target.GetBitCount()) || !RowFormatOf(target)) return nullptr;
  auto* from = dynamic_cast<TDIBX*>(&source);
  if (from == nullptr || from == &target || from->GetStorageBitCount() != 8) return nullptr;
  return from;
}

}  // namespace

void TDIBX::DrawIndexedAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                           const TRect& srcRect, std::int32_t minIndex, bool mirrorH, bool flipV,
                           std::int32_t level, std::span<const std::uint32_t> table) {
  TDIBX* from = IndexedRowSource(*this, source);
  if (level <= 0 || from == nullptr) {
    TCustomDIBX::DrawIndexedAdd(x, y, source, srcRect, minIndex, mirrorH, flipV, level, table);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, mirrorH, flipV, dest, cut, src)) return;
  const TRowJob job = IndexedAddJob(*RowFormatOf(*this), level);
  const bool wide = job.Format == rf8888;
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(*from, 0, 0);
  if (!sourceLock) return;
  const std::int32_t n = cut.Right - cut.Left;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(n) * (wide ? 4 : 2));
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(n));
  const std::ptrdiff_t pitch = GetPitch(), sourcePitch = from->GetPitch();
  // Source column of the cut's first pixel, and the direction the row is read in.
  const std::int32_t first =
      mirrorH ? src.Right - 1 - (cut.Left - dest.Left) : src.Left + (cut.Left - dest.Left);
  const std::int32_t step = mirrorH ? -1 : 1;
  for (std::int32_t dy = cut.Top; dy < cut.Bottom; ++dy) {
    const std::int32_t sy = flipV ? src.Bottom - 1 - (dy - dest.Top) : src.Top + (dy - dest.Top);
    const std::uint8_t* row = sourceLock.Bits() + sourcePitch * sy;
    GatherIndexed(
        table, minIndex, wide, n, [&](std::int32_t k) { return row[first + step * k]; },
        pixels.data(), coverage.data());
    RunRowJob(job, n, 1, destLock.Bits() + pitch * (dy - cut.Top), 0, pixels.data(), 0,
              coverage.data(), 0);
  }
}

void TDIBX::StretchDrawIndexed(const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
                               std::int32_t minIndex, bool mirrorH, bool flipV, std::int32_t level,
                               std::span<const std::uint32_t> table) {
  TDIBX* from = IndexedRowSource(*this, source);
  if (level <= 0 || from == nullptr) {
    TCustomDIBX::StretchDrawIndexed(destRect, source, srcRect, minIndex, mirrorH, flipV, level,
                                    table);
    return;
  }
  TIndexedStretch w;
  if (!PrepareIndexedStretch(*this, destRect, source, srcRect, mirrorH, flipV, w)) return;
  const TRowJob job = IndexedAddJob(*RowFormatOf(*this), level);
  const bool wide = job.Format == rf8888;
  TDIBXLock destLock(*this, w.Cut.Left, w.Cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(*from, 0, 0);
  if (!sourceLock) return;
  const std::int32_t n = w.Cut.Right - w.Cut.Left;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(n) * (wide ? 4 : 2));
  std::vector<std::uint8_t> coverage(static_cast<std::size_t>(n));
  const std::ptrdiff_t pitch = GetPitch(), sourcePitch = from->GetPitch();
  std::int32_t gathered = -1;
  for (std::int32_t dy = w.Cut.Top; dy < w.Cut.Bottom; ++dy) {
    const std::int32_t sy = w.Row(dy);
    if (sy < 0) continue;
    // Enlarged rows repeat their source row: it is gathered once for all of them.
    if (sy != gathered) {
      const std::uint8_t* row = sourceLock.Bits() + sourcePitch * sy;
      GatherIndexed(
          table, minIndex, wide, n,
          [&](std::int32_t k) {
            const std::int32_t c = w.Columns[static_cast<std::size_t>(k)];
            return c < 0 ? -1 : static_cast<std::int32_t>(row[c]);
          },
          pixels.data(), coverage.data());
      gathered = sy;
    }
    RunRowJob(job, n, 1, destLock.Bits() + pitch * (dy - w.Cut.Top), 0, pixels.data(), 0,
              coverage.data(), 0);
  }
}

}  // namespace orvi
