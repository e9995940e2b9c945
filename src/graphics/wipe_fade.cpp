// The transitions that change the colours of the two images rather than moving them: the
// cross-fade (kind 1), through white and black (12, 13), the flash (14), blur through white and
// black (25, 26) and the rule images (19, 20, 21).
//
// Every Step here except kind 19's (TWipeMask::Step) sets the update rectangle to the target's
// bounds, returns true without drawing once Position reaches Duration, and otherwise adds the
// bounds to the target's clip, draws and returns false. Surfaces that do not agree draw nothing.
// Grey levels from a Position outside 0 .. Duration - 1 are held to 0 .. 255, so a driver that
// steps before the start draws the first frame's colours rather than wrapping a channel.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/colortables.h"
#include "graphics/dibx.h"
#include "graphics/dibx_rows.h"
#include "graphics/picture_filters.h"
#include "graphics/wipe_compose.h"
#include "graphics/wipe_kinds.h"
#include "graphics/wipe_rule.h"

namespace orvi {

namespace {

// The nearest integer, halves to even, held to the int32 range.
std::int32_t Nearest(double x) {
  const double r = std::nearbyint(x);
  if (std::isnan(r)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(r, kMin, kMax));
}

// Grey g (held to 0 .. 255) as the target's pixel value.
std::uint32_t GreyPixel(const TCustomDIBX& target, std::int64_t level) {
  const std::int32_t g = static_cast<std::int32_t>(std::clamp<std::int64_t>(level, 0, 255));
  return target.ColorToPixel(g | g << 8 | g << 16);
}

// Grey g over the whole target, added or subtracted per channel with saturation.
void FillGrey(TCustomDIBX& target, std::int64_t level, bool subtract) {
  const std::uint32_t pixel = GreyPixel(target, level);
  if (subtract) {
    target.FillRectSub(target.GetBoundsRect(), pixel);
  } else {
    target.FillRectAdd(target.GetBoundsRect(), pixel);
  }
}

// The common head of the steps: false when nothing is to be drawn (the caller returns
// Position >= Duration, which `done` holds).
bool BeginStep(TCustomWipe& wipe, bool agree, bool& done) {
  done = wipe.Position >= wipe.Duration;
  if (done || !agree) return false;
  wipe.Target->AddClip(wipe.Target->GetBoundsRect());
  return true;
}

bool SameShape(const TCustomDIBX& a, const TCustomDIBX& b) {
  return a.GetWidth() == b.GetWidth() && a.GetHeight() == b.GetHeight() &&
         a.GetStorageBitCount() == b.GetStorageBitCount();
}

TChannelMasks MasksOf(const TCustomDIBX& surface) {
  return {surface.GetRedMask(), surface.GetGreenMask(), surface.GetBlueMask()};
}

// Grey added or subtracted through the target's three channel masks, each channel saturating;
// bits outside the masks (the fourth byte of a 32-bit pixel) become 0.
std::uint32_t GreyChannels(std::uint32_t pixel, std::uint32_t grey, const TChannelMasks& masks,
                           bool subtract) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    if (subtract) {
      if ((pixel & m) > (grey & m)) out |= (pixel & m) - (grey & m);
    } else {
      const std::uint64_t s = static_cast<std::uint64_t>(grey & m) + (pixel & m);
      out |= s > m ? m : static_cast<std::uint32_t>(s);
    }
  }
  return out;
}

}  // namespace

// ---- Cross-fade, through white and black, flash ----

bool TWipeFade::Step() {
  SetUpdateToBounds();
  bool done = false;
  if (!BeginStep(*this, SurfacesAgree(), done)) return done;
  const double duration = std::max(Duration, 1);
  const double f = (duration - 1 - Position) / duration;
  const std::int32_t x = Nearest(Params[0] * f), y = Nearest(Params[1] * f);
  const std::int64_t alpha = WipeProgress(256, Position, Duration);
  Target->DrawAll(*FromSurface);
  Target->DrawAlpha(x, y, *ToSurface, ToSurface->GetBoundsRect(), false, false, false,
                    static_cast<std::int32_t>(std::clamp<std::int64_t>(alpha, 0, 255)));
  return false;
}

namespace {

// Kinds 12 and 13: a = Position * 511 div Duration; the image being left with grey a up to 255,
// then the image being shown with grey 511 - a.
void StepThrough(TCustomWipe& wipe, bool subtract) {
  const std::int64_t a = WipeProgress(511, wipe.Position, wipe.Duration);
  if (a <= 255) {
    wipe.Target->DrawAll(*wipe.FromSurface);
    FillGrey(*wipe.Target, a, subtract);
  } else {
    wipe.Target->DrawAll(*wipe.ToSurface);
    FillGrey(*wipe.Target, 511 - a, subtract);
  }
}

}  // namespace

