// Blits of one picture into an image surface.

#include <algorithm>
#include <cstring>

#include "graphics/dib_rows.h"
#include "graphics/dibsfc.h"

namespace orvi {

void TDIBSurface::DrawOpaque(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect) {
  const int bits = GetStorageBitCount();
  // Rows are moved as bytes: a source of another storage would be read past its rows.
  if (IsEmpty() || source.IsEmpty() || source.GetStorageBitCount() != bits) return;
  if (&source == this) {
    // Overlapping rows of one buffer: draw from a copy.
    TDIB copy;
    copy.Assign(source);
    DrawOpaque(x, y, copy, srcRect);
    return;
  }
  // 64-bit arithmetic: positions and rectangles may lie anywhere in the int32 range.
  std::int64_t left = std::max<std::int64_t>(srcRect.Left, 0);
  std::int64_t top = std::max<std::int64_t>(srcRect.Top, 0);
  std::int64_t right = std::min<std::int64_t>(srcRect.Right, source.GetWidth());
  std::int64_t bottom = std::min<std::int64_t>(srcRect.Bottom, source.GetHeight());
  if (left >= right || top >= bottom) return;
  std::int64_t dx = static_cast<std::int64_t>(x) + (left - srcRect.Left);
  std::int64_t dy = static_cast<std::int64_t>(y) + (top - srcRect.Top);
  if (dx < 0) {
    left -= dx;
    dx = 0;
  }
  if (dy < 0) {
    top -= dy;
    dy = 0;
  }
  right = std::min(right, left + (GetWidth() - dx));
  bottom = std::min(bottom, top + (GetHeight() - dy));
  if (left >= right || top >= bottom) return;

  const std::int64_t width = right - left;
  for (std::int64_t k = 0; k < bottom - top; ++k) {
    const std::uint8_t* in = source.GetScanLine(static_cast<std::int32_t>(top + k));
    std::uint8_t* out = GetScanLine(static_cast<std::int32_t>(dy + k));
    if (bits < 8) {
      for (std::int64_t j = 0; j < width; ++j) {
        dibrows::Set(out, bits, dx + j, dibrows::Get(in, bits, left + j));
      }
    } else {
      const int bytes = bits / 8;
      std::memcpy(out + dx * bytes, in + left * bytes, static_cast<std::size_t>(width * bytes));
    }
  }
}

void TDIBSurface::CopyFrom(std::int32_t x, std::int32_t y, const TDIB& source) {
  DrawOpaque(x, y, source, source.GetBounds());
}

}  // namespace orvi
