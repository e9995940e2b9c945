// The image surface's change of depth: keep the colours when they fit, hand the picture to a
// colour quantiser when asked, or run the conversion engine over two work pictures.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "core/errors.h"
#include "graphics/bitmapfilter.h"
#include "graphics/dib_rows.h"
#include "graphics/dibsfc.h"
#include "graphics/fastdib.h"
#include "graphics/mediancut.h"
#include "graphics/octree.h"

namespace orvi {

namespace {

std::uint32_t KeyOf(const TRGBQuad& c) {
  return static_cast<std::uint32_t>(c.Blue) | (static_cast<std::uint32_t>(c.Green) << 8) |
         (static_cast<std::uint32_t>(c.Red) << 16);
}

// A pixel's colour as GetUsedColors lists it.
std::uint32_t ListedKey(const TDIB& picture, std::uint32_t pixel) {
  const int bits = picture.GetStorageBitCount();
  if (bits <= 8 || bits == 16) {
    const TColorEntry c =
        bits <= 8 ? picture.ColorTable[pixel & 0xFF] : picture.PixelToRGB8(pixel, TLowBits::Zero);
    return c.B | (c.G << 8) | (c.R << 16);
  }
  return pixel & 0xFFFFFF;
}

std::unique_ptr<TDIB> Quantize(const TDIB& picture, std::int32_t method, std::int32_t bitCount,
                               TDither dither) {
  const bool diffuse = dither == TDither::On;
  switch (method) {
    case 1:
      return diffuse ? QuantizeStaticPalette(picture) : QuantizeOctree(picture, 1 << bitCount);
    case 2:
      return diffuse ? DitherMedianCutRange(picture, bitCount)
                     : QuantizeMedianCutRange(picture, bitCount);
    default:
      return diffuse ? DitherMedianCutVariance(picture, bitCount)
                     : QuantizeMedianCutVariance(picture, bitCount);
  }
}

}  // namespace

void TDIBSurface::ConvertBitCount(std::int32_t method, std::int32_t bitCount,
                                  std::int32_t maxColors, TDither dither) {
  if (!IsPictureBitCount(bitCount)) throw EOrviError(kBitCountError);
  if (IsEmpty()) {
    SetBitCount(bitCount);
    return;
  }
  const std::int32_t d = GetBitCount();
  // The most colours the target may keep. A table of 2^bitCount entries bounds it: a larger
  // maxColors must not let more colours through than the table holds.
  const std::int32_t tableSize = bitCount <= 8 ? 1 << bitCount : 256;
  const std::int32_t colors = std::max(1, std::min(maxColors, tableSize));

  // 1. The colours stay, and so does every index.
  if (d <= 8 && bitCount <= 8 && bitCount >= d && maxColors >= (1 << d)) {
    TDIBSurface copy;
    copy.AssignWithAlpha(*this);
    SetBitCount(bitCount);
    for (std::int32_t i = 0; i < 256; ++i) {
      ColorTable[static_cast<std::size_t>(i)] =
          i < (1 << d) ? copy.ColorTable[static_cast<std::size_t>(i)] : TColorEntry{};
    }
    UpdatePalette();
    DrawConverted(0, 0, copy, -1);
    return;
  }

  // 2. The used colours become the table.
  if (bitCount <= 8 && colors >= CountColors()) {
    TDIBSurface copy;
    copy.AssignWithAlpha(*this);
    TDynamicRGBQuadArray used;
    copy.GetUsedColors(used);
    // A 32-bit picture lists values that differ only in their fourth byte apart; one entry per
    // colour keeps the list inside the table.
    std::unordered_map<std::uint32_t, std::uint32_t> indexOf;
    TColorTable table{};
    std::uint32_t next = 0;
    for (const TRGBQuad& q : used) {
      if (indexOf.emplace(KeyOf(q), next).second) {
        table[next++] = TColorEntry{q.Red, q.Green, q.Blue};
      }
    }
    SetBitCount(bitCount);
    ColorTable = table;
    UpdatePalette();
    // Each pixel takes the entry of its own colour as listed, so a 16-bit colour cannot land on
    // the neighbouring level that a search with filled low bits would prefer.
    const int sourceBits = copy.GetStorageBitCount();
    for (std::int32_t y = 0; y < GetHeight(); ++y) {
      const std::uint8_t* from = copy.GetScanLine(y);
      std::uint8_t* to = GetScanLine(y);
      for (std::int32_t x = 0; x < GetWidth(); ++x) {
        const auto found = indexOf.find(ListedKey(copy, dibrows::Get(from, sourceBits, x)));
        dibrows::Set(to, GetStorageBitCount(), x, found == indexOf.end() ? 0 : found->second);
      }
    }
    return;
  }

  // 3. A quantiser; they take 24-bit pictures only, so other depths go through a 24-bit copy.
  if (method != 0 && bitCount <= 8) {
    TDIB picture;
    picture.Assign(*this);
    picture.SetBitCount(24);
    const std::unique_ptr<TDIB> result = Quantize(picture, method, bitCount, dither);
    TDIB::Assign(*result);
    return;
  }

  // 4. The engine.
  TFastDIB source;
  const std::int32_t storedBits = GetStorageBitCount();
  source.SetSize(GetWidth(), GetHeight(), storedBits,
                 d == 15   ? 555
                 : d == 16 ? 565
                 : d == 24 ? 0
                           : 888);
  if (d <= 8) {
    for (std::int32_t i = 0; i < (1 << d); ++i) {
      const TColorEntry& c = ColorTable[static_cast<std::size_t>(i)];
      source.Colors[static_cast<std::size_t>(i)] = TRGBQuad{c.B, c.G, c.R, 0};
    }
  }
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    std::copy_n(GetScanLine(y), source.RowBytes, source.Rows[static_cast<std::size_t>(y)]);
  }
  TFastDIB target;
  target.SetSize(GetWidth(), GetHeight(), bitCount == 15 ? 16 : bitCount,
                 bitCount == 15   ? 555
                 : bitCount == 16 ? 565
                                  : 0);
  const TFastDIB* from = &source;
  TFastDIB reduced;
  if (bitCount == 1 && d >= 8) {
    reduced.SetSize(GetWidth(), GetHeight(), 4, 0);
    ConvertFastDIB(reduced, source, dither, 16);
    from = &reduced;
  }
  ConvertFastDIB(target, *from, dither, colors);

  SetSize(GetWidth(), GetHeight(), bitCount);
  if (bitCount <= 8) {
    for (std::int32_t i = 0; i < (1 << bitCount); ++i) {
      const TRGBQuad& q = target.Colors[static_cast<std::size_t>(i)];
      ColorTable[static_cast<std::size_t>(i)] = TColorEntry{q.Red, q.Green, q.Blue};
    }
    UpdatePalette();
  }
  for (std::int32_t y = 0; y < GetHeight(); ++y) {
    const std::uint8_t* row = target.Rows[static_cast<std::size_t>(y)];
    for (std::int32_t x = 0; x < GetWidth(); ++x) {
      std::uint32_t value = 0;
      if (bitCount <= 8) {
        value = target.GetPixelIndex(y, x);
      } else if (bitCount <= 16) {
        value = dibrows::Get(row, 16, x);
      } else {
        const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * (target.BitCount / 8);
        value = p[0] | (p[1] << 8) | (p[2] << 16);
        if (bitCount == 32) value |= 0xFF000000u;
      }
      SetPixel(x, y, value);
    }
  }
}

}  // namespace orvi
