/*
 * Keeps a drawing surface's pixels in an in-memory image, Image, and answers the base class's
 * questions about depth, masks, pitch and pixels from it. Resizing goes to the image first and
 * then to the base class, so both hold the same dimensions. The shared fills reach the pixels
 * through Lock, GetPixel and SetPixel, while palette calls edit the image's colour table. The
 * present target and the canvas are made on first request, work on that same image, and last until
 * ToMemoryImage drops them.
 */
#include "graphics/dibx_memory.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvi {

TDIBX::TDIBX() {
  Image.SetSize(1, 1, 15);
}

TDIBX::~TDIBX() = default;

std::int32_t TDIBX::GetBitCount() const {
  return Image.GetBitCount();
}

void TDIBX::SetBitCount(std::int32_t bitCount) {
  if (bitCount == GetBitCount()) return;
  Image.SetBitCount(bitCount);
}

std::uint32_t TDIBX::GetRedMask() const {
  return Image.GetRedMask();
}
std::uint32_t TDIBX::GetGreenMask() const {
  return Image.GetGreenMask();
}
std::uint32_t TDIBX::GetBlueMask() const {
  return Image.GetBlueMask();
}
std::int32_t TDIBX::GetPitch() const {
  return static_cast<std::int32_t>(Image.GetStride());
}
std::uint32_t TDIBX::GetPixel(std::int32_t x, std::int32_t y) const {
  return Image.GetPixel(x, y);
}
void TDIBX::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value) {
  Image.SetPixel(x, y, value);
}
std::int32_t TDIBX::GetBlueShift() const {
  return 0;
}
// The shifts are bit counts of the masks, which assumes blue lies lowest, then green, then red
// with no gaps. With 5-6-5 masks green starts at bit 5 and red at 5 + 6 = 11.
std::int32_t TDIBX::GetGreenShift() const {
  return std::popcount(Image.GetBlueMask());
}
std::int32_t TDIBX::GetRedShift() const {
  return std::popcount(Image.GetBlueMask()) + std::popcount(Image.GetGreenMask());
}
std::int32_t TDIBX::GetStorageBitCount() const {
  return Image.GetStorageBitCount();
}

void TDIBX::SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount) {
  Image.SetSize(width, height, bitCount);
  // The base class is given the dimensions the image reports after resizing, not the ones
  // requested.
  TCustomDIBX::SetSize(Image.GetWidth(), Image.GetHeight(), bitCount);
}

// Returns the address of the byte that holds pixel (x, y), or null when the image is empty or the
// point lies outside it. Below 8 bits several pixels share that byte: at 4 bits x = 5 gives byte
// 2, which also holds x = 4.
std::uint8_t* TDIBX::Lock(std::int32_t x, std::int32_t y) {
  if (Image.IsEmpty() || x < 0 || y < 0 || x >= Image.GetWidth() || y >= Image.GetHeight()) {
    return nullptr;
  }
  std::uint8_t* row = Image.GetScanLine(y);
  switch (Image.GetStorageBitCount()) {
    case 1:
      return row + x / 8;
    case 4:
      return row + x / 2;
    case 8:
      return row + x;
    case 16:
      return row + 2 * static_cast<std::ptrdiff_t>(x);
    case 24:
      return row + 3 * static_cast<std::ptrdiff_t>(x);
    default:
      return row + 4 * static_cast<std::ptrdiff_t>(x);
  }
}

// The surface keeps ownership of the target and returns the same one on later calls, until
// ToMemoryImage destroys it.
TPresentTarget* TDIBX::GetDC() {
  if (!m_dc) m_dc = std::make_unique<TDIBPresentTarget>(Image);
  return m_dc.get();
}

TCanvas* TDIBX::GetCanvas() {
  if (!m_canvas) m_canvas = std::make_unique<TDIBCanvas>(Image);
  return m_canvas.get();
}

