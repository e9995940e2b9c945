/*
 * Sizes, fills, copies, crops, reverses and measures a picture together with the optional 8-bit
 * alpha plane it owns. The copying methods share one order: SetSize first, then the colour table,
 * then the pixels, and the alpha plane last, because LoadAlpha and LoadAlphaRect throw unless the
 * plane matches a size that is already set. SetSize replaces a plane whose size no longer fits,
 * and CreateAlpha builds one on demand. Trim rests on GetOpaqueBounds and Crop, and Crop on two
 * calls of CopyRectFrom.
 */
#include "graphics/dibsfc.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/errors.h"
#include "graphics/dib_rows.h"
#include "graphics/jpeg_export.h"
#include "graphics/present.h"

namespace orvi {

namespace {

// A rectangle's extent as a size argument: an extent beyond int32 is passed as the largest one, so
// that SetSize refuses it rather than wrapping.
std::int32_t Extent(std::int32_t from, std::int32_t to) {
  const std::int64_t n = static_cast<std::int64_t>(to) - from;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(n, std::numeric_limits<std::int32_t>::max()));
}

// Saturates instead of wrapping: 2147483748 becomes 2147483647, where a plain cast would give a
// negative position.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TDIBSurface::TDIBSurface() = default;

TDIBSurface::~TDIBSurface() = default;

void TDIBSurface::Clear() {
  TDIB::Clear();
  FreeAlpha();
}

void TDIBSurface::SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  // One bad dimension empties both, so 5 x -1 becomes 0 x 0. This comes before the comparison
  // below so that picture and plane get the same size.
  if (width <= 0 || height <= 0) width = height = 0;
  // The new plane is made first, so that a size that cannot be had changes nothing.
  std::unique_ptr<TDIBSurface> plane;
  // A change of depth alone leaves the plane and its values in place, since only width and height
  // are compared.
  if (m_alphaPlane && (m_alphaPlane->GetWidth() != width || m_alphaPlane->GetHeight() != height)) {
    plane = std::make_unique<TDIBSurface>();
    plane->TDIB::SetSize(width, height, 8);
  }
  TDIB::SetSize(width, height, bitCount);
  // Swapped in only after the picture itself has been resized; if that call throws, the old plane
  // still belongs to the old picture.
  if (plane) m_alphaPlane = std::move(plane);
}

void TDIBSurface::FillRect(const TRect& rect, std::uint32_t value) {
  const TRect r = IntersectRects(rect, GetBounds());
  if (RectIsEmpty(r)) return;
  // The stored bit count decides how pixels are written, while the mask below goes by the nominal
  // one: 15-bit pixels lie in 16-bit words but have their top bit cleared.
  const int bits = GetStorageBitCount();
  switch (GetBitCount()) {
    case 1:
      value &= 1;
      break;
    case 4:
      value &= 0x0F;
      break;
    case 15:
      value &= 0x7FFF;
      break;
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return;
  }
  for (std::int32_t y = r.Top; y < r.Bottom; ++y) {
    std::uint8_t* row = GetScanLine(y);
    std::int32_t x = r.Left;
    if (bits == 1 || bits == 4) {
      // Partial bytes pixel by pixel, whole bytes at once.
      const int perByte = 8 / bits;
      // One byte holding the value in every pixel: at 4 bits, 5 x 0x11 = 0x55.
      const auto whole =
          static_cast<std::uint8_t>(bits == 1 ? (value ? 0xFF : 0x00) : value * 0x11);
      for (; x < r.Right && x % perByte != 0; ++x) dibrows::Set(row, bits, x, value);
      // At 1 bit with Left 3 and Right 21, the loop above sets pixels 3 to 7, wholeEnd becomes 8 +
      // 13 / 8 * 8 = 16, memset writes byte 1, and the last loop sets 16 to 20. A span that ends
      // inside its first byte leaves wholeEnd equal to x, and memset is skipped.
      const std::int32_t wholeEnd = x + (r.Right - x) / perByte * perByte;
      if (wholeEnd > x) {
        std::memset(row + x / perByte, whole, static_cast<std::size_t>((wholeEnd - x) / perByte));
        x = wholeEnd;
      }
      for (; x < r.Right; ++x) dibrows::Set(row, bits, x, value);
    } else if (bits == 8) {
      std::memset(row + x, static_cast<std::uint8_t>(value), static_cast<std::size_t>(r.Right - x));
    } else {
      for (; x < r.Right; ++x) dibrows::Set(row, bits, x, value);
    }
  }
}

