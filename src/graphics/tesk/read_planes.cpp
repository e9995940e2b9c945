// The codings of a layered image's pixel and alpha planes: zlib, raw or JPEG; rows or blocks;
// rows and block tables in the order of the identification code's generator.

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/rands.h"
#include "graphics/jpeg_import.h"
#include "graphics/tesk/read_context.h"

namespace orvi::tesk {

namespace {

// The bytes a block row of `width` pixels takes.
std::int64_t BlockRowBytes(std::int64_t width, std::int32_t bits) {
  return (width * bits + 7) / 8;
}

// Copies the rectangle of the source to (x, y) of dest, row by row, as bytes; source and dest
// have the same storage bit count and may be the same plane. The caller keeps both rectangles
// inside their planes and their left edges on byte boundaries.
void CopyBlock(TDIB& dest, std::int32_t x, std::int32_t y, const TDIB& source, const TRect& rect) {
  const std::int32_t bits = dest.GetStorageBitCount();
  const auto bytes = static_cast<std::size_t>(BlockRowBytes(rect.Right - rect.Left, bits));
  const std::size_t destOffset = static_cast<std::size_t>(x) * bits / 8;
  const std::size_t sourceOffset = static_cast<std::size_t>(rect.Left) * bits / 8;
  for (std::int32_t k = 0; k < rect.Bottom - rect.Top; ++k) {
    std::memmove(dest.GetScanLine(y + k) + destOffset,
                 source.GetScanLine(rect.Top + k) + sourceOffset, bytes);
  }
}

struct TBlockEntry {
  std::int32_t A = 0;
  std::int32_t B = 0;
};

std::int32_t IntAt(const std::uint8_t* p) {
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                                   std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24);
}

// The plane that an entry A >= 0 copies from: layer B of frame A, its pixels or its alpha plane,
// of the plane's own size and storage depth.
const TDIB& OtherPlane(TReadContext& context, const TBlockEntry& entry, const TDIB& plane,
                       bool isAlpha) {
  const TTeskFrame& frame = context.List.GetFrame(entry.A);
  if (entry.B < 0 || entry.B >= frame.Count()) RaiseDamaged();
  const TDIBSurface& layer = frame.GetLayer(entry.B).Surface;
  const TDIB* source = isAlpha ? layer.AlphaPlane() : &layer;
  if (source == nullptr || source->GetWidth() != plane.GetWidth() ||
      source->GetHeight() != plane.GetHeight() ||
      source->GetStorageBitCount() != plane.GetStorageBitCount()) {
    RaiseDamaged();
  }
  return *source;
}

void ReadBlocks(TReadContext& context, TMemoryStream& data, TDIBSurface& plane, bool isAlpha) {
  const std::int64_t width = plane.GetWidth();
  const std::int64_t height = plane.GetHeight();
  const std::int32_t bits = plane.GetStorageBitCount();
  const std::int64_t bw = context.Header.BlockWidth;
  const std::int64_t bh = context.Header.BlockHeight;
  const std::int64_t cols = (width + bw - 1) / bw;
  const std::int64_t rows = (height + bh - 1) / bh;
  const std::int64_t count = cols * rows;
  const std::uint8_t* p = data.Memory();
  const std::int64_t size = data.GetSize();
  if (count * 8 > size) RaiseDamaged();
  std::vector<TBlockEntry> table(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    table[static_cast<std::size_t>(i)] = TBlockEntry{IntAt(p + 8 * i), IntAt(p + 8 * i + 4)};
  }
  if (context.Header.Randomized != 0) {
    const std::vector<TBlockEntry> stored = table;
    TZuRandom random(context.List.IdentCode);
    random.InitPool(static_cast<std::int32_t>(count));
    for (const TBlockEntry& e : stored) table[static_cast<std::size_t>(random.Draw())] = e;
  }
  std::int64_t at = count * 8;
  std::size_t index = 0;
  for (std::int32_t y = 0; y < height; y += static_cast<std::int32_t>(bh)) {
    const auto h = static_cast<std::int32_t>(std::min(bh, height - y));
    for (std::int32_t x = 0; x < width; x += static_cast<std::int32_t>(bw)) {
      const auto w = static_cast<std::int32_t>(std::min(bw, width - x));
      const TBlockEntry& e = table[index++];
      if (e.A == -1) {
        const std::int64_t rowBytes = BlockRowBytes(w, bits);
        if (rowBytes * h > size - at) RaiseDamaged();
        const std::size_t offset = static_cast<std::size_t>(x) * bits / 8;
        for (std::int32_t k = 0; k < h; ++k) {
          std::memcpy(plane.GetScanLine(y + k) + offset, p + at,
                      static_cast<std::size_t>(rowBytes));
          at += rowBytes;
        }
      } else if (e.A == -2) {
        if (e.B < 0 || e.B >= count) RaiseDamaged();
        const TRect r{static_cast<std::int32_t>(e.B % cols * bw),
                      static_cast<std::int32_t>(e.B / cols * bh), 0, 0};
        // A narrower block of the last column or row cannot give the current block's size.
        if (r.Left + w > width || r.Top + h > height) RaiseDamaged();
        CopyBlock(plane, x, y, plane, TRect{r.Left, r.Top, r.Left + w, r.Top + h});
      } else {
        // Any other A names a frame: one outside the list raises GetFrame's error.
        CopyBlock(plane, x, y, OtherPlane(context, e, plane, isAlpha), TRect{x, y, x + w, y + h});
      }
    }
  }
}

// Height rows of the plane's row length from the data's position, top-down or in the order the
// identification code's generator draws.
void ReadRows(TReadContext& context, TMemoryStream& data, TDIBSurface& plane, bool randomized) {
  const std::int64_t rowBytes = plane.GetWidthBytes();
  const std::int32_t height = plane.GetHeight();
  const std::int64_t at = data.GetPosition();
  if (at > data.GetSize() || rowBytes * height > data.GetSize() - at) RaiseDamaged();
  const std::uint8_t* p = data.Memory() + at;
  if (!randomized) {
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(plane.GetScanLine(y), p + y * rowBytes, static_cast<std::size_t>(rowBytes));
    }
    return;
  }
  TZuRandom random(context.List.IdentCode);
  random.InitPool(height);
  for (std::int32_t k = 0; k < height; ++k) {
    std::memcpy(plane.GetScanLine(random.Draw()), p + k * rowBytes,
                static_cast<std::size_t>(rowBytes));
  }
}

}  // namespace

