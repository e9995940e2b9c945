// The mask-pattern transitions: blinds, curtains, grids, dither, the sweeping kinds (clock hand,
// fans, circle) and the block kinds. Each draws only the 8-bit mask; TWipeMask::Step composes
// the two images through it.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>

#include "core/pick_list.h"
#include "core/rands.h"
#include "graphics/canvas.h"
#include "graphics/dibx.h"
#include "graphics/wipe_kinds.h"

namespace orvi {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0;

// The dither's tile side and pixel count, and the increment of its order's generator.
constexpr std::int32_t kTileSide = 64;
constexpr std::int32_t kTilePixels = kTileSide * kTileSide;
constexpr std::int32_t kDitherIncrement = 12341;

// The smallest block of the block kinds (a smaller P0 is taken as this).
constexpr std::int32_t kMinBlock = 10;

// min(255, over * 255 div softness) for over >= 0 and softness >= 1, without forming a product
// that could overflow: at over >= softness the quotient is already 255 or more.
std::uint8_t Ramp(std::int64_t over, std::int64_t softness) {
  if (over >= softness) return 255;
  return static_cast<std::uint8_t>(over * 255 / softness);
}

// x rounded to the nearest integer, halves to even, held to the int32 range (NaN gives 0).
std::int32_t NearestInt(double x) {
  const double r = std::nearbyint(x);
  if (!(r == r)) return 0;
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(r, kMin, kMax));
}

std::int32_t ToInt32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The rectangle (left, top, left + width, top + height) cut to the mask, in 64 bits so that a
// cell or block at the mask's edge never overflows its far edges.
TRect CutToMask(const TDIBX& mask, std::int64_t left, std::int64_t top, std::int64_t width,
                std::int64_t height) {
  return Rect(ToInt32(std::max<std::int64_t>(left, 0)), ToInt32(std::max<std::int64_t>(top, 0)),
              ToInt32(std::min<std::int64_t>(left + width, mask.GetWidth())),
              ToInt32(std::min<std::int64_t>(top + height, mask.GetHeight())));
}

// Sets the whole of row y of the mask, locked at (0, 0), to the value.
void FillMaskRow(TDIBX& mask, const TDIBXLock& lock, std::int32_t y, std::uint8_t value) {
  std::memset(lock.Bits() + static_cast<std::ptrdiff_t>(y) * mask.GetPitch(), value,
              static_cast<std::size_t>(mask.GetWidth()));
}

// Position / Duration as a floating-point value.
double Fraction(const TCustomWipe& wipe) {
  return static_cast<double>(wipe.Position) / std::max<std::int32_t>(wipe.Duration, 1);
}

// The frame of the sweeping kinds: the mask's centre (W div 2, H div 2), the half diagonal R and
// the square of side 2R about the centre, its edges rounded.
struct TSweepFrame {
  double Cx = 0, Cy = 0, R = 0;
  TRect Box;
};

TSweepFrame SweepFrame(const TDIBX& mask) {
  TSweepFrame f;
  const std::int32_t halfWidth = mask.GetWidth() / 2, halfHeight = mask.GetHeight() / 2;
  f.Cx = halfWidth;
  f.Cy = halfHeight;
  f.R = std::hypot(halfHeight, halfWidth);
  f.Box = Rect(NearestInt(f.Cx - f.R), NearestInt(f.Cy - f.R), NearestInt(f.Cx + f.R),
               NearestInt(f.Cy + f.R));
  return f;
}

// The point at angle a on the circle of the frame, rounded.
TPoint SweepPoint(const TSweepFrame& f, double a) {
  return PointXY(NearestInt(f.Cx + f.R * std::cos(a)), NearestInt(f.Cy + f.R * std::sin(a)));
}

