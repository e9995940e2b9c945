// The transitions drawn pixel by pixel or piece by piece from geometry worked out in advance: the
// spotlight (kind 18), the ripple (kind 24) and the crack (kind 29).
//
// Every Step here sets the update rectangle to the target's bounds, returns true without drawing
// once Position reaches Duration, and otherwise adds the bounds to the target's clip, draws and
// returns false. Surfaces that do not agree draw nothing. Square roots and angles are all taken
// when the tables are built; a step uses integers and table lookups only.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/rands.h"
#include "graphics/colortables.h"
#include "graphics/dibx.h"
#include "graphics/dibx_rows.h"
#include "graphics/wipe_compose.h"
#include "graphics/wipe_kinds.h"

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

// sqrt(a * a + b * b); the squares are exact in double for any surface size.
double Hypot(std::int64_t a, std::int64_t b) {
  return std::sqrt(static_cast<double>(a * a + b * b));
}

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The direct path's pixel format, or false for the depths that go through GetPixel and SetPixel.
bool DirectFormat(const TCustomDIBX& target, TPixelAccess access, TRowFormat& format) {
  if (access == paPerPixel) return false;
  switch (target.GetBitCount()) {
    case 15:
      format = rf555;
      return true;
    case 16:
      format = rf565;
      return true;
    case 32:
      format = rf8888;
      return true;
    default:
      return false;
  }
}

// Grey level w added to a raw pixel through the target's three channel masks, each channel
// saturating; bits outside the masks (the fourth byte of a 32-bit pixel) become 0.
std::uint32_t AddGrey(std::uint32_t pixel, std::uint32_t grey, const TChannelMasks& masks) {
  std::uint32_t out = 0;
  for (const std::uint32_t m : masks) {
    const std::uint64_t s = static_cast<std::uint64_t>(grey & m) + (pixel & m);
    out |= s > m ? m : static_cast<std::uint32_t>(s);
  }
  return out;
}

TChannelMasks MasksOf(const TCustomDIBX& surface) {
  return {surface.GetRedMask(), surface.GetGreenMask(), surface.GetBlueMask()};
}

// The three surfaces locked at (0, 0) for a walk over their rows; Ok is false when one of them
// gives no address.
struct TLockedImages {
  TDIBXLock Target, From, To;
  TLockedImages(TCustomDIBX& target, TCustomDIBX& from, TCustomDIBX& to)
      : Target(target, 0, 0), From(from, 0, 0), To(to, 0, 0) {}
  bool Ok() const { return Target && From && To; }
};

}  // namespace

// ---- Spotlight ----

void TWipeSpot::SetReverse(bool value) {
  TCustomWipe::SetReverse(value);
  BuildDistances();
}

void TWipeSpot::BuildDistances() {
  const std::int32_t w = Target != nullptr ? std::max(Target->GetWidth(), 0) : 0;
  const std::int32_t h = Target != nullptr ? std::max(Target->GetHeight(), 0) : 0;
  const std::int32_t hw = w / 2, hh = h / 2;
  const std::int32_t radius = Nearest(Hypot(hh, hw));
  Range = radius + 512;
  Distances.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int32_t d = Nearest(Hypot(std::abs(y - hh), std::abs(x - hw)));
      Distances[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                static_cast<std::size_t>(x)] = Reverse ? radius - d : d;
    }
  }
}

