// The memory surface's unscaled plain, keyed, translucent and additive draws, row by row over the
// image memory. They place, clip and skip exactly as the base routines (dibx_blit.cpp) and use the
// same per-pixel arithmetic, so they only save the per-pixel virtual GetPixel and SetPixel calls;
// anything they do not cover goes to the base routine.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"

namespace orvi {

namespace {

// The fourth byte of a 32-bit pixel, a fourth channel where MMXAvailable is set.
constexpr std::uint32_t kFourthByte = 0xFF000000;

// The memory source of a row-wise draw into `target`, or null where the base routine must run:
// another memory surface of the same 16- or 32-bit storage, drawn neither mirrored nor flipped.
// A draw from the surface onto itself stays with the base routine, whose pixel order decides what
// overlapping rows read.
TDIBX* RowSource(const TDIBX& target, TCustomDIBX& source, bool mirrorH, bool flipV) {
  if (mirrorH || flipV) return nullptr;
  auto* from = dynamic_cast<TDIBX*>(&source);
  if (from == nullptr || from == &target) return nullptr;
  const std::int32_t bitCount = target.GetBitCount();
  if (bitCount != 15 && bitCount != 16 && bitCount != 32) return nullptr;
  if (from->GetStorageBitCount() != target.GetStorageBitCount()) return nullptr;
  return from;
}

// Runs `row(d, s, count)` over the rows of the prepared draw, with typed row pointers.
template <typename TPixel, typename TRowOp>
void RunRows(TDIBX& target, TDIBX& source, const TRect& dest, const TRect& cut, const TRect& src,
             TRowOp row) {
  const std::int32_t sx = src.Left + (cut.Left - dest.Left);
  const std::int32_t sy = src.Top + (cut.Top - dest.Top);
  std::uint8_t* d = target.Lock(cut.Left, cut.Top);
  if (d == nullptr) return;
  const std::uint8_t* s = source.Lock(sx, sy);
  if (s == nullptr) {
    target.Unlock();
    return;
  }
  const std::ptrdiff_t dPitch = target.GetPitch(), sPitch = source.GetPitch();
  const std::int32_t count = cut.Right - cut.Left;
  for (std::int32_t y = cut.Top; y < cut.Bottom; ++y) {
    row(reinterpret_cast<TPixel*>(d), reinterpret_cast<const TPixel*>(s), count);
    d += dPitch;
    s += sPitch;
  }
  source.Unlock();
  target.Unlock();
}

template <typename TRowOp>
void RunRowsAtDepth(TDIBX& target, TDIBX& source, const TRect& dest, const TRect& cut,
                    const TRect& src, TRowOp row) {
  if (target.GetStorageBitCount() == 32) {
    RunRows<std::uint32_t>(target, source, dest, cut, src, row);
  } else {
    RunRows<std::uint16_t>(target, source, dest, cut, src, row);
  }
}

// BlendPixel and AddPixel over three or four channel masks, through the same per-channel
// arithmetic.
inline std::uint32_t BlendChannels(std::uint32_t s, std::uint32_t d, std::uint64_t a,
                                   const std::uint32_t (&masks)[4]) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    out |= BlendChannel(s, d, a, m);
  }
  return out;
}