bool TWipeWhite::Step() {
  SetUpdateToBounds();
  bool done = false;
  if (!BeginStep(*this, SurfacesAgree(), done)) return done;
  StepThrough(*this, false);
  return false;
}

bool TWipeBlack::Step() {
  SetUpdateToBounds();
  bool done = false;
  if (!BeginStep(*this, SurfacesAgree(), done)) return done;
  StepThrough(*this, true);
  return false;
}

bool TWipeFlash::Step() {
  SetUpdateToBounds();
  bool done = false;
  if (!BeginStep(*this, SurfacesAgree(), done)) return done;
  const std::int64_t b = WipeProgress(255, Position, Duration);
  Target->DrawAll(*ToSurface);
  FillGrey(*Target, 255 - b, false);
  return false;
}

// ---- Blur through white and black ----

TWipeBlurWhite::TWipeBlurWhite(TCustomDIBX* target, TCustomDIBX* fromSurface,
                               TCustomDIBX* toSurface)
    : TCustomWipe(target, fromSurface, toSurface) {
  if (FromSurface == nullptr || FromSurface->GetWidth() <= 0 || FromSurface->GetHeight() <= 0) {
    return;
  }
  const std::int32_t w = FromSurface->GetWidth(), h = FromSurface->GetHeight();
  const std::int32_t radius = std::min(w, h) / 20;
  const std::int32_t bitCount = FromSurface->GetBitCount();
  BlurFrom.SetSize(w, h, bitCount);
  BlurFrom.DrawAll(*FromSurface);
  BlurPicture(BlurFrom.Image, radius);
  BlurTo.SetSize(w, h, bitCount);
  if (ToSurface != nullptr) BlurTo.DrawAll(*ToSurface);
  BlurPicture(BlurTo.Image, radius);
}

bool TWipeBlurWhite::Step() {
  SetUpdateToBounds();
  bool done = false;
  const bool agree = SurfacesAgree() && SameShape(BlurFrom, *Target) && SameShape(BlurTo, *Target);
  if (!BeginStep(*this, agree, done)) return done;
  const std::int64_t u = WipeProgress(639, Position, Duration);
  const TRect bounds = Target->GetBoundsRect();
  const bool subtract = Subtracts();
  if (u < 256) {
    Target->DrawAll(*FromSurface);
    Target->DrawAlpha(0, 0, BlurFrom, bounds, false, false, false,
                      static_cast<std::int32_t>(std::max<std::int64_t>(u, 0)));
  } else if (u < 320) {
    Target->DrawAll(BlurFrom);
    FillGrey(*Target, (u - 256) * 4, subtract);
  } else if (u < 384) {
    Target->DrawAll(BlurTo);
    FillGrey(*Target, (383 - u) * 4, subtract);
  } else {
    Target->DrawAll(*ToSurface);
    Target->DrawAlpha(0, 0, BlurTo, bounds, false, false, false,
                      static_cast<std::int32_t>(std::max<std::int64_t>(639 - u, 0)));
  }
  return false;
}

// ---- Rule image with a soft edge ----

void TWipeShadow::Prepare() {
  TWipeMask::Prepare();
  const std::int32_t w = Mask.GetWidth(), h = Mask.GetHeight();
  Rule.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)),
              0);
  for (std::size_t i = 0; i < Ramp.size(); ++i) {
    Ramp[i] = static_cast<std::uint8_t>(i < 256 ? 0 : i < 512 ? i - 256 : 255);
  }
  if (w > 0 && h > 0) LoadRuleImage(FileName, Reverse, w, h, Rule);
}

bool TWipeShadow::MakeMask() {
  const std::int32_t w = Mask.GetWidth(), h = Mask.GetHeight();
  if (w <= 0 || h <= 0 || Mask.GetStorageBitCount() != 8 ||
      Rule.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    return false;
  }
  const std::int64_t v = WipeProgress(512, Position, Duration) + 255;
  if (v == LastValue) return false;
  TDIBXLock lock(Mask, 0, 0);
  if (!lock) return false;
  HardMask = false;
  LastValue = v;
  const std::int64_t top = static_cast<std::int64_t>(Ramp.size()) - 1;
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* row = lock.Bits() + y * static_cast<std::ptrdiff_t>(Mask.GetPitch());
    const std::int32_t* rule = Rule.data() + static_cast<std::size_t>(y) * w;
    for (std::int32_t x = 0; x < w; ++x) {
      // A Position before the start (or past the end) would index outside the ramp.
      row[x] = Ramp[static_cast<std::size_t>(std::clamp<std::int64_t>(v + rule[x], 0, top))];
    }
  }
  return true;
}