bool TWipeSpot::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree()) return false;
  TCustomDIBX& target = *Target;
  target.AddClip(target.GetBoundsRect());
  const std::int32_t w = target.GetWidth(), h = target.GetHeight();
  if (w <= 0 || h <= 0) return false;
  if (Distances.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
    BuildDistances();
  }
  const std::int64_t b = WipeProgress(Range, Position, Duration);
  // Per pixel: whether it shows the image being shown, whether the ring is on it, and its grey.
  const auto state = [b](std::int32_t n, bool& toPixel, bool& ring, std::uint8_t& level) {
    const std::int64_t k = b - n;
    toPixel = k >= 256;
    ring = k >= 0 && k < 512;
    level = ring ? static_cast<std::uint8_t>(k < 256 ? k : 511 - k) : 0;
  };
  TRowFormat format = rf8888;
  if (!DirectFormat(target, Access, format)) {
    const TChannelMasks masks = MasksOf(target);
    const TPixelTable& grey = GreyTable32();
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        bool toPixel = false, ring = false;
        std::uint8_t level = 0;
        state(Distances[static_cast<std::size_t>(y) * w + x], toPixel, ring, level);
        const std::uint32_t base = (toPixel ? ToSurface : FromSurface)->GetPixel(x, y);
        target.SetPixel(x, y, ring ? AddGrey(base, grey[level], masks) : base);
      }
    }
    return false;
  }
  TLockedImages images(target, *FromSurface, *ToSurface);
  if (!images.Ok()) return false;
  const bool wide = format == rf8888;
  TRowJob job;
  job.Op = roGreyAdd;
  job.Format = format;
  job.Table = (wide ? GreyTable32() : GreyTable16()).data();
  const TChannelMasks masks = MasksOf(target);
  const std::ptrdiff_t bytes = wide ? 4 : 2;
  std::vector<std::uint8_t> switches(static_cast<std::size_t>(w));
  std::vector<std::uint8_t> levels(static_cast<std::size_t>(w));
  std::vector<std::uint8_t> rings(static_cast<std::size_t>(w));
  for (std::int32_t y = 0; y < h; ++y) {
    std::uint8_t* dest = images.Target.Bits() + y * static_cast<std::ptrdiff_t>(target.GetPitch());
    const std::uint8_t* from =
        images.From.Bits() + y * static_cast<std::ptrdiff_t>(FromSurface->GetPitch());
    const std::uint8_t* to =
        images.To.Bits() + y * static_cast<std::ptrdiff_t>(ToSurface->GetPitch());
    const std::int32_t* row = Distances.data() + static_cast<std::size_t>(y) * w;
    for (std::int32_t x = 0; x < w; ++x) {
      bool toPixel = false, ring = false;
      state(row[x], toPixel, ring, levels[x]);
      switches[x] = toPixel ? 255 : 0;
      rings[x] = ring;
    }
    if (wide) {
      ComposeRow32(dest, to, from, switches.data(), w, true);
    } else {
      ComposeRow16(dest, to, from, switches.data(), w, masks);
    }
    // The grey goes only onto the ring's pixels, a run or two of each row.
    for (std::int32_t x = 0; x < w;) {
      if (!rings[x]) {
        ++x;
        continue;
      }
      std::int32_t end = x;
      while (end < w && rings[end]) ++end;
      RunRowJob(job, end - x, 1, dest + bytes * x, 0, nullptr, 0, levels.data() + x, 0);
      x = end;
    }
  }
  return false;
}

// ---- Ripple ----

void TWipeRipple::BuildQuarter() {
  const std::int32_t hw = Target != nullptr ? std::max(Target->GetWidth(), 0) / 2 : 0;
  const std::int32_t hh = Target != nullptr ? std::max(Target->GetHeight(), 0) / 2 : 0;
  const std::size_t count = static_cast<std::size_t>(hw) * static_cast<std::size_t>(hh);
  Distances.assign(count, 0);
  Cosines.assign(count, 0);
  Sines.assign(count, 0);
  for (std::int32_t y = 0; y < hh; ++y) {
    for (std::int32_t x = 0; x < hw; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * hw + x;
      // Surfaces are far narrower than 65536 pixels, so the distance fits its 16 bits.
      Distances[i] = static_cast<std::uint16_t>(Nearest(Hypot(hh - y, hw - x)));
      const double a = std::atan2(static_cast<double>(y - hh), static_cast<double>(x - hw));
      Cosines[i] = Nearest(std::cos(a) * 65536);
      Sines[i] = Nearest(std::sin(a) * 65536);
    }
  }
}

namespace {

// Pixels of the three surfaces by (x, y): through their locked rows, or GetPixel and SetPixel.
class TDirectPixels {
 public:
  TDirectPixels(TLockedImages& images, const TCustomDIBX& target, const TCustomDIBX& from,
                const TCustomDIBX& to, std::int32_t bytes)
      : m_target(images.Target.Bits()),
        m_from(images.From.Bits()),
        m_to(images.To.Bits()),
        m_targetPitch(target.GetPitch()),
        m_fromPitch(from.GetPitch()),
        m_toPitch(to.GetPitch()),
        m_bytes(bytes) {}
  std::uint32_t From(std::int32_t x, std::int32_t y) const {
    return Read(m_from, m_fromPitch, x, y);
  }
  std::uint32_t To(std::int32_t x, std::int32_t y) const { return Read(m_to, m_toPitch, x, y); }
  void Set(std::int32_t x, std::int32_t y, std::uint32_t v) {
    std::memcpy(m_target + y * m_targetPitch + x * m_bytes, &v, static_cast<std::size_t>(m_bytes));
  }

