#pragma once

// The conversion engine's work picture and the engine itself. A TFastDIB is a top-down picture
// made for fast row access: row 0 is the top row and Rows[y] points at it. Its 16- and 32-bit
// pixels are packed by the channel masks that MaskCode names: a decimal number whose hundreds,
// tens and units digits are the red, green and blue bit counts (555, 565, 888; 0 when none
// applies, as at 24 bits and for index pictures).
//
// ConvertFastDIB writes one work picture into another whose size, bit count and masks are set,
// quantising first when the target's table cannot hold the source's colours.

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/dibx.h"

namespace orvi {

// The message of a pixel block that cannot be had.
inline constexpr const char* kFastDIBAllocError = "Can not alloc memory";

// BI_RGB and BI_BITFIELDS, the header's compression for index and 24-bit pictures and for 16- and
// 32-bit ones.
inline constexpr std::uint32_t kBiRgb = 0;
inline constexpr std::uint32_t kBiBitFields = 3;

struct TBitmapInfoHeader {
  std::uint32_t Size = 40;
  std::int32_t Width = 0;
  std::int32_t Height = 0;  // minus AbsHeight: the rows are stored top-down
  std::uint16_t Planes = 1;
  std::uint16_t BitCount = 0;
  std::uint32_t Compression = kBiRgb;
  std::uint32_t SizeImage = 0;
  std::int32_t XPelsPerMeter = 0;
  std::int32_t YPelsPerMeter = 0;
  std::uint32_t ClrUsed = 0;
  std::uint32_t ClrImportant = 0;
};

class TFastDIB {
 public:
  // Create: the empty header, no pixels.
  TFastDIB();
  TFastDIB(const TFastDIB&) = delete;
  TFastDIB& operator=(const TFastDIB&) = delete;
  virtual ~TFastDIB();

  // Nothing when all four are unchanged; otherwise SetInfo, then a cleared pixel block of
  // RowBytes x AbsHeight and its row table. A block that cannot be had (or would pass 2 GiB)
  // raises kFastDIBAllocError and leaves the picture empty. A width or height of 0 or less gives
  // no pixels.
  void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount,
               std::int32_t maskCode);
  // Fills the header, the masks and the shifts. BitCount 0 means the screen's bits per pixel
  // (32 here, there being no screen to ask); MaskCode 0 means, for 16 bits, the screen's layout
  // (ScreenIs565) and, for 32 bits, 888. Given pixel memory of RowBytes x height bytes, builds
  // the row table over it (the caller keeps it alive while the table is used).
  void SetInfo(std::uint8_t* pixels, std::int32_t width, std::int32_t bitCount,
               std::int32_t maskCode, std::int32_t height);
  // The index of a 1-bit (most significant bit first), 4-bit (high nibble first) or 8-bit pixel;
  // 0 for other bit counts. The caller keeps row and column inside the picture.
  std::uint32_t GetPixelIndex(std::int32_t row, std::int32_t column) const;
  // 1 bit: 2, or 0 when both colour entries are equal; 4, 8 and 16 bits: distinct values; 24 and
  // 32 bits: distinct blue, green, red triples. At 4 bits the last pixel of an odd row counts
  // too: left out, a picture one pixel wide would count no colour and pass a table too small.

  std::int32_t CountColors() const;
  // There is no device context to release: the pixels only ever live in the block.
  void FreeDC() {}
  // Frees the pixels and the row table; the header stays.
  void Destroy();

  // The colour of pixel (x, y) as blue, green, red (fourth byte 0): up to 8 bits its colour-table
  // entry, at 16 bits its channels widened by the shifts (low bits 0).
  TRGBQuad ColorAt(std::int32_t x, std::int32_t y) const;
  // A 16-bit word's channels widened to 8 bits by the shifts, low bits 0.
  TRGBQuad Widen(std::uint32_t word) const;
  // 8-bit channels cut to the masks' bit counts and packed (16 and 32 bits).
  std::uint32_t Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) const;

  std::int32_t Width = 0;
  std::int32_t AbsHeight = 0;
  std::int32_t BitCount = 0;
  std::int32_t MaskCode = 0;
  std::int32_t RowBytes = 0;
  std::int32_t RowGap = 0;
  TBitmapInfoHeader Header;
  // The colour table, or for 16 and 32 bits the red, green and blue masks in its first three
  // entries (as little-endian words).
  std::array<TRGBQuad, 256> Colors{};
  std::uint32_t RedMask = 0;
  std::uint32_t GreenMask = 0;
  std::uint32_t BlueMask = 0;
  // Bit counts of the channels and the widening shifts: blue left by BlueShl; green right by
  // GreenShr then left by GreenShl; red right by RedShr then left by RedShl.
  std::int32_t RedBits = 0;
  std::int32_t GreenBits = 0;
  std::int32_t BlueBits = 0;
  std::int32_t BlueShl = 0;
  std::int32_t GreenShr = 0;
  std::int32_t GreenShl = 0;
  std::int32_t RedShr = 0;
  std::int32_t RedShl = 0;
  // Row y's first byte, row 0 the top one.
  std::vector<std::uint8_t*> Rows;

 private:
  std::vector<std::uint8_t> m_bits;
};

// Whether the display stores its 16-bit pixels as 5-6-5 (else 5-5-5), as the host found it;
// true without a host.
bool ScreenIs565();
// 565 or 555 by ScreenIs565.
std::int32_t ScreenMaskCode16();

// Whether a conversion diffuses the errors of the colours it cannot keep.
enum class TDither { Off, On };

// Writes source into dest, whose size (the source's), bit count and masks are set. maxColors is
// the most colours a target of 1 to 8 bits may keep, at least 1: sources with more colours than
// that are quantised first (1 bit: more than 2). TDither::On diffuses the errors of a 24- or 32-bit
// source into a 16-bit target, and of the quantiser's mapping. Targets of other bit counts are
// left as they are; a dest of another size gets nothing.
void ConvertFastDIB(TFastDIB& dest, const TFastDIB& source, TDither dither, std::int32_t maxColors);

}  // namespace orvi