// The sweep of the canvas's wedge from the ray through p to the ray through q, counter-clockwise
// on the screen about the box's centre, in (0, 2 pi]: how far the canvas will turn.
double CanvasSweep(const TRect& box, TPoint p, TPoint q) {
  const double cx = (static_cast<double>(box.Left) + box.Right) / 2;
  const double cy = (static_cast<double>(box.Top) + box.Bottom) / 2;
  double sweep = std::atan2(cy - q.Y, q.X - cx) - std::atan2(cy - p.Y, p.X - cx);
  while (sweep <= 0) sweep += 2 * kPi;
  while (sweep > 2 * kPi) sweep -= 2 * kPi;
  return sweep;
}

// Draws on the mask, in white, the sector that runs counter-clockwise on the screen from angle
// `first` back to angle `second` (angles clockwise from the right, so the sector covers the
// angles from `second` up to `first`).
//
// The wedge is taken from the angles, not from the canvas's end points alone: end points rounded
// to pixels coincide, or even swap their order, for a sweep of a pixel or less (the first steps
// of a long transition), and the canvas would then fill the whole disc and flash the new image
// up. So a sweep of 0 or less is no wedge, a full turn the whole disc, and where the rounded
// points put the canvas's wedge more than half a turn from the angles' sweep, the sweep decides:
// nothing below half a turn, the whole disc above.
void DrawSweep(TDIBX& mask, const TSweepFrame& f, double first, double second) {
  const double sweep = first - second;
  if (!(sweep > 0)) return;
  TCanvas* canvas = mask.GetCanvas();
  if (canvas == nullptr) return;
  if (sweep >= 2 * kPi) {
    canvas->Ellipse(f.Box, kWhite);
    return;
  }
  const TPoint p = SweepPoint(f, first), q = SweepPoint(f, second);
  if (std::abs(CanvasSweep(f.Box, p, q) - sweep) > kPi) {
    if (sweep > kPi) canvas->Ellipse(f.Box, kWhite);
    return;
  }
  canvas->Pie(f.Box, p, q, kWhite);
}

}  // namespace

// ---- Blinds

std::int32_t TWipeBlindH::MaskHeight() const {
  return 1;
}

bool TWipeBlindH::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const std::int64_t p0 = Params[0], p1 = Params[1];
  const std::int64_t f = WipeProgress((p0 - 1) * 2 + p1, Position, Duration);
  if (f == LastValue) return false;
  LastValue = f;
  HardMask = p1 <= 1;
  TDIBXLock lock(Mask, 0, 0);
  if (!lock) return true;
  std::uint8_t* row = lock.Bits();
  for (std::int32_t x = 0; x < Mask.GetWidth(); ++x) {
    const std::int64_t k = Reverse ? p0 - 1 - x % p0 : x % p0;
    const std::int64_t e = 2 * k;
    row[x] = f < e ? 0 : Ramp(f - e, p1);
  }
  return true;
}

std::int32_t TWipeBlindV::MaskHeight() const {
  return std::max(Params[0], 2);
}

bool TWipeBlindV::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const std::int64_t p0 = Params[0], p1 = Params[1];
  const std::int64_t f = WipeProgress((p0 - 1) * 2 + p1, Position, Duration);
  if (f == LastValue) return false;
  LastValue = f;
  HardMask = p1 <= 1;
  TDIBXLock lock(Mask, 0, 0);
  if (!lock) return true;
  // The rows are counted within the slat of P0 rows even where the mask is cut to a lower
  // target, so that the target shows what the full slat would give it.
  for (std::int32_t y = 0; y < Mask.GetHeight(); ++y) {
    const std::int64_t k = Reverse ? p0 - 1 - y : y;
    const std::int64_t e = 2 * k;
    const std::uint8_t v = f < e ? 0 : Ramp(f - e, p1);
    if (v != 0 && v != 255) HardMask = false;
    FillMaskRow(Mask, lock, y, v);
  }
  return true;
}

// ---- Curtains