 private:
  std::uint32_t Read(const std::uint8_t* base, std::ptrdiff_t pitch, std::int32_t x,
                     std::int32_t y) const {
    std::uint32_t v = 0;
    std::memcpy(&v, base + y * pitch + x * m_bytes, static_cast<std::size_t>(m_bytes));
    return v;
  }
  std::uint8_t* m_target;
  const std::uint8_t* m_from;
  const std::uint8_t* m_to;
  std::ptrdiff_t m_targetPitch, m_fromPitch, m_toPitch, m_bytes;
};

class TPerPixel {
 public:
  TPerPixel(TCustomDIBX& target, const TCustomDIBX& from, const TCustomDIBX& to)
      : m_target(target), m_from(from), m_to(to) {}
  std::uint32_t From(std::int32_t x, std::int32_t y) const { return m_from.GetPixel(x, y); }
  std::uint32_t To(std::int32_t x, std::int32_t y) const { return m_to.GetPixel(x, y); }
  void Set(std::int32_t x, std::int32_t y, std::uint32_t v) { m_target.SetPixel(x, y, v); }

 private:
  TCustomDIBX& m_target;
  const TCustomDIBX& m_from;
  const TCustomDIBX& m_to;
};

struct TRippleFrame {
  std::int32_t W, H, HalfW, HalfH;
  std::int64_t Front, Top;
};

template <class TPixels>
void DrawRipple(const TWipeRipple& wipe, const TRippleFrame& f, TPixels& pixels) {
  const std::int32_t w = f.W, h = f.H;
  for (std::int32_t y = 0; y < f.HalfH; ++y) {
    const std::int32_t my = h - 1 - y;
    for (std::int32_t x = 0; x < f.HalfW; ++x) {
      const std::int32_t mx = w - 1 - x;
      const std::size_t i = static_cast<std::size_t>(y) * f.HalfW + x;
      const std::int64_t dist = wipe.Distances[i];
      const std::int64_t k = dist + f.Top - f.Front;
      if (k > f.Top) {
        pixels.Set(x, y, pixels.From(x, y));
        pixels.Set(mx, y, pixels.From(mx, y));
        pixels.Set(x, my, pixels.From(x, my));
        pixels.Set(mx, my, pixels.From(mx, my));
        continue;
      }
      bool inside = false;
      std::int64_t sx = 0, sy = 0;
      if (k >= 0) {
        // In 64 bits: the wave's amplitude comes from scripts, and r * cos would overflow int32.
        const std::int64_t r = dist + wipe.Wave[static_cast<std::size_t>(k)];
        sx = r * wipe.Cosines[i] / 65536 + f.HalfW;
        sy = r * wipe.Sines[i] / 65536 + f.HalfH;
        inside = sx >= 0 && sx < w && sy >= 0 && sy < h;
      }
      if (!inside) {
        pixels.Set(x, y, pixels.To(x, y));
        pixels.Set(mx, y, pixels.To(mx, y));
        pixels.Set(x, my, pixels.To(x, my));
        pixels.Set(mx, my, pixels.To(mx, my));
        continue;
      }
      const auto px = static_cast<std::int32_t>(sx), py = static_cast<std::int32_t>(sy);
      pixels.Set(x, y, pixels.To(px, py));
      pixels.Set(mx, y, pixels.To(w - 1 - px, py));
      pixels.Set(x, my, pixels.To(px, h - 1 - py));
      pixels.Set(mx, my, pixels.To(w - 1 - px, h - 1 - py));
    }
  }
  // An odd width or height leaves a middle column or row that no quarter mirrors onto. Rather
  // than keep an older frame there, it takes the ripple's rule without displacement: the image
  // being left until the wave reaches it, the image being shown from then on. Its distance from
  // the centre is exact along those lines.
  const auto undisplaced = [&](std::int32_t x, std::int32_t y, std::int64_t dist) {
    const bool waiting = dist + f.Top - f.Front > f.Top;
    pixels.Set(x, y, waiting ? pixels.From(x, y) : pixels.To(x, y));
  };
  if (w % 2 != 0) {
    for (std::int32_t y = 0; y < h; ++y) undisplaced(f.HalfW, y, std::abs(y - f.HalfH));
  }
  if (h % 2 != 0) {
    for (std::int32_t x = 0; x < w; ++x) undisplaced(x, f.HalfH, std::abs(x - f.HalfW));
  }
}

}  // namespace

