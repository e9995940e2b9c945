// The transitions that move, stretch, squeeze or zoom whole images or strips of them: scroll,
// mosaic, rolled blind, rubber band, shrink and grow, card twist and zoom.
//
// Every Step here sets the update rectangle to the target's bounds, returns true without drawing
// once Position reaches Duration, and otherwise adds the bounds to the target's clip, draws and
// returns false. Surfaces that do not agree, or a target without pixels, draw nothing. The draws
// are unkeyed, unmirrored and unflipped, and the stretches run at alpha 255 unless said otherwise.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "graphics/dib.h"
#include "graphics/dibx.h"
#include "graphics/wipe_kinds.h"

namespace orvi {

namespace {

constexpr double kPi = std::numbers::pi;

// The rectangle with left x, top y, width w and height h.
TRect Bounds(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) {
  return Rect(x, y, x + w, y + h);
}

// The nearest integer, halves to even, held to the int32 range (NaN gives 0), so that no
// parameter from a script makes the conversion overflow.
std::int32_t Nearest(double x) {
  const double r = std::nearbyint(x);
  if (std::isnan(r)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(r, kMin, kMax));
}

// The position and duration a step draws. A Step runs only while Position < Duration; a
// negative Position, which only a driver's mistake gives, draws the first frame, and a Duration
// below 1 counts as 1, so that every value below stays inside the transition's own range and
// 0 <= Position < Duration holds.
struct TSlideTime {
  std::int32_t Position;
  std::int32_t Duration;
  // Position / Duration, 0 <= t < 1.
  double T() const { return static_cast<double>(Position) / Duration; }
  // (Duration - 1 - Position) / Duration, 0 <= r < 1: the part still to come, less one unit.
  double Remaining() const { return (static_cast<double>(Duration) - 1 - Position) / Duration; }
};

TSlideTime SlideTime(std::int32_t position, std::int32_t duration) {
  const std::int32_t d = std::max(duration, 1);
  return {std::clamp(position, 0, d - 1), d};
}

// Adds the target's bounds to its clip; false when the target has no pixels to draw.
bool BeginDraw(TCustomDIBX& target) {
  target.AddClip(target.GetBoundsRect());
  return target.GetWidth() > 0 && target.GetHeight() > 0;
}

// Draws `rect` of the source with its top-left corner at the rectangle's own place.
void DrawInPlace(TCustomDIBX& target, TCustomDIBX& source, const TRect& rect) {
  target.Draw(rect.Left, rect.Top, source, rect, false, false, false);
}

void Stretch(TCustomDIBX& target, const TRect& destRect, TCustomDIBX& source, const TRect& srcRect,
             std::int32_t alpha = 255) {
  target.StretchDrawAlpha(destRect, source, srcRect, false, false, false, alpha);
}

// The direction a kind moves along: across the columns (x) or down the rows (y).
enum class TAxis { Columns, Rows };

// The target's size seen along an axis: Extent is the width for columns and the height for rows,
// and Band(start, length) the whole-width (or whole-height) band of those columns (or rows).
struct TPlane {
  TAxis Axis;
  std::int32_t Width;
  std::int32_t Height;
  std::int32_t Extent() const { return Axis == TAxis::Columns ? Width : Height; }
  TRect Band(std::int32_t start, std::int32_t length) const {
    return Axis == TAxis::Columns ? Bounds(start, 0, length, Height)
                                  : Bounds(0, start, Width, length);
  }
};

TPlane PlaneOf(const TCustomDIBX& target, TAxis axis) {
  return {axis, target.GetWidth(), target.GetHeight()};
}

void DrawScroll(TCustomDIBX& target, TCustomDIBX& from, TCustomDIBX& to, TAxis axis,
                TSlideTime time, bool reverse) {
  if (!BeginDraw(target)) return;
  const TPlane plane = PlaneOf(target, axis);
  const std::int32_t n = plane.Extent();
  // 0 <= d < n.
  const auto d = static_cast<std::int32_t>(WipeProgress(n, time.Position, time.Duration));
  const std::int32_t fromAt = reverse ? d : -d;
  const std::int32_t toAt = reverse ? d - n : n - d;
  const auto at = [&](std::int32_t offset, TCustomDIBX& image) {
    const std::int32_t x = axis == TAxis::Columns ? offset : 0;
    const std::int32_t y = axis == TAxis::Rows ? offset : 0;
    target.Draw(x, y, image, image.GetBoundsRect(), false, false, false);
  };
  at(fromAt, from);
  at(toAt, to);
}

// The smear of the rolled blind and the rubber band at k (0 <= k < n).
struct TSmear {
  std::int32_t K;
  TCustomDIBX* Image;
};

// k = (2n - 1) * Position div Duration on the image being left while k < n; past that the image
// being shown with k := 2n - 1 - k, so k runs 0 ... n - 1 and back down to 1.
TSmear SmearAt(std::int32_t n, TSlideTime time, TCustomDIBX& from, TCustomDIBX& to) {
  const std::int64_t span = 2 * static_cast<std::int64_t>(n) - 1;
  const std::int64_t k = WipeProgress(span, time.Position, time.Duration);
  if (k < n) return {static_cast<std::int32_t>(k), &from};
  return {static_cast<std::int32_t>(span - k), &to};
}

// Without Reverse the strip is stretched over bands 0 ... k and the image stays in place after
// them; with Reverse over bands l ... n - 1 (l = n - k - 1) and the image stays before them.
void DrawSmear(TCustomDIBX& target, const TPlane& plane, const TSmear& smear, const TRect& strip,
               bool reverse) {
  const std::int32_t n = plane.Extent(), k = smear.K;
  TCustomDIBX& image = *smear.Image;
  if (!reverse) {
    Stretch(target, plane.Band(0, k + 1), image, strip);
    if (k + 1 < n) DrawInPlace(target, image, plane.Band(k + 1, n - k - 1));
    return;
  }
  const std::int32_t l = n - k - 1;
  Stretch(target, plane.Band(l, k + 1), image, strip);
  if (k + 1 < n) DrawInPlace(target, image, plane.Band(0, l));
}

void DrawSudare(TCustomDIBX& target, TCustomDIBX& from, TCustomDIBX& to, TAxis axis,
                TSlideTime time, bool reverse) {
  if (!BeginDraw(target)) return;
  const TPlane plane = PlaneOf(target, axis);
  const TSmear smear = SmearAt(plane.Extent(), time, from, to);
  const std::int32_t line = reverse ? plane.Extent() - smear.K - 1 : smear.K;
  DrawSmear(target, plane, smear, plane.Band(line, 1), reverse);
}

void DrawRubber(TCustomDIBX& target, TCustomDIBX& from, TCustomDIBX& to, TAxis axis,
                TSlideTime time, bool reverse) {
  if (!BeginDraw(target)) return;
  const TPlane plane = PlaneOf(target, axis);
  const TSmear smear = SmearAt(plane.Extent(), time, from, to);
  const std::int32_t k = smear.K;
  // The strip narrows from about half the band to one pixel at mid-time and widens again.
  const double n = reverse ? static_cast<double>(k) + 1 : static_cast<double>(k);
  const double half = static_cast<double>(time.Duration) / 2;
  const double distance = std::fabs(static_cast<double>(time.Position) - half);
  const std::int32_t sw = std::max(1, Nearest(distance * (n / 2) / half));
  const TRect strip =
      reverse ? plane.Band(plane.Extent() - k - 1, sw) : plane.Band(std::max(0, k - sw), sw);
  DrawSmear(target, plane, smear, strip, reverse);
}

// A mosaic step's thumbnail scale, in 1/256: 263 at m = 0 down to 24 at m = 511 and 512, and
// back up to 263 at m = 1022.
std::int32_t MosaicScale(std::int32_t m) {
  if (m < 512) return 263 - ((m / 2) * 15 / 16);
  return ((m - 512) / 2) * 15 / 16 + 24;
}

// (size shr 2) * s shr 8, at least 1; in 64 bits, as a size near the int32 range would overflow.
std::int32_t ThumbnailSize(std::int32_t size, std::int32_t scale) {
  const std::int64_t v = (static_cast<std::int64_t>(size >> 2) * scale) >> 8;
  return static_cast<std::int32_t>(std::max<std::int64_t>(v, 1));
}

// The angle of P0 (in 1/256 of a turn, negated with Reverse) at `part` of the whole turn. In
// floating point, so that negating the smallest int32 does not overflow.
double TurnAngle(std::int32_t p0, bool reverse, double part) {
  const double turn = reverse ? -static_cast<double>(p0) : static_cast<double>(p0);
  return turn * part / 256 * 2 * kPi;
}

// The still image whole, then the turning image zoomed and turned about its centre onto the
// target's centre, at alpha Nearest(zoom * 255), through the mask when there is one.
void DrawTurning(TCustomDIBX& target, TCustomDIBX& still, TCustomDIBX& turning, TDIBX* mask,
                 double zoom, double angle) {
  if (!BeginDraw(target)) return;
  target.DrawAll(still);
  const std::int32_t alpha = Nearest(zoom * 255);
  const std::int32_t x = target.GetWidth() / 2, y = target.GetHeight() / 2;
  const std::int32_t cx = turning.GetWidth() / 2, cy = turning.GetHeight() / 2;
  const TRect whole = turning.GetBoundsRect();
  if (mask != nullptr) {
    target.RotZoomDrawMasked(x, y, zoom, zoom, turning, whole, cx, cy, angle, false, false, *mask,
                             alpha);
  } else {
    target.RotZoomDraw(x, y, zoom, zoom, turning, whole, cx, cy, angle, false, false, false, alpha);
  }
}

// The difference mask of the shrink and the grow: none unless DiffOnly is set and the surfaces
// agree; then 8 bits of the target's size, 255 where the two images differ.
std::unique_ptr<TDIBX> MakeDiffMask(bool diffOnly, bool agree, TCustomDIBX* target,
                                    TCustomDIBX* from, TCustomDIBX* to) {
  if (!diffOnly || !agree || target->GetWidth() <= 0 || target->GetHeight() <= 0) return nullptr;
  auto mask = std::make_unique<TDIBX>();
  mask->SetSize(target->GetWidth(), target->GetHeight(), 8);
  mask->Fill(0);
  MakeDifferenceMask(*mask, *from, *to);
  return mask;
}

// The card twist's turning angle of line i of n: e = t * 3 pi / 2 - (i / n) * pi / 2. The line
// has not begun below 0 and has turned from pi on.
double TwistAngle(double t, std::int32_t i, std::int32_t n) {
  return t * (3 * kPi) / 2 - (static_cast<double>(i) / n) * kPi / 2;
}

}  // namespace

bool TWipeScrollH::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    DrawScroll(*Target, *FromSurface, *ToSurface, TAxis::Columns, SlideTime(Position, Duration),
               Reverse);
  }
  return false;
}

