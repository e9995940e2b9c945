// The memory surface's fast draws and fills: row by row over the image memory through the row
// routines (graphics/dibx_rows.h). They place, clip and skip exactly as the base routines
// (dibx_blit.cpp, dibx_fill.cpp) and compute the same bytes; what they do not cover (mirrored or
// flipped draws, a surface onto itself, other storage, palette and 24-bit surfaces, channel
// masks of their own) goes to the base routine.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/dibx_rows.h"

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
// another memory surface of the same storage, drawn neither mirrored nor flipped onto a surface
// of a row format. A draw from the surface onto itself stays with the base routine, whose pixel
// order decides what overlapping rows read.
TDIBX* RowSource(const TDIBX& target, TCustomDIBX& source, bool mirrorH, bool flipV) {
  if (mirrorH || flipV || !RowFormatOf(target)) return nullptr;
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

// Runs the job over a prepared draw: the destination locked at cut's top-left, then the source
// and the mask at the source pixel that lands there; nothing when a lock gives null.
void RunDraw(TDIBX& target, TDIBX& source, TDIBX* mask, const TRect& dest, const TRect& cut,
             const TRect& src, const TRowJob& job) {
  const std::int32_t sx = src.Left + (cut.Left - dest.Left);
  const std::int32_t sy = src.Top + (cut.Top - dest.Top);
  TDIBXLock destLock(target, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(source, sx, sy);
  if (!sourceLock) return;
  std::optional<TDIBXLock> maskLock;
  if (mask != nullptr) {
    maskLock.emplace(*mask, sx, sy);
    if (!*maskLock) return;
  }
  RunRowJob(job, cut.Right - cut.Left, cut.Bottom - cut.Top, destLock.Bits(), target.GetPitch(),
            sourceLock.Bits(), source.GetPitch(), maskLock ? maskLock->Bits() : nullptr,
            mask != nullptr ? mask->GetPitch() : 0);
}

// Runs a fill job over a rectangle already cut to the clip and the bounds.
void RunFill(TDIBX& target, const TRect& r, const TRowJob& job) {
  TDIBXLock lock(target, r.Left, r.Top);
  if (!lock) return;
  RunRowJob(job, r.Right - r.Left, r.Bottom - r.Top, lock.Bits(), target.GetPitch(), nullptr, 0,
            nullptr, 0);
}

}  // namespace

void TDIBX::Draw(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                 bool transparent, bool mirrorH, bool flipV) {
  TDIBX* from = RowSource(*this, source, mirrorH, flipV);
  if (from == nullptr) {
    TCustomDIBX::Draw(x, y, source, srcRect, transparent, mirrorH, flipV);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, dest, cut, src)) return;
  const TRowFormat format = *RowFormatOf(*this);
  const std::int32_t key = source.TransColor;
  // At 16 bits the key is its low word (so -1 matches 0xFFFF); at 32 bits -1 is no key.
  if (transparent && !(format == rf8888 && key == -1)) {
    TRowJob job = JobOf(roCopyKeyed, format);
    job.Key = Stored(static_cast<std::uint32_t>(key), format);
    RunDraw(*this, *from, nullptr, dest, cut, src, job);
    return;
  }
  const std::int32_t sx = src.Left + (cut.Left - dest.Left);
  const std::int32_t sy = src.Top + (cut.Top - dest.Top);
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock sourceLock(*from, sx, sy);
  if (!sourceLock) return;
  const std::size_t bytes =
      static_cast<std::size_t>(cut.Right - cut.Left) * (format == rf8888 ? 4 : 2);
  std::uint8_t* d = destLock.Bits();
  const std::uint8_t* s = sourceLock.Bits();
  for (std::int32_t row = cut.Top; row < cut.Bottom; ++row) {
    if (row > cut.Top) {
      d += GetPitch();
      s += from->GetPitch();
    }
    std::memcpy(d, s, bytes);
  }
}

void TDIBX::DrawMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                       bool mirrorH, bool flipV, TDIBX& mask) {
  TDIBX* from = RowSource(*this, source, mirrorH, flipV);
  if (from == nullptr || mask.GetStorageBitCount() != 8) {
    TCustomDIBX::DrawMasked(x, y, source, srcRect, mirrorH, flipV, mask);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, dest, cut, src, &mask)) return;
  RunDraw(*this, *from, &mask, dest, cut, src, JobOf(roMaskedCopy, *RowFormatOf(*this)));
}

void TDIBX::DrawAlpha(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                      bool transparent, bool mirrorH, bool flipV, std::int32_t alpha) {
  TDIBX* from = RowSource(*this, source, mirrorH, flipV);
  if (from == nullptr || alpha <= 0) {
    TCustomDIBX::DrawAlpha(x, y, source, srcRect, transparent, mirrorH, flipV, alpha);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, dest, cut, src)) return;
  TRowJob job = JobOf(roBlend, *RowFormatOf(*this));
  job.Weight = Weight(alpha);
  SetBlendKey(job, source.TransColor);
  // Only the fast 32-bit routine asks Transparent; every other path always skips the key.
  if (job.Fourth && !transparent) job.Keyed = false;
  RunDraw(*this, *from, nullptr, dest, cut, src, job);
}