bool TWipeRipple::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree()) return false;
  TCustomDIBX& target = *Target;
  target.AddClip(target.GetBoundsRect());
  TRippleFrame f{};
  f.W = target.GetWidth();
  f.H = target.GetHeight();
  if (f.W <= 0 || f.H <= 0) return false;
  f.HalfW = f.W / 2;
  f.HalfH = f.H / 2;
  const std::int32_t length = std::min(f.HalfW, f.HalfH) * 2 / 3;
  if (Distances.size() != static_cast<std::size_t>(f.HalfW) * static_cast<std::size_t>(f.HalfH) ||
      Wave.size() != static_cast<std::size_t>(length)) {
    return false;
  }
  const std::int64_t total = static_cast<std::int64_t>(Nearest(Hypot(f.HalfH, f.HalfW))) + length;
  f.Front = WipeProgress(total, Position, Duration);
  f.Top = length - 1;
  TRowFormat format = rf8888;
  if (!DirectFormat(target, Access, format)) {
    TPerPixel pixels(target, *FromSurface, *ToSurface);
    DrawRipple(*this, f, pixels);
    return false;
  }
  TLockedImages images(target, *FromSurface, *ToSurface);
  if (!images.Ok()) return false;
  TDirectPixels pixels(images, target, *FromSurface, *ToSurface, format == rf8888 ? 4 : 2);
  DrawRipple(*this, f, pixels);
  return false;
}

// ---- Crack ----

namespace {

// The rise and fall of a piece a progress units after its start: up 112 pixels at 150, back at
// 300, then ever faster down. For a below its fall time only, where it stays small.
std::int64_t FallAt(std::int64_t a) {
  return (5 * a * a - 1500 * a) / 1000;
}

// The smallest a >= 0 at which a piece has fallen `height` pixels.
std::int32_t FallTimeFor(std::int32_t height) {
  std::int64_t a = 0;
  while (FallAt(a) < height) ++a;
  return static_cast<std::int32_t>(a);
}

// A pool of 0 ... n - 1 from which the k-th remaining item is taken out in O(log n), keeping the
// order of the rest, as a list that closes the gap would.
class TCellPool {
 public:
  explicit TCellPool(std::size_t n) : m_tree(n + 1, 0), m_count(n) {
    for (std::size_t i = 1; i <= n; ++i) {
      m_tree[i] += 1;
      const std::size_t parent = i + (i & (~i + 1));
      if (parent <= n) m_tree[parent] += m_tree[i];
    }
    m_top = 1;
    while (m_top * 2 <= n) m_top *= 2;
  }
  std::size_t Count() const { return m_count; }
  // Takes out and returns the item at rank k (0-based) of those left.
  std::size_t Take(std::size_t k) {
    std::size_t at = 0;
    for (std::size_t step = m_top; step > 0; step /= 2) {
      if (at + step < m_tree.size() && m_tree[at + step] <= k) {
        at += step;
        k -= m_tree[at];
      }
    }
    for (std::size_t i = at + 1; i < m_tree.size(); i += i & (~i + 1)) m_tree[i] -= 1;
    --m_count;
    return at;
  }

 private:
  std::vector<std::size_t> m_tree;
  std::size_t m_count;
  std::size_t m_top = 1;
};

}  // namespace

TWipeCrackDraw::TWipeCrackDraw(TWipeCrack* owner, std::int32_t cellX, std::int32_t cellY,
                               std::int64_t startTime, std::int32_t drift)
    : Owner(owner), CellX(cellX), CellY(cellY), StartTime(startTime), Drift(drift) {}

TRect TWipeCrackDraw::Block() const {
  const std::int64_t size = Owner->GetParam(0);
  const std::int64_t left = CellX * size, top = CellY * size;
  const TCustomDIBX* target = Owner->Target;
  const std::int64_t w = target != nullptr ? target->GetWidth() : 0;
  const std::int64_t h = target != nullptr ? target->GetHeight() : 0;
  const std::int64_t width = std::max<std::int64_t>(std::min(size, w - left), 0);
  const std::int64_t height = std::max<std::int64_t>(std::min(size, h - top), 0);
  return Rect(Clamp32(left), Clamp32(top), Clamp32(left + width), Clamp32(top + height));
}