namespace {

// The curtains' progress value over N lines in groups of P0 (both parameters at least 1).
std::int64_t CurtainProgress(const TCustomWipe& w, std::int64_t lines) {
  const std::int64_t p0 = w.Params[0], p1 = w.Params[1];
  const std::int64_t groups = (lines + p0 - 1) / p0;
  return WipeProgress((groups + p0 - 2) * 16 + p1, w.Position, w.Duration);
}

// The value of line i of N at progress f.
std::uint8_t CurtainValue(const TCustomWipe& w, std::int64_t f, std::int64_t i,
                          std::int64_t lines) {
  const std::int64_t p0 = w.Params[0], p1 = w.Params[1];
  const std::int64_t line = w.Reverse ? lines - 1 - i : i;
  const std::int64_t h = (line / p0 + line % p0) * 16;
  return f < h ? 0 : Ramp(f - h, p1);
}

}  // namespace

std::int32_t TWipeCurtainH::MaskHeight() const {
  return 1;
}

bool TWipeCurtainH::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const std::int64_t lines = Mask.GetWidth();
  const std::int64_t f = CurtainProgress(*this, lines);
  if (f == LastValue) return false;
  LastValue = f;
  HardMask = Params[1] <= 1;
  TDIBXLock lock(Mask, 0, 0);
  if (!lock) return true;
  std::uint8_t* row = lock.Bits();
  for (std::int64_t x = 0; x < lines; ++x) row[x] = CurtainValue(*this, f, x, lines);
  return true;
}

bool TWipeCurtainV::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const std::int64_t lines = Mask.GetHeight();
  const std::int64_t f = CurtainProgress(*this, lines);
  if (f == LastValue) return false;
  LastValue = f;
  HardMask = Params[1] <= 1;
  TDIBXLock lock(Mask, 0, 0);
  if (!lock) return true;
  for (std::int32_t y = 0; y < lines; ++y)
    FillMaskRow(Mask, lock, y, CurtainValue(*this, f, y, lines));
  return true;
}

// ---- Grids

std::int64_t TWipeGrid::CellRank(std::int64_t row, std::int64_t col, std::int64_t rows,
                                 std::int64_t cols) const {
  if (Reverse) {
    row = rows - 1 - row;
    col = cols - 1 - col;
  }
  return NearestInt(std::hypot(static_cast<double>(row), static_cast<double>(col)));
}

std::int64_t TWipeGrid::RankSpan(std::int64_t rows, std::int64_t cols) const {
  return std::int64_t{
             NearestInt(std::hypot(static_cast<double>(rows - 1), static_cast<double>(cols - 1)))} *
         4;
}

bool TWipeGrid::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const std::int64_t p0 = Params[0], p1 = Params[1];
  const std::int64_t width = Mask.GetWidth(), height = Mask.GetHeight();
  const std::int64_t cols = (width + p0 - 1) / p0, rows = (height + p0 - 1) / p0;
  const std::int64_t f = WipeProgress(p1 + RankSpan(rows, cols) - 4, Position, Duration);
  if (f == LastValue) return false;
  LastValue = f;
  HardMask = p1 <= 1;
  Mask.Fill(0);
  for (std::int64_t r = 0; r < rows; ++r) {
    for (std::int64_t c = 0; c < cols; ++c) {
      const std::int64_t h = CellRank(r, c, rows, cols) * 4;
      if (f < h) continue;
      const std::uint8_t v = Ramp(f - h, p1);
      if (v == 0) continue;
      // The square grows from the cell's centre: min(P0, P0 * (F - h) div P1).
      const std::int64_t s = f - h >= p1 ? p0 : p0 * (f - h) / p1;
      if (s <= 0) continue;
      const std::int64_t o = (p0 - s) / 2;
      Mask.FillRect(CutToMask(Mask, c * p0 + o, r * p0 + o, s, s), v);
    }
  }
  return true;
}

std::int32_t TWipeGridH::MaskHeight() const {
  const std::int32_t rows = std::max(Params[0], 2);
  return Target != nullptr ? std::min(rows, Target->GetHeight()) : 0;
}