void ReadPixels(TReadContext& context, TMemoryStream& data, TDIBSurface& plane, bool isAlpha) {
  const TTeskHeaderRecord& h = context.Header;
  const bool jpeg = h.CompType == 2;
  const bool blocks = h.BlockWidth > 0 && h.BlockHeight > 0 && !jpeg;
  const std::int32_t bits = plane.GetStorageBitCount();
  const std::int64_t width = plane.GetWidth();
  const std::int64_t height = plane.GetHeight();
  // Block columns start on byte boundaries.
  if (blocks && std::int64_t{h.BlockWidth} * bits % 8 != 0) RaiseDamaged();
  if (h.CompType == 0 || (jpeg && isAlpha)) {
    std::int64_t expected = RowBytes(width, bits) * height;
    if (blocks) {
      // The table, then every block raw.
      const std::int64_t cols = (width + h.BlockWidth - 1) / h.BlockWidth;
      const std::int64_t rows = (height + h.BlockHeight - 1) / h.BlockHeight;
      const std::int64_t lastWidth = width - (cols - 1) * h.BlockWidth;
      expected = 8 * cols * rows + height * ((cols - 1) * BlockRowBytes(h.BlockWidth, bits) +
                                             BlockRowBytes(lastWidth, bits));
    }
    Inflate(data, expected);
  }
  if (jpeg && !isAlpha) {
    ReadJpeg(data.Memory(), static_cast<std::size_t>(data.GetSize()), plane,
             [&](const TJpegSize& size) {
               if (size.Width != width || size.Height != height) RaiseDamaged();
               context.Charge(RowBytes(width, 24) * height);
             });
    return;
  }
  if (blocks) {
    ReadBlocks(context, data, plane, isAlpha);
  } else {
    ReadRows(context, data, plane, h.Randomized != 0 && !jpeg);
  }
}

void ReadPixelsOld(TReadContext& context, TMemoryStream& data, TDIBSurface& plane) {
  const std::int64_t raw = std::int64_t{plane.GetWidthBytes()} * plane.GetHeight();
  if (data.GetSize() == raw) {
    if (context.List.IdentCode == 0 && context.Header.Randomized != 0) {
      throw EOrviError(kTeskNoIdentCode);
    }
    ReadRows(context, data, plane, true);
    return;
  }
  Inflate(data, raw);
  ReadRows(context, data, plane, false);
}

}  // namespace orvi::tesk