bool TWipeScrollV::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    DrawScroll(*Target, *FromSurface, *ToSurface, TAxis::Rows, SlideTime(Position, Duration),
               Reverse);
  }
  return false;
}

TWipeMosaic::TWipeMosaic(TCustomDIBX* target, TCustomDIBX* fromSurface, TCustomDIBX* toSurface)
    : TCustomWipe(target, fromSurface, toSurface) {
  if (target != nullptr && IsPictureBitCount(target->GetBitCount())) {
    Work.SetSize(target->GetWidth(), target->GetHeight(), target->GetBitCount());
  }
}

bool TWipeMosaic::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree()) return false;
  if (Work.GetWidth() != Target->GetWidth() || Work.GetHeight() != Target->GetHeight() ||
      Work.GetStorageBitCount() != Target->GetStorageBitCount()) {
    return false;
  }
  if (!BeginDraw(*Target)) return false;
  const TSlideTime time = SlideTime(Position, Duration);
  // 0 <= m <= 1022.
  const auto m = static_cast<std::int32_t>(WipeProgress(1023, time.Position, time.Duration));
  const std::int32_t s = MosaicScale(m);
  const TRect thumb =
      Bounds(0, 0, ThumbnailSize(Target->GetWidth(), s), ThumbnailSize(Target->GetHeight(), s));
  // The cross-fade runs in four phases: the image being left alone, the image being shown over
  // it at alpha 0 ... 63 and then at 128 ... 255, and the image being shown alone.
  if (m < 768) Stretch(Work, thumb, *FromSurface, FromSurface->GetBoundsRect());
  if (m >= 256 && m < 512) {
    Stretch(Work, thumb, *ToSurface, ToSurface->GetBoundsRect(), (m - 256) / 4);
  } else if (m >= 512 && m < 768) {
    Stretch(Work, thumb, *ToSurface, ToSurface->GetBoundsRect(), (m - 256) / 2);
  } else if (m >= 768) {
    Stretch(Work, thumb, *ToSurface, ToSurface->GetBoundsRect());
  }
  Stretch(*Target, Target->GetBoundsRect(), Work, thumb);
  return false;
}