bool TWipeCrackDraw::Draw(std::int64_t tt) {
  TCustomDIBX* target = Owner->Target;
  TCustomDIBX* from = Owner->FromSurface;
  if (target == nullptr || from == nullptr) return true;
  const TRect block = Block();
  std::int64_t x = block.Left, y = block.Top;
  if (tt >= StartTime) {
    // Past its fall time a piece is below the screen whatever its cell, and the path's square
    // would no longer fit 64 bits for the longest delays scripts can give.
    const std::int64_t a = tt - StartTime;
    if (a >= Owner->FallTime) return true;
    x += a * Drift / 100;
    y += FallAt(a);
    if (y >= target->GetHeight()) return true;
  }
  switch (DrawKind) {
    case dkPlain:
      target->Draw(Clamp32(x), Clamp32(y), *from, block, false, false, false);
      break;
    case dkMasked:
      target->DrawMasked(Clamp32(x), Clamp32(y), *from, block, false, false, Owner->CrackMask);
      break;
    default:
      break;
  }
  return false;
}

TWipeCrack::~TWipeCrack() = default;

void TWipeCrack::Prepare() {
  Pieces.clear();
  Params[0] = std::max(Params[0], 16);
  Params[1] = std::max(Params[1], 0);
  FallTime = 0;
  LastStart = 0;
  if (!SurfacesAgree()) return;
  const std::int32_t w = Target->GetWidth(), h = Target->GetHeight();
  if (w <= 0 || h <= 0) return;
  CrackMask.SetSize(w, h, 8);
  if (DiffOnly) {
    MakeDifferenceMask(CrackMask, *FromSurface, *ToSurface);
  } else {
    CrackMask.Fill(255);
  }
  const std::int64_t size = Params[0], delay = Params[1];
  const std::int64_t cols = (w + size - 1) / size, rows = (h + size - 1) / size;
  FallTime = FallTimeFor(h);
  TCellPool pool(static_cast<std::size_t>(cols * rows));
  Pieces.reserve(pool.Count());
  TDIBXLock mask(CrackMask, 0, 0);
  for (std::int64_t i = 0; pool.Count() > 0; ++i) {
    const std::size_t k = RandomBelow(static_cast<std::uint32_t>(pool.Count()));
    const auto cell = static_cast<std::int64_t>(pool.Take(k));
    const auto drift = static_cast<std::int32_t>(RandomBelow(200)) - 100;
    auto piece =
        std::make_unique<TWipeCrackDraw>(this, static_cast<std::int32_t>(cell % cols),
                                         static_cast<std::int32_t>(cell / cols), i * delay, drift);
    const TRect block = piece->Block();
    if (mask && block.Right > block.Left && block.Bottom > block.Top) {
      const std::uint8_t first = mask.Bits()[block.Top * CrackMask.GetPitch() + block.Left];
      bool same = true;
      for (std::int32_t y = block.Top; y < block.Bottom && same; ++y) {
        const std::uint8_t* row =
            mask.Bits() + static_cast<std::ptrdiff_t>(y) * CrackMask.GetPitch();
        for (std::int32_t x = block.Left; x < block.Right; ++x) {
          if (row[x] != first) {
            same = false;
            break;
          }
        }
      }
      piece->DrawKind = !same ? TWipeCrackDraw::dkMasked
                              : (first != 0 ? TWipeCrackDraw::dkPlain : TWipeCrackDraw::dkNone);
    }
    Pieces.push_back(std::move(piece));
  }
  LastStart = (static_cast<std::int64_t>(Pieces.size()) - 1) * delay;
}

bool TWipeCrack::Step() {
  SetUpdateToBounds();
  if (Position >= Duration) return true;
  if (!SurfacesAgree()) return false;
  TCustomDIBX& target = *Target;
  target.AddClip(target.GetBoundsRect());
  const std::int64_t tt = WipeProgress(FallTime + LastStart, Position, Duration);
  target.DrawAll(*ToSurface);
  for (const auto& piece : Pieces) {
    if (piece != nullptr && tt < piece->StartTime) piece->Draw(tt);
  }
  for (auto it = Pieces.rbegin(); it != Pieces.rend(); ++it) {
    if (*it == nullptr || tt < (*it)->StartTime) continue;
    if ((*it)->Draw(tt)) it->reset();
  }
  return false;
}

}  // namespace orvi