// ---- Rule image through white and black ----

void TWipeShadowWhite::Prepare() {
  Rule.clear();
  if (!SurfacesAgree()) return;
  const std::int32_t w = Target->GetWidth(), h = Target->GetHeight();
  Rule.assign(static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0)),
              0);
  for (std::size_t i = 0; i < Ramp.size(); ++i) {
    Ramp[i] = static_cast<std::uint16_t>(i < 256 ? 0 : i < 768 ? i - 256 : 511);
  }
  if (w > 0 && h > 0) LoadRuleImage(FileName, Reverse, w, h, Rule);
}

bool TWipeShadowWhite::Step() {
  SetUpdateToBounds();
  bool done = false;
  if (!BeginStep(*this, SurfacesAgree(), done)) return done;
  TCustomDIBX& target = *Target;
  const std::int32_t w = target.GetWidth(), h = target.GetHeight();
  if (w <= 0 || h <= 0 ||
      Rule.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    return false;
  }
  const std::int64_t f = WipeProgress(768, Position, Duration) + 255;
  const std::int64_t top = static_cast<std::int64_t>(Ramp.size()) - 1;
  const bool subtract = Subtracts();
  // Per pixel: whether it shows the image being shown, and the grey level put on it. The ramp
  // index is held inside the ramp, which a Position before the start would leave.
  const auto state = [&](std::int32_t rule, bool& toPixel, std::uint8_t& level) {
    const std::int32_t v =
        Ramp[static_cast<std::size_t>(std::clamp<std::int64_t>(f + rule, 0, top))];
    toPixel = v > 255;
    level = static_cast<std::uint8_t>(toPixel ? 511 - v : v);
  };
  const std::int32_t storage = target.GetStorageBitCount();
  const bool direct = Access == paByDepth && (storage == 16 || storage == 32);
  const TChannelMasks masks = MasksOf(target);
  if (!direct) {
    // A 16-bit pixel takes the grey of its own format, as the direct path gives it.
    const TPixelTable& grey = storage == 16 ? GreyTable16() : GreyTable32();
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        bool toPixel = false;
        std::uint8_t level = 0;
        state(Rule[static_cast<std::size_t>(y) * w + x], toPixel, level);
        const std::uint32_t base = (toPixel ? ToSurface : FromSurface)->GetPixel(x, y);
        target.SetPixel(x, y, GreyChannels(base, grey[level], masks, subtract));
      }
    }
    return false;
  }
  TDIBXLock targetLock(target, 0, 0);
  TDIBXLock fromLock(*FromSurface, 0, 0);
  TDIBXLock toLock(*ToSurface, 0, 0);
  if (!targetLock || !fromLock || !toLock) return false;
  const bool wide = storage == 32;
  // 16 bits and the byte-saturating 32-bit path run the grey row operation; its 32-bit form
  // treats the fourth byte as a channel, to which the table adds (or takes) 0.
  const bool rowJob = !wide || MMXAvailable;
  TRowJob job;
  job.Op = subtract ? roGreySub : roGreyAdd;
  job.Format = wide ? rf8888 : target.GetBitCount() == 15 ? rf555 : rf565;
  job.Fourth = wide;
  job.Table = (wide ? GreyTable32() : GreyTable16()).data();
  const TPixelTable& grey32 = GreyTable32();
  std::vector<std::uint8_t> switches(static_cast<std::size_t>(w));
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* dest = targetLock.Bits() + y * static_cast<std::ptrdiff_t>(target.GetPitch());
    const std::uint8_t* from =
        fromLock.Bits() + y * static_cast<std::ptrdiff_t>(FromSurface->GetPitch());
    const std::uint8_t* to = toLock.Bits() + y * static_cast<std::ptrdiff_t>(ToSurface->GetPitch());
    const std::int32_t* rule = Rule.data() + static_cast<std::size_t>(y) * w;
    for (std::int32_t x = 0; x < w; ++x) {
      bool toPixel = false;
      state(rule[x], toPixel, levels[x]);
      switches[x] = toPixel ? 255 : 0;
    }
    if (wide) {
      ComposeRow32(dest, to, from, switches.data(), w, true);
    } else {
      ComposeRow16(dest, to, from, switches.data(), w, masks);
    }
    if (rowJob) {
      RunRowJob(job, w, 1, dest, 0, nullptr, 0, levels.data(), 0);
      continue;
    }
    for (std::int32_t x = 0; x < w; ++x) {
      std::uint32_t p = 0;
      std::memcpy(&p, dest + 4 * x, 4);
      p = GreyChannels(p, grey32[levels[x]], masks, subtract);
      std::memcpy(dest + 4 * x, &p, 4);
    }
  }
  return false;
}

}  // namespace orvi
