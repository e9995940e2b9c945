#include "graphics/canvas.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

#include "graphics/dib.h"
#include "graphics/dib_rows.h"

namespace orvi {

namespace {

// The rectangle cut to the picture, as 64-bit bounds so that no edge arithmetic overflows.
struct TSpan {
  std::int64_t Left, Top, Right, Bottom;
};

TSpan CutTo(const TRect& r, const TDIB& picture) {
  return TSpan{std::max<std::int64_t>(r.Left, 0), std::max<std::int64_t>(r.Top, 0),
               std::min<std::int64_t>(r.Right, picture.GetWidth()),
               std::min<std::int64_t>(r.Bottom, picture.GetHeight())};
}

// Whether the centre of pixel (x, y) lies inside the ellipse inscribed in the rectangle.
bool InEllipse(const TRect& r, std::int64_t x, std::int64_t y) {
  const double rx = (static_cast<double>(r.Right) - r.Left) / 2;
  const double ry = (static_cast<double>(r.Bottom) - r.Top) / 2;
  if (rx <= 0 || ry <= 0) return false;
  const double dx = (x + 0.5 - r.Left - rx) / rx, dy = (y + 0.5 - r.Top - ry) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// The angle of (x, y) seen from the centre, counter-clockwise on the screen, in 0..2 pi.
double ScreenAngle(double cx, double cy, double x, double y) {
  const double a = std::atan2(cy - y, x - cx);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

// The first x in [lo, hi) where the test holds, for a test that is false and then true along the
// range; hi when it never holds.
template <typename TTest>
std::int64_t FirstTrue(std::int64_t lo, std::int64_t hi, const TTest& test) {
  while (lo < hi) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    if (test(mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

// The pixels [Left, Right) of one row.
struct TRowSpan {
  std::int64_t Left, Right;
};

// The pixels of row y, inside the cut rectangle, whose centres lie inside the ellipse. The
// ellipse test is monotonic on either side of the centre column (the normalised distance only
// shrinks towards the centre), so bisection on it finds the same pixels as testing each one.
TRowSpan EllipseRow(const TRect& r, const TSpan& s, std::int64_t y) {
  const double rx = (static_cast<double>(r.Right) - r.Left) / 2;
  const auto rightOfCentre = [&](std::int64_t x) { return x + 0.5 - r.Left - rx >= 0; };
  const std::int64_t centre = FirstTrue(s.Left, s.Right, rightOfCentre);
  const auto inside = [&](std::int64_t x) { return InEllipse(r, x, y); };
  const auto outside = [&](std::int64_t x) { return !InEllipse(r, x, y); };
  return TRowSpan{FirstTrue(s.Left, centre, inside), FirstTrue(centre, s.Right, outside)};
}

// One channel of a source pixel to 8 bits, low bits filled as PixelToRGB8 fills them.
std::uint8_t Channel8(std::uint32_t pixel, std::uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask), bits = std::popcount(mask);
  std::uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return static_cast<std::uint8_t>(v >> (bits - 8));
  const std::uint32_t low = (1u << (8 - bits)) - 1;
  v <<= 8 - bits;
  return static_cast<std::uint8_t>(v != 0 ? v | low : 0);
}

}  // namespace

std::uint32_t TDIBCanvas::PixelOf(std::int32_t color) const {
  const auto c = static_cast<std::uint32_t>(color);
  return m_picture.RGB8ToPixel(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

void TDIBCanvas::FillRow(std::int64_t y, std::int64_t left, std::int64_t right,
                         std::uint32_t value) {
  if (left >= right) return;
  std::uint8_t* row = m_picture.GetScanLine(static_cast<std::int32_t>(y));
  const int bitCount = m_picture.GetStorageBitCount();
  if (bitCount == 8) {
    std::memset(row + left, static_cast<int>(value & 0xFF), static_cast<std::size_t>(right - left));
    return;
  }
  for (std::int64_t x = left; x < right; ++x) dibrows::Set(row, bitCount, x, value);
}

void TDIBCanvas::FillRect(const TRect& rect, std::int32_t color) {
  const TSpan s = CutTo(rect, m_picture);
  const std::uint32_t value = PixelOf(color);
  for (std::int64_t y = s.Top; y < s.Bottom; ++y) FillRow(y, s.Left, s.Right, value);
}

void TDIBCanvas::Ellipse(const TRect& rect, std::int32_t color) {
  const TSpan s = CutTo(rect, m_picture);
  const std::uint32_t value = PixelOf(color);
  for (std::int64_t y = s.Top; y < s.Bottom; ++y) {
    const TRowSpan row = EllipseRow(rect, s, y);
    FillRow(y, row.Left, row.Right, value);
  }
}

void TDIBCanvas::Pie(const TRect& rect, TPoint start, TPoint end, std::int32_t color) {
  const TSpan s = CutTo(rect, m_picture);
  const std::uint32_t value = PixelOf(color);
  const double cx = (static_cast<double>(rect.Left) + rect.Right) / 2;
  const double cy = (static_cast<double>(rect.Top) + rect.Bottom) / 2;
  const double from = ScreenAngle(cx, cy, start.X, start.Y);
  double sweep = ScreenAngle(cx, cy, end.X, end.Y) - from;
  if (sweep <= 0) sweep += 2 * std::numbers::pi;
  for (std::int64_t y = s.Top; y < s.Bottom; ++y) {
    const TRowSpan row = EllipseRow(rect, s, y);
    if (row.Left >= row.Right) continue;
    // Along a row the pixel's angle is monotonic: it falls from left to right above the centre
    // (and on the centre's row, where it steps from pi to 0) and rises below it. The pixels at
    // or past `from` and those before it each take the part of their range whose offset from
    // `from` is within the sweep, which is the part of smaller angle; so each row holds at most
    // two spans, found by bisection on the same per-pixel tests.
    const double py = y + 0.5;
    const auto angle = [&](std::int64_t x) { return ScreenAngle(cx, cy, x + 0.5, py); };
    const auto atOrPastFrom = [&](std::int64_t x) { return !(angle(x) - from < 0); };
    const auto inside = [&](std::int64_t x) {
      double a = angle(x) - from;
      if (a < 0) a += 2 * std::numbers::pi;
      return a <= sweep;
    };
    const auto outside = [&](std::int64_t x) { return !inside(x); };
    if (cy - py < 0) {
      // Rising: before `from`, then at or past it; inside at the left of each part.
      const std::int64_t k = FirstTrue(row.Left, row.Right, atOrPastFrom);
      FillRow(y, row.Left, FirstTrue(row.Left, k, outside), value);
      FillRow(y, k, FirstTrue(k, row.Right, outside), value);
    } else {
      // Falling: at or past `from`, then before it; inside at the right of each part.
      const auto beforeFrom = [&](std::int64_t x) { return !atOrPastFrom(x); };
      const std::int64_t k = FirstTrue(row.Left, row.Right, beforeFrom);
      FillRow(y, FirstTrue(row.Left, k, inside), k, value);
      FillRow(y, FirstTrue(k, row.Right, inside), row.Right, value);
    }
  }
}

std::int32_t TDIBCanvas::GetPixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= m_picture.GetWidth() || y >= m_picture.GetHeight()) return -1;
  const TColorEntry c = m_picture.PixelToRGB8(m_picture.GetPixel(x, y), TLowBits::Fill);
  return static_cast<std::int32_t>(c.R | (c.G << 8) | (c.B << 16));
}

void TDIBPresentTarget::StretchDIBits(std::int32_t xDest, std::int32_t yDest,
                                      std::int32_t destWidth, std::int32_t destHeight,
                                      std::int32_t xSrc, std::int32_t ySrc, std::int32_t srcWidth,
                                      std::int32_t srcHeight, const std::uint8_t* bits,
                                      const TDIBInfo& info) {
  if (bits == nullptr || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0 ||
      info.Width <= 0 || info.Height <= 0) {
    return;
  }
  // A row description that does not hold the row's pixels would read past the buffer.
  if (static_cast<std::int64_t>(info.WidthBytes) * 8 <
      static_cast<std::int64_t>(info.Width) * info.BitCount) {
    return;
  }
  const bool raw =
      info.BitCount == m_picture.GetStorageBitCount() && info.RedMask == m_picture.GetRedMask() &&
      info.GreenMask == m_picture.GetGreenMask() && info.BlueMask == m_picture.GetBlueMask();
  const std::int64_t top = std::max<std::int64_t>(yDest, 0);
  const std::int64_t bottom =
      std::min<std::int64_t>(static_cast<std::int64_t>(yDest) + destHeight, m_picture.GetHeight());
  const std::int64_t left = std::max<std::int64_t>(xDest, 0);
  const std::int64_t right =
      std::min<std::int64_t>(static_cast<std::int64_t>(xDest) + destWidth, m_picture.GetWidth());
  for (std::int64_t y = top; y < bottom; ++y) {
    // Destination rows run downwards, source rows are counted from the bottom.
    const std::int64_t down = (y - yDest) * srcHeight / destHeight;
    const std::int64_t row = static_cast<std::int64_t>(ySrc) + srcHeight - 1 - down;
    if (row < 0 || row >= info.Height) continue;
    const std::uint8_t* line = bits + row * info.WidthBytes;
    for (std::int64_t x = left; x < right; ++x) {
      const std::int64_t sx = xSrc + (x - xDest) * srcWidth / destWidth;
      if (sx < 0 || sx >= info.Width) continue;
      const std::uint32_t pixel = dibrows::Get(line, info.BitCount, sx);
      std::uint32_t value = pixel;
      if (!raw) {
        TColorEntry c;
        if (info.BitCount <= 8) {
          c = info.Colors != nullptr ? (*info.Colors)[pixel & 0xFF] : GreyRamp()[pixel & 0xFF];
        } else if (info.BitCount == 16) {
          c = TColorEntry{Channel8(pixel, info.RedMask), Channel8(pixel, info.GreenMask),
                          Channel8(pixel, info.BlueMask)};
        } else {
          c = TColorEntry{static_cast<std::uint8_t>(pixel >> 16),
                          static_cast<std::uint8_t>(pixel >> 8), static_cast<std::uint8_t>(pixel)};
        }
        value = m_picture.RGB8ToPixel(c.R, c.G, c.B);
      }
      m_picture.SetPixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), value);
    }
  }
}

}  // namespace orvi