bool TWipeSudareH::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    DrawSudare(*Target, *FromSurface, *ToSurface, TAxis::Columns, SlideTime(Position, Duration),
               Reverse);
  }
  return false;
}

bool TWipeSudareV::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    DrawSudare(*Target, *FromSurface, *ToSurface, TAxis::Rows, SlideTime(Position, Duration),
               Reverse);
  }
  return false;
}

bool TWipeRubberH::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    DrawRubber(*Target, *FromSurface, *ToSurface, TAxis::Columns, SlideTime(Position, Duration),
               Reverse);
  }
  return false;
}

bool TWipeRubberV::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    DrawRubber(*Target, *FromSurface, *ToSurface, TAxis::Rows, SlideTime(Position, Duration),
               Reverse);
  }
  return false;
}

void TWipeSmall::Prepare() {
  DiffMask = MakeDiffMask(DiffOnly, SurfacesAgree(), Target, FromSurface, ToSurface);
}

bool TWipeSmall::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    const TSlideTime time = SlideTime(Position, Duration);
    const double r = time.Remaining();
    DrawTurning(*Target, *ToSurface, *FromSurface, DiffMask.get(), r,
                TurnAngle(Params[0], Reverse, time.T()));
  }
  return false;
}

void TWipeBig::Prepare() {
  DiffMask = MakeDiffMask(DiffOnly, SurfacesAgree(), Target, FromSurface, ToSurface);
}

