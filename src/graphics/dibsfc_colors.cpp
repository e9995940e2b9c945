// Which colours an image surface uses: how many, which, and which colour-table index is free.
// Each walks the rows top to bottom and the pixels left to right, by stored bit count, and stops
// as soon as the answer cannot change.

#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "graphics/dib_rows.h"
#include "graphics/dibsfc.h"

namespace orvi {

namespace {

TRGBQuad QuadOf(const TColorEntry& c) {
  return TRGBQuad{c.B, c.G, c.R, 0};
}

TRGBQuad QuadOfPixel(std::uint32_t pixel) {
  return TRGBQuad{static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                  static_cast<std::uint8_t>(pixel >> 16), 0};
}

// True when every pixel of a 1-bit picture has the value of pixel (0, 0). Whole bytes are
// compared at once, the pixels of a last partial byte one by one.
bool IsOneValue(const TDIB& picture) {
  const std::int32_t w = picture.GetWidth();
  const std::uint32_t first = picture.GetPixel(0, 0);
  const std::uint8_t wholeByte = first ? 0xFF : 0x00;
  const std::int32_t wholeBytes = w / 8;
  for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
    const std::uint8_t* row = picture.GetScanLine(y);
    for (std::int32_t b = 0; b < wholeBytes; ++b) {
      if (row[b] != wholeByte) return false;
    }
    for (std::int32_t x = wholeBytes * 8; x < w; ++x) {
      if (dibrows::Get(row, 1, x) != first) return false;
    }
  }
  return true;
}

// Calls visit(index) for the pixels of an index picture of 4 or 8 bits in scan order, until it
// returns false. At 4 bits each row's bytes are taken high nibble first; for an odd width the
// last column, which shares its byte with the row's padding, comes after all rows.
template <typename Visit>
void ScanIndices(const TDIB& picture, Visit visit) {
  const std::int32_t w = picture.GetWidth(), h = picture.GetHeight();
  if (picture.GetStorageBitCount() == 8) {
    for (std::int32_t y = 0; y < h; ++y) {
      const std::uint8_t* row = picture.GetScanLine(y);
      for (std::int32_t x = 0; x < w; ++x) {
        if (!visit(row[x])) return;
      }
    }
    return;
  }
  for (std::int32_t y = 0; y < h; ++y) {
    const std::uint8_t* row = picture.GetScanLine(y);
    for (std::int32_t b = 0; b < w / 2; ++b) {
      if (!visit(row[b] >> 4) || !visit(row[b] & 0x0F)) return;
    }
  }
  if (w % 2 == 0) return;
  for (std::int32_t y = 0; y < h; ++y) {
    if (!visit(picture.GetScanLine(y)[w / 2] >> 4)) return;
  }
}

// The indices an index picture of 4 or 8 bits uses, in scan order.
std::vector<std::uint32_t> UsedIndices(const TDIB& picture) {
  const std::uint32_t count = 1u << picture.GetStorageBitCount();
  std::array<bool, 256> seen{};
  std::vector<std::uint32_t> used;
  ScanIndices(picture, [&](std::uint32_t index) {
    if (!seen[index]) {
      seen[index] = true;
      used.push_back(index);
    }
    return used.size() < count;
  });
  return used;
}

// Calls visit(pixel) for every raw pixel value of a picture of 16, 24 or 32 bits in scan order.
template <typename Visit>
void ScanPixels(const TDIB& picture, Visit visit) {
  const int bits = picture.GetStorageBitCount();
  for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
    const std::uint8_t* row = picture.GetScanLine(y);
    for (std::int32_t x = 0; x < picture.GetWidth(); ++x) visit(dibrows::Get(row, bits, x));
  }
}

}  // namespace

std::int32_t TDIBSurface::CountColors() const {
  if (IsEmpty()) return 0;
  switch (GetStorageBitCount()) {
    case 1:
      return IsOneValue(*this) ? 1 : 2;
    case 4:
    case 8:
      return static_cast<std::int32_t>(UsedIndices(*this).size());
    case 16: {
      std::vector<bool> seen(65536);
      std::int32_t count = 0;
      ScanPixels(*this, [&](std::uint32_t pixel) {
        if (!seen[pixel]) {
          seen[pixel] = true;
          ++count;
        }
      });
      return count;
    }
    case 24:
    case 32: {
      // One bit for each of the 2^24 colours, made for this call and freed on every exit.
      std::vector<std::uint64_t> seen(std::size_t{1} << 18);
      std::int32_t count = 0;
      ScanPixels(*this, [&](std::uint32_t pixel) {
        const std::uint32_t colour = pixel & 0xFFFFFF;
        std::uint64_t& word = seen[colour >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (colour & 63);
        if (!(word & bit)) {
          word |= bit;
          ++count;
        }
      });
      return count;
    }
    default:
      return 0;
  }
}

std::int32_t TDIBSurface::GetUsedColors(TDynamicRGBQuadArray& list) const {
  list.clear();
  if (IsEmpty()) return 0;
  const int bits = GetStorageBitCount();
  if (bits == 1) {
    const auto add = [&](std::uint32_t index) { list.push_back(QuadOf(ColorTable[index])); };
    std::array<bool, 2> listed{};
    if (GetWidth() >= 8) {
      const std::uint8_t firstByte = GetScanLine(0)[0];
      if (firstByte != 0) listed[1] = true, add(1);
      if (firstByte != 0xFF) listed[0] = true, add(0);
    } else {
      const std::uint32_t first = GetPixel(0, 0);
      listed[first] = true;
      add(first);
    }
    if (listed[0] && listed[1]) return 2;
    // Only the other index can still be found.
    const std::uint32_t other = listed[0] ? 1 : 0;
    if (!IsOneValue(*this)) add(other);
    return static_cast<std::int32_t>(list.size());
  }
  if (bits == 4 || bits == 8) {
    for (const std::uint32_t index : UsedIndices(*this)) list.push_back(QuadOf(ColorTable[index]));
    return static_cast<std::int32_t>(list.size());
  }
  // Distinct values are found by a hash set, not by searching the list: the list keeps the order
  // in which they first appear.
  std::unordered_set<std::uint32_t> seen;
  ScanPixels(*this, [&](std::uint32_t pixel) {
    if (bits == 24) pixel &= 0xFFFFFF;
    if (!seen.insert(pixel).second) return;
    list.push_back(bits == 16 ? QuadOf(PixelToRGB8(pixel, TLowBits::Zero)) : QuadOfPixel(pixel));
  });
  return static_cast<std::int32_t>(list.size());
}

std::int32_t TDIBSurface::FindUnusedColor() const {
  const int bits = GetStorageBitCount();
  if (bits == 1) {
    if (IsEmpty()) return 0;
    return IsOneValue(*this) ? 1 - static_cast<std::int32_t>(GetPixel(0, 0)) : -1;
  }
  if (bits != 4 && bits != 8) return -1;
  std::array<bool, 256> used{};
  if (!IsEmpty()) {
    for (const std::uint32_t index : UsedIndices(*this)) used[index] = true;
  }
  for (std::int32_t i = 0; i < (1 << bits); ++i) {
    if (!used[i]) return i;
  }
  return -1;
}

}  // namespace orvi
