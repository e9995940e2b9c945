/*
 * Provides the base behaviour the transition kinds inherit, plus three free helpers that work on
 * pixel surfaces. The constructor stores the surfaces and may make both images opaque, and Prepare
 * and Step are empty hooks for the kinds to override. A kind's Step typically checks
 * SurfacesAgree, publishes its update rectangle through SetUpdateToBounds and turns Position into
 * a pattern value with WipeProgress. The parameters and that rectangle share the one Params array.
 * The helpers that touch pixels return quietly when a depth or a lock does not suit them.
 */
#include "graphics/wipe.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>

#include "graphics/dibx.h"
#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"

namespace orvi {

std::int64_t WipeProgress(std::int64_t coefficient, std::int32_t position, std::int32_t duration) {
  __extension__ using TInt128 = __int128;
  const TInt128 product = static_cast<TInt128>(coefficient) * position;
  // Division truncates, so 511 * 300 / 1000 gives 153; the max keeps a zero or negative duration
  // from being a divisor.
  const TInt128 quotient = product / std::max<std::int32_t>(duration, 1);
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  // The product can need about 94 bits, so the quotient is clamped before narrowing.
  if (quotient < kMin) return kMin;
  if (quotient > kMax) return kMax;
  return static_cast<std::int64_t>(quotient);
}

void SetOpaqueAlpha(TCustomDIBX& surface) {
  if (surface.GetBitCount() != 32) return;
  TDIBXLock lock(surface, 0, 0);
  if (!lock) return;
  // A pointer-width signed pitch makes y * pitch a pointer-width product too.
  const std::ptrdiff_t pitch = surface.GetPitch();
  const std::int32_t width = surface.GetWidth();
  for (std::int32_t y = 0; y < surface.GetHeight(); ++y) {
    std::uint8_t* row = lock.Bits() + y * pitch;
    for (std::int32_t x = 0; x < width; ++x) row[x * 4 + 3] = 255;
  }
}

namespace {

// Whether pixel x of two rows of `bytes` bytes per pixel differs.
bool PixelsDiffer(const std::uint8_t* a, const std::uint8_t* b, std::int32_t x,
                  std::int32_t bytes) {
  const std::size_t at = static_cast<std::size_t>(x) * static_cast<std::size_t>(bytes);
  return std::memcmp(a + at, b + at, static_cast<std::size_t>(bytes)) != 0;
}

}  // namespace

void MakeDifferenceMask(TDIBX& mask, TCustomDIBX& a, TCustomDIBX& b) {
  const std::int32_t storage = a.GetStorageBitCount();
  if (storage != 16 && storage != 24 && storage != 32) return;
  const std::int32_t width = a.GetWidth(), height = a.GetHeight();
  // All format and size checks come before any lock, and a mask larger than a keeps its old bytes
  // outside a's area.
  if (mask.GetStorageBitCount() != 8 || b.GetStorageBitCount() != storage) return;
  if (mask.GetWidth() < width || mask.GetHeight() < height || b.GetWidth() < width ||
      b.GetHeight() < height) {
    return;
  }
  // No mask byte is written until all three locks hold, so a failed lock leaves the mask as it
  // was.
  TDIBXLock maskLock(mask, 0, 0);
  if (!maskLock) return;
  TDIBXLock aLock(a, 0, 0);
  if (!aLock) return;
  TDIBXLock bLock(b, 0, 0);
  if (!bLock) return;
  const std::ptrdiff_t maskPitch = mask.GetPitch(), aPitch = a.GetPitch(), bPitch = b.GetPitch();
  const std::int32_t bytes = storage / 8;
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* m = maskLock.Bits() + y * maskPitch;
    const std::uint8_t* pa = aLock.Bits() + y * aPitch;
    const std::uint8_t* pb = bLock.Bits() + y * bPitch;
    for (std::int32_t x = 0; x < width; ++x) m[x] = PixelsDiffer(pa, pb, x, bytes) ? 255 : 0;
  }
}

TCustomWipe::TCustomWipe(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface)
    : Target(target), FromSurface(fromSurface), ToSurface(toSurface) {
  // This changes the caller's surfaces in place, at construction rather than in Prepare.
  if (GraphicsSettings.UseD3D) {
    if (ToSurface != nullptr) SetOpaqueAlpha(*ToSurface);
    if (FromSurface != nullptr) SetOpaqueAlpha(*FromSurface);
  }
}

TCustomWipe::~TCustomWipe() = default;

void TCustomWipe::SetReverse(bool value) {
  Reverse = value;
}

std::int32_t TCustomWipe::GetParam(std::int32_t index) const {
  if (index < 0 || index >= static_cast<std::int32_t>(Params.size())) return 0;
  return Params[static_cast<std::size_t>(index)];
}

void TCustomWipe::SetParam(std::int32_t index, std::int32_t value) {
  // Indexes 2 to 5 are accepted as well, but the next SetUpdateToBounds overwrites them.
  if (index < 0 || index >= static_cast<std::int32_t>(Params.size())) return;
  Params[static_cast<std::size_t>(index)] = value;
}

void TCustomWipe::SetFileName(const std::string& name) {
  FileName = name;
}

void TCustomWipe::Prepare() {}

bool TCustomWipe::Step() {
  return false;
}

bool TCustomWipe::SurfacesAgree() const {
  if (Target == nullptr || FromSurface == nullptr || ToSurface == nullptr) return false;
  const std::int32_t width = Target->GetWidth(), height = Target->GetHeight();
  const std::int32_t storage = Target->GetStorageBitCount();
  // Comparing each image with Target alone is enough: if both match it, they match each other.
  for (const TCustomDIBX* s : {FromSurface, ToSurface}) {
    if (s->GetWidth() != width || s->GetHeight() != height || s->GetStorageBitCount() != storage)
      return false;
  }
  return true;
}

void TCustomWipe::SetUpdateToBounds() {
  const bool hasTarget = Target != nullptr;
  // Right and Bottom are exclusive: a 640 by 480 target gives 0, 0, 640, 480, and a null one an
  // empty rectangle.
  Params[2] = 0;
  Params[3] = 0;
  Params[4] = hasTarget ? Target->GetWidth() : 0;
  Params[5] = hasTarget ? Target->GetHeight() : 0;
}

}  // namespace orvi