void TDIBSurface::CopyWithAlpha(const TDIBSurface& source) {
  if (&source == this) return;
  SetSize(source.GetWidth(), source.GetHeight(), source.GetBitCount());
  ColorTable = source.ColorTable;
  UpdatePalette();
  // Copies full rows, padding included, which works because both pictures now have the same width
  // and depth.
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    std::memcpy(GetScanLine(y), source.GetScanLine(y), static_cast<std::size_t>(GetWidthBytes()));
  }
  if (source.AlphaPlane() != nullptr) {
    LoadAlpha(*source.AlphaPlane());
  } else {
    FreeAlpha();
  }
}

void TDIBSurface::AssignWithAlpha(const TDIBSurface& source) {
  if (&source == this) return;
  SetSize(source.GetWidth(), source.GetHeight(), source.GetBitCount());
  ColorTable = source.ColorTable;
  UpdatePalette();
  // Goes through DrawOpaque, which moves only the pixels of each row and returns at once for an
  // empty source.
  CopyFrom(0, 0, source);
  if (source.AlphaPlane() != nullptr) {
    LoadAlpha(*source.AlphaPlane());
  } else {
    FreeAlpha();
  }
}

void TDIBSurface::CopyRectFrom(const TDIBSurface& source, const TRect& rect, TAlphaCopy alpha) {
  if (&source == this) {
    // Sizing would destroy the source: work from a copy.
    TDIBSurface copy;
    // The copy is a different object, so the nested call takes the path below and the recursion
    // ends there.
    copy.CopyWithAlpha(*this);
    CopyRectFrom(copy, rect, alpha);
    return;
  }
  SetSize(Extent(rect.Left, rect.Right), Extent(rect.Top, rect.Bottom), source.GetBitCount());
  ColorTable = source.ColorTable;
  UpdatePalette();
  // SetSize keeps the old pixels when the size does not change; the parts of the rectangle that
  // the source does not cover must not show them.
  if (GetBits() != nullptr) std::memset(GetBits(), 0, static_cast<std::size_t>(GetImageSize()));
  // Clipping shifts the destination by what was cut off: for a rectangle with Left -2 and Right 3
  // the surface is 5 wide, source column 0 lands in column 2, and columns 0 and 1 keep the zeros
  // written above.
  DrawOpaque(0, 0, source, rect);
  if (alpha == acWithAlpha && source.AlphaPlane() != nullptr) {
    // Must precede LoadAlphaRect, which throws without a plane of the rectangle's size.
    CreateAlpha();
    LoadAlphaRect(*source.AlphaPlane(), rect);
  }
}

void TDIBSurface::Crop(const TRect& rect) {
  // The wanted part is taken out before this surface is resized, so a failure in the first copy
  // leaves the surface untouched.
  TDIBSurface part;
  part.CopyRectFrom(*this, rect, acWithAlpha);
  CopyRectFrom(part, part.GetBounds(), acWithAlpha);
}

void TDIBSurface::Mirror() {
  const std::int32_t w = GetWidth();
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    // Swaps pairs up to the middle: at width 5 columns 0 and 4, then 1 and 3, while column 2
    // stays. Running over the full width would swap everything back.
    for (std::int32_t j = 0; j < w / 2; ++j) {
      const std::uint32_t left = GetPixel(j, y);
      SetPixel(j, y, GetPixel(w - 1 - j, y));
      SetPixel(w - 1 - j, y, left);
    }
  }
}