std::int64_t TWipeGridH::CellRank(std::int64_t, std::int64_t col, std::int64_t,
                                  std::int64_t cols) const {
  return Reverse ? cols - 1 - col : col;
}

std::int64_t TWipeGridH::RankSpan(std::int64_t, std::int64_t cols) const {
  return cols * 4;
}

std::int64_t TWipeGridV::CellRank(std::int64_t row, std::int64_t, std::int64_t rows,
                                  std::int64_t) const {
  return Reverse ? rows - 1 - row : row;
}

std::int64_t TWipeGridV::RankSpan(std::int64_t rows, std::int64_t) const {
  return rows * 4;
}

// ---- Dither

std::int32_t TWipeDither::MaskHeight() const {
  return kTileSide;
}

void TWipeDither::Prepare() {
  TWipeMask::Prepare();
  TZuRandom random(kDitherIncrement);
  random.InitPool(kTilePixels);
  Order.resize(kTilePixels);
  for (std::int32_t& pixel : Order) pixel = random.Draw();
}

bool TWipeDither::MakeMask() {
  if (Mask.IsEmpty() || Order.size() != static_cast<std::size_t>(kTilePixels)) return false;
  const std::int64_t n = WipeProgress(kTilePixels, Position, Duration);
  if (n == LastValue) return false;
  LastValue = n;
  const auto turned = static_cast<std::size_t>(std::clamp<std::int64_t>(n, 0, kTilePixels));
  // Only the tile's pixels that lie inside the mask are written: a target narrower or lower than
  // the tile has a smaller mask.
  const std::int32_t tileWidth = std::min(kTileSide, Mask.GetWidth());
  const std::int32_t tileHeight = std::min(kTileSide, Mask.GetHeight());
  const auto set = [&](std::size_t from, std::size_t to, std::uint32_t value) {
    for (std::size_t i = from; i < to; ++i) {
      const std::int32_t x = Order[i] % kTileSide, y = Order[i] / kTileSide;
      if (x < tileWidth && y < tileHeight) Mask.SetPixel(x, y, value);
    }
  };
  // Whichever value is the minority is written pixel by pixel over a tile of the other.
  if (turned > static_cast<std::size_t>(kTilePixels / 2 - 1)) {
    Mask.FillRect(Rect(0, 0, kTileSide, kTileSide), 255);
    set(turned, Order.size(), 0);
  } else {
    Mask.FillRect(Rect(0, 0, kTileSide, kTileSide), 0);
    set(0, turned, 255);
  }
  HardMask = true;
  // The tile copied across the mask's rows, as drawing the mask's rectangle (0, 0, 64, 64) onto
  // itself at x = 64, 128, ... would; row copies, since the surface draws 8-bit pixels one by one.
  TDIBXLock lock(Mask, 0, 0);
  if (!lock) return true;
  const std::int32_t width = Mask.GetWidth();
  for (std::int32_t y = 0; y < tileHeight; ++y) {
    std::uint8_t* row = lock.Bits() + static_cast<std::ptrdiff_t>(y) * Mask.GetPitch();
    for (std::int32_t x = kTileSide; x < width; x += kTileSide) {
      std::memcpy(row + x, row, static_cast<std::size_t>(std::min(kTileSide, width - x)));
    }
  }
  return true;
}

// ---- Clock hand and fans

bool TWipeClockhand::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const double turn = Fraction(*this) * 2 * kPi;
  const double a = Reverse ? StartAngle - turn : StartAngle + turn;
  if (a == CurrentAngle) return false;
  Mask.Fill(0);
  const TSweepFrame frame = SweepFrame(Mask);
  // The swept sector, between the start and the hand, whichever way the hand turns.
  if (Reverse) {
    DrawSweep(Mask, frame, StartAngle, a);
  } else {
    DrawSweep(Mask, frame, a, StartAngle);
  }
  CurrentAngle = a;
  return true;
}