bool TWipeBig::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (SurfacesAgree()) {
    const TSlideTime time = SlideTime(Position, Duration);
    DrawTurning(*Target, *FromSurface, *ToSurface, DiffMask.get(), time.T(),
                TurnAngle(Params[0], Reverse, time.Remaining()));
  }
  return false;
}

bool TWipeTwistH::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree() || !BeginDraw(*Target)) return false;
  const double t = SlideTime(Position, Duration).T();
  const std::int32_t width = Target->GetWidth(), height = Target->GetHeight();
  std::int32_t turned = -1;
  for (std::int32_t i = 0; i < height; ++i) {
    const std::int32_t y = Reverse ? height - 1 - i : i;
    const double e = TwistAngle(t, i, height);
    if (e < 0) continue;
    if (e >= kPi) {
      turned = y;
      continue;
    }
    const TRect row = Bounds(0, y, width, 1);
    Target->FillRect(row, 0);
    const std::int32_t w = Nearest(std::cos(e) * width);
    if (w > 0) Stretch(*Target, Bounds((width - w) / 2, y, w, 1), *FromSurface, row);
    if (w < 0) Stretch(*Target, Bounds((width + w) / 2, y, -w, 1), *ToSurface, row);
  }
  if (turned < 0) return false;
  DrawInPlace(
      *Target, *ToSurface,
      Reverse ? Bounds(0, turned, width, height - turned) : Bounds(0, 0, width, turned + 1));
  return false;
}