void TDIBSurface::Flip() {
  const std::int32_t h = GetHeight();
  const auto bytes = static_cast<std::size_t>(GetWidthBytes());
  for (std::int32_t i = 0; i < h / 2; ++i) {
    std::uint8_t* a = GetScanLine(i);
    // Exchanges whole rows as bytes, so the depth does not matter; with an odd height the middle
    // row stays.
    std::swap_ranges(a, a + bytes, GetScanLine(h - 1 - i));
  }
}

TRect TDIBSurface::GetOpaqueBounds(std::int64_t key) const {
  if (key < 0) return GetBounds();
  const int bits = GetStorageBitCount();
  const std::int32_t w = GetWidth();
  // Starts as an inside-out box, so the first row holding a non-key pixel sets every edge. Non-key
  // pixels in columns 3 to 6 of rows 2 to 5 give (3, 2, 7, 6), right and bottom being exclusive.
  std::int32_t left = w, right = 0, top = GetHeight(), bottom = 0;
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    const std::uint8_t* row = GetScanLine(y);
    std::int32_t first = 0;
    while (first < w && dibrows::Get(row, bits, first) == key) ++first;
    // Skipping rows made only of the key is also what lets the scan from the right run without a
    // bounds test: it must stop at first or earlier.
    if (first == w) continue;
    std::int32_t last = w - 1;
    while (dibrows::Get(row, bits, last) == key) --last;
    left = std::min(left, first);
    right = std::max(right, last + 1);
    top = std::min(top, y);
    // Needs no max, because y only grows.
    bottom = y + 1;
  }
  // A non-key pixel makes right at least 1, so 0 means none was found.
  if (right == 0) return TRect{};
  return TRect{left, top, right, bottom};
}

TRect TDIBSurface::Trim(std::int64_t key) {
  TRect r = GetOpaqueBounds(key);
  if (r != GetBounds()) {
    // Cropping to an empty rectangle would leave a surface of no size, so one pixel is kept.
    if (RectIsEmpty(r)) r = TRect{0, 0, 1, 1};
    Crop(r);
  }
  return r;
}

void TDIBSurface::CreateAlpha() {
  if (m_alphaPlane && m_alphaPlane->GetStorageBitCount() == 8 &&
      m_alphaPlane->GetWidth() == GetWidth() && m_alphaPlane->GetHeight() == GetHeight()) {
    return;
  }
  // Built aside and then moved in, so a failed allocation leaves the previous plane in place.
  auto plane = std::make_unique<TDIBSurface>();
  plane->TDIB::SetSize(GetWidth(), GetHeight(), 8);
  m_alphaPlane = std::move(plane);
}

void TDIBSurface::FreeAlpha() {
  m_alphaPlane.reset();
}

void TDIBSurface::LoadAlpha(const TDIB& plane) {
  if (plane.GetStorageBitCount() != 8 || plane.GetWidth() != GetWidth() ||
      plane.GetHeight() != GetHeight()) {
    throw EOrviError(kAlphaSizeError);
  }
  // The plane already holds these values, and memcpy must not be given overlapping memory.
  if (&plane == m_alphaPlane.get()) return;
  CreateAlpha();
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    std::memcpy(m_alphaPlane->GetScanLine(y), plane.GetScanLine(y),
                static_cast<std::size_t>(GetWidth()));
  }
}