void TDIBX::DrawAlphaMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source,
                            const TRect& srcRect, bool mirrorH, bool flipV, TDIBX& mask,
                            std::int32_t alpha) {
  TDIBX* from = RowSource(*this, source, mirrorH, flipV);
  if (from == nullptr || alpha <= 0 || mask.GetStorageBitCount() != 8) {
    TCustomDIBX::DrawAlphaMasked(x, y, source, srcRect, mirrorH, flipV, mask, alpha);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, dest, cut, src, &mask)) return;
  TRowJob job = JobOf(roMaskedBlend, *RowFormatOf(*this));
  job.Weight = Weight(alpha);
  RunDraw(*this, *from, &mask, dest, cut, src, job);
}

void TDIBX::DrawAdd(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                    bool transparent, bool mirrorH, bool flipV, std::int32_t level) {
  TDIBX* from = RowSource(*this, source, mirrorH, flipV);
  if (from == nullptr || level <= 0) {
    TCustomDIBX::DrawAdd(x, y, source, srcRect, transparent, mirrorH, flipV, level);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, dest, cut, src)) return;
  TRowJob job = JobOf(roAdd, *RowFormatOf(*this));
  job.Weight = Weight(level);
  SetBlendKey(job, source.TransColor);
  RunDraw(*this, *from, nullptr, dest, cut, src, job);
}

void TDIBX::DrawAddMasked(std::int32_t x, std::int32_t y, TCustomDIBX& source, const TRect& srcRect,
                          bool mirrorH, bool flipV, TDIBX& mask, std::int32_t level) {
  TDIBX* from = RowSource(*this, source, mirrorH, flipV);
  if (from == nullptr || level <= 0 || mask.GetStorageBitCount() != 8) {
    TCustomDIBX::DrawAddMasked(x, y, source, srcRect, mirrorH, flipV, mask, level);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareUnscaledDraw(x, y, source, srcRect, dest, cut, src, &mask)) return;
  TRowJob job = JobOf(roMaskedAdd, *RowFormatOf(*this));
  job.Weight = Weight(level);
  RunDraw(*this, *from, &mask, dest, cut, src, job);
}

void TDIBX::DrawColorMasked(std::int32_t x, std::int32_t y, TDIBX& mask, const TRect& maskRect,
                            bool mirrorH, bool flipV, std::uint32_t pixel, std::int32_t alpha) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (!format || mirrorH || flipV || alpha <= 0 || mask.GetStorageBitCount() != 8) {
    TCustomDIBX::DrawColorMasked(x, y, mask, maskRect, mirrorH, flipV, pixel, alpha);
    return;
  }
  TRect dest, cut, src;
  if (!PrepareColorMasked(x, y, mask, maskRect, false, false, dest, cut, src)) return;
  TRowJob job = JobOf(roColorMasked, *format);
  job.Weight = Weight(alpha);
  job.Pixel = Stored(pixel, *format);
  TDIBXLock destLock(*this, cut.Left, cut.Top);
  if (!destLock) return;
  TDIBXLock maskLock(mask, src.Left + (cut.Left - dest.Left), src.Top + (cut.Top - dest.Top));
  if (!maskLock) return;
  RunRowJob(job, cut.Right - cut.Left, cut.Bottom - cut.Top, destLock.Bits(), GetPitch(), nullptr,
            0, maskLock.Bits(), mask.GetPitch());
}

void TDIBX::FillRect(const TRect& rect, std::uint32_t pixel) {
  const std::int32_t storage = GetStorageBitCount();
  if (storage != 16 && storage != 32) {
    TCustomDIBX::FillRect(rect, pixel);
    return;
  }
  TRect r = rect;
  if (!CutFillRect(r)) return;
  // A plain fill reads no channels: any 16-bit words take the same stores.
  const TRowFormat format = storage == 32 ? rf8888 : rf565;
  TRowJob job = JobOf(roFill, format);
  job.Pixel = Stored(pixel, format);
  RunFill(*this, r, job);
}

void TDIBX::FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (!format || alpha <= 0) {
    TCustomDIBX::FillRectAlpha(rect, pixel, alpha);
    return;
  }
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TRowJob job = JobOf(roFillBlend, *format);
  job.Weight = Weight(alpha);
  // The pixel as stored is what a destination pixel equal to it is compared with.
  job.Pixel = Stored(pixel, *format);
  RunFill(*this, r, job);
}

void TDIBX::FillRectAdd(const TRect& rect, std::uint32_t pixel) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (!format) {
    TCustomDIBX::FillRectAdd(rect, pixel);
    return;
  }
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TRowJob job = JobOf(roFillAdd, *format);
  job.Pixel = Stored(pixel, *format);
  RunFill(*this, r, job);
}

void TDIBX::FillRectSub(const TRect& rect, std::uint32_t pixel) {
  const std::optional<TRowFormat> format = RowFormatOf(*this);
  if (!format) {
    TCustomDIBX::FillRectSub(rect, pixel);
    return;
  }
  TRect r = rect;
  if (!CutFillRect(r)) return;
  TRowJob job = JobOf(roFillSub, *format);
  job.Pixel = Stored(pixel, *format);
  RunFill(*this, r, job);
}

}  // namespace orvi