inline std::uint32_t AddChannels(std::uint32_t s, std::uint32_t d, std::uint64_t l,
                                 const std::uint32_t (&masks)[4]) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    out |= AddChannel(s, d, l, m);
  }
  return out;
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
  const std::int32_t key = source.TransColor;
  const bool wide = GetStorageBitCount() == 32;
  RunRowsAtDepth(*this, *from, dest, cut, src, [&](auto* d, const auto* s, std::int32_t n) {
    using TPixel = std::remove_const_t<std::remove_pointer_t<decltype(s)>>;
    if (!transparent) {
      std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(TPixel));
      return;
    }
    // At 16 bits the key is its low word (so -1 matches 0xFFFF); at 32 bits -1 is no key.
    if (wide && key == -1) {
      std::memmove(d, s, static_cast<std::size_t>(n) * sizeof(TPixel));
      return;
    }
    const auto k = static_cast<TPixel>(static_cast<std::uint32_t>(key));
    for (std::int32_t i = 0; i < n; ++i) {
      if (s[i] != k) d[i] = s[i];
    }
  });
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
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fourth = MMXAvailable && GetBitCount() == 32;
  const bool keyed = (!fourth || transparent) && source.TransColor != -1;
  const auto key = static_cast<std::uint32_t>(source.TransColor);
  const std::uint64_t a = static_cast<std::uint64_t>(std::min(alpha, 255));
  // A zero mask adds nothing to either sum, so the fourth channel is simply left out when unused.
  const std::uint32_t masks[4] = {red, green, blue, fourth ? kFourthByte : 0};
  RunRowsAtDepth(*this, *from, dest, cut, src, [&](auto* d, const auto* s, std::int32_t n) {
    using TPixel = std::remove_const_t<std::remove_pointer_t<decltype(s)>>;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint32_t sp = s[i], dp = d[i];
      if ((keyed && sp == key) || dp == sp) continue;
      d[i] = static_cast<TPixel>(BlendChannels(sp, dp, a, masks));
    }
  });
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
  const std::uint32_t red = GetRedMask(), green = GetGreenMask(), blue = GetBlueMask();
  const bool fourth = MMXAvailable && GetBitCount() == 32;
  const bool keyed = source.TransColor != -1;
  const auto key = static_cast<std::uint32_t>(source.TransColor);
  const std::uint64_t l = static_cast<std::uint64_t>(std::min(level, 255));
  const std::uint32_t masks[4] = {red, green, blue, fourth ? kFourthByte : 0};
  RunRowsAtDepth(*this, *from, dest, cut, src, [&](auto* d, const auto* s, std::int32_t n) {
    using TPixel = std::remove_const_t<std::remove_pointer_t<decltype(s)>>;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint32_t sp = s[i], dp = d[i];
      if (keyed && sp == key) continue;
      d[i] = static_cast<TPixel>(AddChannels(sp, dp, l, masks));
    }
  });
}

void TDIBX::FillRectAlpha(const TRect& rect, std::uint32_t pixel, std::int32_t alpha) {
  const std::int32_t bitCount = GetBitCount();
  if (alpha <= 0 || (bitCount != 15 && bitCount != 16 && bitCount != 32)) {
    TCustomDIBX::FillRectAlpha(rect, pixel, alpha);
    return;
  }
  TRect r = rect;
  if (!CutFillRect(r)) return;
  std::uint8_t* row = Lock(r.Left, r.Top);
  if (row == nullptr) return;
  const bool fourth = bitCount == 32 && MMXAvailable;
  const std::uint64_t a = static_cast<std::uint64_t>(std::min(alpha, 255));
  const std::uint32_t masks[4] = {GetRedMask(), GetGreenMask(), GetBlueMask(),
                                  fourth ? kFourthByte : 0};
  const std::ptrdiff_t pitch = GetPitch();
  const std::int32_t n = r.Right - r.Left;
  const auto fill = [&](auto* d, std::uint32_t same) {
    using TPixel = std::remove_pointer_t<decltype(d)>;
    for (std::int32_t i = 0; i < n; ++i) {
      const std::uint32_t dp = d[i];
      if (dp == same) continue;
      d[i] = static_cast<TPixel>(BlendChannels(pixel, dp, a, masks));
    }
  };
  for (std::int32_t y = r.Top; y < r.Bottom; ++y, row += pitch) {
    // The pixel as stored is what a destination pixel equal to it is compared with.
    if (bitCount == 32) {
      fill(reinterpret_cast<std::uint32_t*>(row), pixel);
    } else {
      fill(reinterpret_cast<std::uint16_t*>(row), pixel & 0xFFFF);
    }
  }
  Unlock();
}

}  // namespace orvi