void TDIBSurface::LoadAlphaRect(const TDIB& plane, const TRect& rect) {
  if (!m_alphaPlane || plane.GetStorageBitCount() != 8 ||
      m_alphaPlane->GetWidth() != static_cast<std::int64_t>(rect.Right) - rect.Left ||
      m_alphaPlane->GetHeight() != static_cast<std::int64_t>(rect.Bottom) - rect.Top) {
    throw EOrviError(kAlphaSizeError);
  }
  // The loop below clears each row before filling it, which would wipe values still to be read if
  // source and destination were one buffer.
  if (&plane == m_alphaPlane.get()) {
    TDIB copy;
    copy.Assign(plane);
    LoadAlphaRect(copy, rect);
    return;
  }
  const TRect inside = IntersectRects(rect, plane.GetBounds());
  for (std::int32_t y = 0; y < m_alphaPlane->GetHeight(); ++y) {
    std::uint8_t* row = m_alphaPlane->GetScanLine(y);
    std::memset(row, 0, static_cast<std::size_t>(m_alphaPlane->GetWidth()));
    // Worked out in 64 bits, as Top + y may pass the int32 range for a rectangle far outside the
    // plane.
    const std::int64_t sy = static_cast<std::int64_t>(rect.Top) + y;
    if (RectIsEmpty(inside) || sy < inside.Top || sy >= inside.Bottom) continue;
    // The offset skips the columns left of the plane: with rect.Left -2 and inside.Left 0, copying
    // starts at row + 2, and the first two values stay 0.
    std::memcpy(row + (inside.Left - static_cast<std::int64_t>(rect.Left)),
                plane.GetScanLine(static_cast<std::int32_t>(sy)) + inside.Left,
                static_cast<std::size_t>(inside.Right - inside.Left));
  }
}

void TDIBSurface::FillAlphaOpaque() {
  // A plane of a surface without pixels may have no buffer to fill.
  if (m_alphaPlane && m_alphaPlane->GetBits() != nullptr) {
    std::memset(m_alphaPlane->GetBits(), 255,
                static_cast<std::size_t>(m_alphaPlane->GetImageSize()));
  }
}

void TDIBSurface::AlphaFromKey(std::int64_t key) {
  CreateAlpha();
  const int bits = GetStorageBitCount();
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    const std::uint8_t* row = GetScanLine(y);
    std::uint8_t* alpha = m_alphaPlane->GetScanLine(y);
    for (std::int32_t x = 0; x < GetWidth(); ++x) {
      // Every value is overwritten, so an older plane leaves no trace. A negative key equals no
      // pixel value, which makes the whole plane 255.
      alpha[x] = dibrows::Get(row, bits, x) == key ? 0 : 255;
    }
  }
}

void TDIBSurface::ExportToBitmap(TDIB& bitmap) const {
  if (&bitmap == this) return;
  const std::int32_t bitCount = GetBitCount();
  bitmap.SetSize(GetWidth(), GetHeight(), bitCount);
  if (bitCount <= 8) {
    std::copy_n(ColorTable.begin(), 1 << bitCount, bitmap.ColorTable.begin());
    bitmap.UpdatePalette();
  }
  // Bytes that hold pixels, without row padding, rounded up for packed depths: width 13 takes 2
  // bytes at 1 bit and 7 at 4 bits.
  const std::int64_t w = GetWidth();
  std::int64_t rowBytes;
  switch (bitCount) {
    case 1:
      rowBytes = (w + 7) / 8;
      break;
    case 4:
      rowBytes = (w + 1) / 2;
      break;
    case 8:
      rowBytes = w;
      break;
    case 15:
    case 16:
      rowBytes = 2 * w;
      break;
    case 24:
      rowBytes = 3 * w;
      break;
    default:
      rowBytes = 4 * w;
      break;
  }
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    std::memcpy(bitmap.GetScanLine(y), GetScanLine(y), static_cast<std::size_t>(rowBytes));
  }
}

void TDIBSurface::ExportToJPEG(TStream& stream, int quality) const {
  WriteJpeg(stream, *this, quality);
}

void TDIBSurface::StretchToDC(TPresentTarget& target, std::int32_t xDest, std::int32_t yDest,
                              std::int32_t destWidth, std::int32_t destHeight, std::int32_t xSrc,
                              std::int32_t ySrc, std::int32_t srcWidth,
                              std::int32_t srcHeight) const {
  if (IsEmpty()) return;
  // With height 100, ySrc 10 and srcHeight 30, the target gets 100 - 10 - 30 = 60, the number of
  // rows below the source rectangle.
  const std::int32_t fromBottom =
      Clamp32(static_cast<std::int64_t>(GetHeight()) - ySrc - srcHeight);
  target.StretchDIBits(xDest, yDest, destWidth, destHeight, xSrc, fromBottom, srcWidth, srcHeight,
                       GetBits(), GetInfo());
}

}  // namespace orvi