// Takes a colour with red in the low byte and drops the low bits of each channel that do not fit.
// With 5-6-5 masks, 0x4080FF has red 255, green 128 and blue 64, which become 31, 32 and 8 and
// pack to 0xFC08. A negative colour gives all bits set, and at 8 bits or fewer the value passes
// through as a palette index.
std::uint32_t TDIBX::ColorToPixel(std::int32_t color) const {
  if (color < 0) return 0xFFFFFFFF;
  std::int32_t redBits, greenBits, blueBits;
  switch (GetBitCount()) {
    case 15:
      redBits = greenBits = blueBits = 5;
      break;
    case 16:
      redBits = blueBits = 5;
      greenBits = 6;
      break;
    case 24:
    case 32:
      redBits = greenBits = blueBits = 8;
      break;
    default:
      return static_cast<std::uint32_t>(color);
  }
  const auto c = static_cast<std::uint32_t>(color);
  const std::uint32_t red = c & 0xFF, green = (c >> 8) & 0xFF, blue = (c >> 16) & 0xFF;
  return ((red >> (8 - redBits)) << GetRedShift()) |
         ((green >> (8 - greenBits)) << GetGreenShift()) | (blue >> (8 - blueBits));
}

// Up to 16 bits of storage this writes the whole buffer and ignores the clip; deeper surfaces go
// through FillRect, which cuts the rectangle to the clip first.
void TDIBX::Fill(std::uint32_t pixel) {
  std::uint8_t* bits = Image.GetBits();
  const auto size = static_cast<std::size_t>(Image.GetImageSize());
  switch (Image.GetStorageBitCount()) {
    case 1:
      if (bits != nullptr) std::memset(bits, pixel != 0 ? 0xFF : 0, size);
      return;
    case 4:
      // Both halves of the byte must carry the index, so 5 becomes 0x55; an index above 15 would
      // spill into the neighbouring pixel.
      if (bits != nullptr) std::memset(bits, static_cast<std::uint8_t>(pixel | (pixel << 4)), size);
      return;
    case 8:
      if (bits != nullptr) std::memset(bits, static_cast<std::uint8_t>(pixel), size);
      return;
    case 16:
      for (std::size_t i = 0; i + 1 < size; i += 2) {
        // Low byte first, the order in which FillRect also lays out a pixel.
        bits[i] = static_cast<std::uint8_t>(pixel);
        bits[i + 1] = static_cast<std::uint8_t>(pixel >> 8);
      }
      return;
    default:
      FillRect(GetBoundsRect(), pixel);
      return;
  }
}

void TDIBX::Clear() {
  TCustomDIBX::Clear();
  Image.SetSize(8, 8, Image.GetBitCount());
}

void TDIBX::GetPalette(TPalette& entries) const {
  GetPaletteEntries(entries, 0, 256);
}

void TDIBX::GetPaletteEntries(std::span<TRGBQuad> entries, std::int32_t start,
                              std::int32_t count) const {
  if (start < 0 || count <= 0 || start >= 256) return;
  // The count is cut to the table's end and to the caller's span: start 250 with count 10 copies
  // at most 6 entries.
  const std::int32_t n = std::min(
      {count, 256 - start, static_cast<std::int32_t>(std::min<std::size_t>(entries.size(), 256))});
  for (std::int32_t i = 0; i < n; ++i) {
    const TColorEntry& c = Image.ColorTable[start + i];
    // The span is filled from its own index 0, whatever start is, and the fourth byte is always 0.
    entries[i] = TRGBQuad{c.B, c.G, c.R, 0};
  }
}

void TDIBX::SetPalette(const TPalette& entries) {
  SetPaletteEntries(entries, 0, 256);
}

void TDIBX::SetPaletteEntries(std::span<const TRGBQuad> entries, std::int32_t start,
                              std::int32_t count) {
  if (start < 0 || count <= 0 || start >= 256) return;
  const std::int32_t n = std::min(
      {count, 256 - start, static_cast<std::int32_t>(std::min<std::size_t>(entries.size(), 256))});
  for (std::int32_t i = 0; i < n; ++i) {
    Image.ColorTable[start + i] = TColorEntry{entries[i].Red, entries[i].Green, entries[i].Blue};
  }
  // Called once, after the whole range is in the table, so the image does not update from a
  // half-written palette.
  Image.UpdatePalette();
}

void TDIBX::StretchToDC(TPresentTarget& dc, std::int32_t destX, std::int32_t destY,
                        std::int32_t destW, std::int32_t destH, std::int32_t srcX,
                        std::int32_t srcY, std::int32_t srcW, std::int32_t srcH) {
  if (IsEmpty()) return;
  Image.StretchToDC(dc, destX, destY, destW, destH, srcX, srcY, srcW, srcH);
}

// Destroys the cached canvas and target but leaves the pixels alone. Pointers obtained earlier
// from GetDC or GetCanvas dangle after this; the next call to either builds a new object.
void TDIBX::ToMemoryImage() {
  m_canvas.reset();
  m_dc.reset();
}

}  // namespace orvi