bool TWipeFan::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const double base = WipeDegreesToRadians(Params[0]);
  const double half = Fraction(*this) * kPi;
  const double a1 = base + half, a2 = base - half;
  if (a1 == CurrentAngle) return false;
  Mask.Fill(0);
  DrawSweep(Mask, SweepFrame(Mask), a1, a2);
  CurrentAngle = a1;
  return true;
}

bool TWipeWFan::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const double base = WipeDegreesToRadians(Params[0]);
  const double half = Fraction(*this) * kPi / 2;
  const double a1 = base + half, a2 = base - half;
  const double a3 = base + kPi + half, a4 = base + kPi - half;
  if (a1 == CurrentAngle) return false;
  Mask.Fill(0);
  const TSweepFrame frame = SweepFrame(Mask);
  DrawSweep(Mask, frame, a1, a2);
  DrawSweep(Mask, frame, a3, a4);
  CurrentAngle = a1;
  return true;
}

// ---- Circle

bool TWipeCircle::MakeMask() {
  if (Mask.IsEmpty()) return false;
  const std::int32_t halfWidth = Mask.GetWidth() / 2, halfHeight = Mask.GetHeight() / 2;
  const double r = std::hypot(halfWidth, halfHeight);
  const double duration = std::max<std::int32_t>(Duration, 1);
  const double part = Reverse ? (duration - Position) / duration : Position / duration;
  const std::int32_t c = NearestInt(r * part);
  if (c == LastRadius) return false;
  LastRadius = c;
  Mask.Fill(Reverse ? 255 : 0);
  if (c > 0) {
    TCanvas* canvas = Mask.GetCanvas();
    if (canvas != nullptr) {
      const std::int64_t radius = c;
      canvas->Ellipse(Rect(ToInt32(halfWidth - radius), ToInt32(halfHeight - radius),
                           ToInt32(halfWidth + radius), ToInt32(halfHeight + radius)),
                      static_cast<std::int32_t>(Reverse ? kBlack : kWhite));
    }
  }
  return true;
}

// ---- Blocks

namespace {

// The block size of the block kinds over a W x H mask: min(H, min(W, max(10, P0))); 0 for an
// empty mask.
std::int32_t BlockSize(const TDIBX& mask, std::int32_t p0) {
  return std::min(mask.GetHeight(), std::min(mask.GetWidth(), std::max(kMinBlock, p0)));
}

// Fills the blocks with 255, each cut to the mask.
void FillBlock(TDIBX& mask, const TRect& block) {
  mask.FillRect(CutToMask(mask, block.Left, block.Top, std::int64_t{block.Right} - block.Left,
                          std::int64_t{block.Bottom} - block.Top),
                255);
}

// The blocks' progress: (count - 1) * position div Duration, held to -1..count so that a position
// before the start or past the end indexes no block past the list.
std::int32_t BlockProgress(std::size_t count, std::int64_t position, std::int32_t duration) {
  const auto clamped = static_cast<std::int32_t>(
      std::clamp<std::int64_t>(position, std::numeric_limits<std::int32_t>::min(),
                               std::numeric_limits<std::int32_t>::max()));
  const std::int64_t n = WipeProgress(static_cast<std::int64_t>(count) - 1, clamped, duration);
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(n, -1, static_cast<std::int64_t>(count)));
}

// Block coil and random blocks without Reverse: blocks LastBlock + 1 .. n turn.
bool FillForward(TDIBX& mask, const std::vector<TRect>& blocks, std::int32_t& lastBlock,
                 std::int64_t position, std::int32_t duration) {
  const std::int32_t n = std::min(BlockProgress(blocks.size(), position, duration),
                                  static_cast<std::int32_t>(blocks.size()) - 1);
  if (n == lastBlock) return false;
  for (std::int32_t i = std::max(lastBlock + 1, 0); i <= n; ++i) {
    FillBlock(mask, blocks[static_cast<std::size_t>(i)]);
  }
  lastBlock = n;
  return true;
}

}  // namespace

