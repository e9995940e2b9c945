/*
 * Composes two images into a target through an 8-bit mask that derived kinds redraw as the
 * position advances. Prepare sizes and clears the mask and has to run before Step, which draws
 * nothing while the mask's size disagrees with the target. When MakeMask reports a new mask, Step
 * picks either direct row composition or the surfaces' own draw calls. Both paths repeat a shorter
 * mask down the target.
 */
#include "graphics/wipe_mask.h"

#include <algorithm>
#include <cstddef>

#include "graphics/wipe_compose.h"

namespace orvi {

TWipeMask::TWipeMask(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface)
    : TCustomWipe(target, fromSurface, toSurface) {}

TWipeMask::~TWipeMask() = default;

void TWipeMask::SetParam(std::int32_t index, std::int32_t value) {
  if (index == 0) value = std::max(value, 2);
  if (index == 1) value = std::max(value, 1);
  TCustomWipe::SetParam(index, value);
}

std::int32_t TWipeMask::MaskRows() const {
  if (!SurfacesAgree()) return 0;
  return std::clamp(MaskHeight(), 0, Target->GetHeight());
}

void TWipeMask::Prepare() {
  const std::int32_t rows = MaskRows();
  if (rows <= 0 || Target->GetWidth() <= 0) {
    Mask.SetSize(0, 0, 8);
    return;
  }
  Mask.SetSize(Target->GetWidth(), rows, 8);
  Mask.Fill(0);
}

bool TWipeMask::MaskAgrees() const {
  const std::int32_t rows = MaskRows();
  // Step tests this before composing, so rows > 0 keeps y % rows in ComposeDirect from dividing by
  // zero and the band loop in ComposeThroughDraws advancing.
  return rows > 0 && Mask.GetStorageBitCount() == 8 && Mask.GetWidth() == Target->GetWidth() &&
         Mask.GetHeight() == rows;
}

bool TWipeMask::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree() || !MaskAgrees()) return false;
  // Asked only after the checks above, because kinds record the progress value as they draw; a
  // step rejected afterwards would leave that value marked as drawn. On false the target keeps
  // what an earlier step composed.
  if (!MakeMask()) return false;
  const std::int32_t storage = Target->GetStorageBitCount();
  if (MMXAvailable && (storage == 16 || storage == 32)) {
    ComposeDirect();
  } else {
    ComposeThroughDraws();
  }
  return false;
}

void TWipeMask::ComposeDirect() {
  TDIBXLock targetLock(*Target, 0, 0);
  if (!targetLock) return;
  TDIBXLock toLock(*ToSurface, 0, 0);
  if (!toLock) return;
  TDIBXLock fromLock(*FromSurface, 0, 0);
  if (!fromLock) return;
  TDIBXLock maskLock(Mask, 0, 0);
  if (!maskLock) return;
  const std::ptrdiff_t targetPitch = Target->GetPitch(), toPitch = ToSurface->GetPitch(),
                       fromPitch = FromSurface->GetPitch(), maskPitch = Mask.GetPitch();
  const std::int32_t width = Target->GetWidth(), rows = Mask.GetHeight();
  const bool wide = Target->GetStorageBitCount() == 32;
  const TChannelMasks masks{Target->GetRedMask(), Target->GetGreenMask(), Target->GetBlueMask()};
  for (std::int32_t y = 0; y < Target->GetHeight(); ++y) {
    std::uint8_t* d = targetLock.Bits() + y * targetPitch;
    const std::uint8_t* t = toLock.Bits() + y * toPitch;
    const std::uint8_t* f = fromLock.Bits() + y * fromPitch;
    const std::uint8_t* m = maskLock.Bits() + (y % rows) * maskPitch;
    if (wide) {
      ComposeRow32(d, t, f, m, width, HardMask);
    } else {
      ComposeRow16(d, t, f, m, width, masks);
    }
  }
}

void TWipeMask::ComposeThroughDraws() {
  Target->AddClip(Target->GetBoundsRect());
  // The image being left goes down first, so that it remains where the mask is 0 and is there to
  // blend with at values between.
  Target->DrawAll(*FromSurface);
  const std::int32_t bitCount = ToSurface->GetBitCount();
  const std::int32_t width = Target->GetWidth(), height = Target->GetHeight();
  const std::int32_t rows = Mask.GetHeight();
  if (rows >= height) {
    Target->DrawMasked(0, 0, *ToSurface, ToSurface->GetBoundsRect(), false, false, Mask);
    return;
  }
  // DrawMasked reads the mask at the source's coordinates, so a shorter mask takes the image
  // being shown one band of mask rows at a time, each copied to the top of a band surface.
  TDIBX band;
  band.SetSize(width, rows, bitCount);
  for (std::int32_t top = 0; top < height; top += rows) {
    // With 150 target rows and a 64-row mask, bands start at 0, 64 and 128, and the last is cut to
    // 22 rows.
    const std::int32_t bandRows = std::min(rows, height - top);
    band.Draw(0, 0, *ToSurface, Rect(0, top, width, top + bandRows), false, false, false);
    Target->DrawMasked(0, top, band, Rect(0, 0, width, bandRows), false, false, Mask);
  }
}

bool TWipeMask::MakeMask() {
  return false;
}

std::int32_t TWipeMask::MaskHeight() const {
  return Target != nullptr ? Target->GetHeight() : 0;
}

void TWipeOrderHMask::SetParam(std::int32_t index, std::int32_t value) {
  // Bypasses TWipeMask::SetParam, so index 0 can be 1 here instead of being raised to 2.
  TCustomWipe::SetParam(index, std::max(value, 1));
}

}  // namespace orvi