namespace {

// Neighbouring card-twist columns of one height d, drawn as one stretch.
struct TTwistRun {
  std::int32_t Left = 0;
  std::int32_t Width = 0;
  std::int32_t D = 0;
};

void DrawTwistRun(TCustomDIBX& target, TCustomDIBX& from, TCustomDIBX& to, const TTwistRun& run) {
  if (run.Width <= 0) return;
  const std::int32_t height = target.GetHeight();
  const std::int32_t size = std::abs(run.D);
  const std::int32_t pad = (height - size) / 2;
  if (pad > 0) {
    target.FillRect(Bounds(run.Left, 0, run.Width, pad), 0);
    target.FillRect(Bounds(run.Left, pad + size, run.Width, pad), 0);
  }
  if (run.D == 0) return;
  const TRect source = Bounds(run.Left, 0, run.Width, height);
  Stretch(target, Bounds(run.Left, pad, run.Width, size), run.D > 0 ? from : to, source);
}

}  // namespace

bool TWipeTwistV::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree() || !BeginDraw(*Target)) return false;
  const double t = SlideTime(Position, Duration).T();
  const std::int32_t width = Target->GetWidth(), height = Target->GetHeight();
  std::int32_t turned = -1;
  TTwistRun run;
  const auto flush = [&] {
    DrawTwistRun(*Target, *FromSurface, *ToSurface, run);
    run = {};
  };
  for (std::int32_t i = 0; i < width; ++i) {
    const std::int32_t x = Reverse ? width - 1 - i : i;
    const double e = TwistAngle(t, i, width);
    if (e < 0 || e >= kPi) {
      flush();
      if (e >= kPi) turned = x;
      continue;
    }
    const std::int32_t d = Nearest(std::cos(e) * height);
    // The columns come in the order of i, so a run grows at its right edge, or with Reverse at
    // its left.
    if (run.Width > 0 && run.D == d) {
      if (Reverse) run.Left = x;
      ++run.Width;
      continue;
    }
    flush();
    run = {x, 1, d};
  }
  flush();
  if (turned < 0) return false;
  DrawInPlace(
      *Target, *ToSurface,
      Reverse ? Bounds(turned, 0, width - turned, height) : Bounds(0, 0, turned + 1, height));
  return false;
}

bool TWipeZoomin::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree() || !BeginDraw(*Target)) return false;
  const TSlideTime time = SlideTime(Position, Duration);
  const std::int32_t width = Target->GetWidth(), height = Target->GetHeight();
  // d runs from 0 to 2: into the image being left up to 1, then out of the image being shown.
  const double d = 2 * static_cast<double>(time.Position) / time.Duration;
  const bool second = d > 1;
  TCustomDIBX& image = second ? *ToSurface : *FromSurface;
  const double fraction = second ? d - 1 : 1 - d;
  const double pull = second ? 2 - d : d;
  const std::int32_t sw = std::max(1, Nearest(width * fraction));
  const std::int32_t sh = std::max(1, Nearest(fraction * height));
  // In 64 bits, as the point may be anywhere in the int32 range; then held inside the image.
  const auto edge = [](std::int32_t point, std::int32_t size, std::int32_t part, double k) {
    std::int64_t v =
        static_cast<std::int64_t>(Nearest((point - size / 2.0) * k)) + size / 2 - part / 2;
    if (v < 0) v = 0;
    if (v + part > size) v = size - part;
    return static_cast<std::int32_t>(v);
  };
  const std::int32_t sx = edge(Params[0], width, sw, pull);
  const std::int32_t sy = edge(Params[1], height, sh, pull);
  Stretch(*Target, Target->GetBoundsRect(), image, Bounds(sx, sy, sw, sh));
  return false;
}

}  // namespace orvi