void TWipeBlockCoil::Prepare() {
  TWipeMask::Prepare();
  Blocks.clear();
  const std::int32_t b = BlockSize(Mask, Params[0]);
  Params[0] = b;
  if (b > 0) {
    // The spiral: along the region's top edge to the right, down its right edge, back along its
    // bottom edge and up its left edge, each finished edge cut off the region, until it is
    // empty. Each edge that the block runs along is at least one block long, so the region
    // loses a row or column of blocks at every turn and the walk ends.
    enum class TWay { Right, Down, Left, Up };
    TRect region = Rect(0, 0, Mask.GetWidth(), Mask.GetHeight());
    TRect block = Rect(0, 0, b, b);
    TWay way = TWay::Right;
    const auto move = [&](std::int32_t dx, std::int32_t dy) {
      block = Rect(block.Left + dx, block.Top + dy, block.Right + dx, block.Bottom + dy);
    };
    while (!RectIsEmpty(region)) {
      Blocks.push_back(block);
      switch (way) {
        case TWay::Right:
          if (block.Right < region.Right) {
            move(b, 0);
          } else {
            region.Top = block.Bottom;
            way = TWay::Down;
            move(0, b);
          }
          break;
        case TWay::Down:
          if (block.Bottom < region.Bottom) {
            move(0, b);
          } else {
            region.Right = block.Left;
            way = TWay::Left;
            move(-b, 0);
          }
          break;
        case TWay::Left:
          if (region.Left < block.Left) {
            move(-b, 0);
          } else {
            region.Bottom = block.Top;
            way = TWay::Up;
            move(0, -b);
          }
          break;
        case TWay::Up:
          if (region.Top < block.Top) {
            move(0, -b);
          } else {
            region.Left = block.Right;
            way = TWay::Right;
            move(b, 0);
          }
          break;
      }
    }
  }
  LastBlock = Reverse ? static_cast<std::int32_t>(Blocks.size()) : -1;
}

bool TWipeBlockCoil::MakeMask() {
  if (Mask.IsEmpty() || Blocks.empty()) return false;
  if (!Reverse) return FillForward(Mask, Blocks, LastBlock, Position, Duration);
  // From the centre of the spiral outwards: blocks LastBlock - 1 down to n turn.
  const std::int32_t n =
      std::max(BlockProgress(Blocks.size(), std::int64_t{Duration} - Position, Duration), 0);
  if (n == LastBlock) return false;
  const std::int32_t last = static_cast<std::int32_t>(Blocks.size()) - 1;
  for (std::int32_t i = std::min(LastBlock - 1, last); i >= n; --i) {
    FillBlock(Mask, Blocks[static_cast<std::size_t>(i)]);
  }
  LastBlock = n;
  return true;
}

void TWipeBlockRandom::Prepare() {
  TWipeMask::Prepare();
  Blocks.clear();
  const std::int32_t b = BlockSize(Mask, Params[0]);
  Params[0] = b;
  if (b > 0) {
    std::vector<TRect> listed;
    for (std::int32_t y = 0; y < Mask.GetHeight(); y += b) {
      for (std::int32_t x = 0; x < Mask.GetWidth(); x += b) {
        listed.push_back(Rect(x, y, x + b, y + b));
      }
    }
    TPickList left(0, static_cast<std::int64_t>(listed.size()) - 1);
    Blocks.reserve(listed.size());
    while (left.Count() > 0) {
      const std::uint32_t k = RandomBelow(static_cast<std::uint32_t>(left.Count()));
      Blocks.push_back(listed[static_cast<std::size_t>(left.Take(k))]);
    }
  }
  LastBlock = -1;
}

bool TWipeBlockRandom::MakeMask() {
  if (Mask.IsEmpty() || Blocks.empty()) return false;
  return FillForward(Mask, Blocks, LastBlock, Position, Duration);
}

}  // namespace orvi
