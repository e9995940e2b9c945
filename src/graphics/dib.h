#pragma once

// The device-independent picture that every image surface is built on: 1, 4, 8, 16, 24 or 32 bits
// per pixel in one buffer of bottom-up rows, a 256-entry colour table for pictures of up to 8 bits
// and the channel masks of 16- and 32-bit pixels. A 15-bit picture is stored at 16 bits with
// 5-5-5 masks and reports 15 from GetBitCount.
//
// Pixel values (what GetPixel gives and SetPixel takes) are raw values of the picture's own format:
//   1, 4, 8 bits   the colour-table index
//   15, 16 bits    the 16-bit word (masks 0x7C00/0x03E0/0x001F or 0xF800/0x07E0/0x001F)
//   24 bits        red shl 16 or green shl 8 or blue (the bytes are stored blue, green, red)
//   32 bits        the 32-bit word: blue, green, red and a fourth byte, low byte first
//
// Depth conversion (SetBitCount) follows one rule: each pixel becomes its colour by PixelToRGB8
// with the low bits filled; to more than 8 bits that colour becomes RGB8ToPixel of it, to 8 bits or
// fewer the index of the nearest of the first 2^bits colour-table entries (least squared RGB
// distance, the lowest index on ties).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/rects.h"

namespace orvi {

class TStream;

// One colour-table entry.
struct TColorEntry {
  std::uint8_t R = 0;
  std::uint8_t G = 0;
  std::uint8_t B = 0;
  bool operator==(const TColorEntry&) const = default;
};

using TColorTable = std::array<TColorEntry, 256>;

// What PixelToRGB8 does with the bits that a 5- or 6-bit component lacks.
enum class TLowBits {
  Zero,  // left 0: 0x1F becomes 0xF8
  Fill,  // set in every non-zero component: 0x1F becomes 0xFF, 0x01 becomes 0x0F
};

// What a present target needs to read the pixel buffer (see graphics/present.h).
struct TDIBInfo {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitCount = 0;    // the stored bit count: 1, 4, 8, 16, 24 or 32
  std::int32_t WidthBytes = 0;  // bytes per row, a multiple of 4
  std::uint32_t RedMask = 0;
  std::uint32_t GreenMask = 0;
  std::uint32_t BlueMask = 0;
  const TColorTable* Colors = nullptr;  // valid while the picture lives and is not resized
};

// The message of a row access outside the picture.
inline constexpr const char* kScanLineError = "Scan line index out of range";
// The message of a bit count other than 1, 4, 8, 15, 16, 24 or 32.
inline constexpr const char* kBitCountError = "Invalid bit count";

// True for the depths a picture can have: 1, 4, 8, 15, 16, 24 and 32.
constexpr bool IsPictureBitCount(std::int32_t bitCount) {
  switch (bitCount) {
    case 1:
    case 4:
    case 8:
    case 15:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}
// The message of a picture whose size cannot be held (more than 2 GiB of pixels).
inline constexpr const char* kImageTooLarge = "Image too large";

class TDIB {
 public:
  // An empty picture (0 x 0) of 8 bits whose colour table is the grey ramp: entry i is (i, i, i).
  TDIB();
  TDIB(const TDIB&) = delete;
  TDIB& operator=(const TDIB&) = delete;
  virtual ~TDIB();

  std::int32_t GetWidth() const { return m_width; }
  std::int32_t GetHeight() const { return m_height; }
  bool IsEmpty() const { return m_width == 0; }
  // 1, 4, 8, 16, 24 or 32.
  std::int32_t GetStorageBitCount() const { return m_bitCount; }
  // 15 when the stored bit count is 16 and the green mask is 0x03E0, else the stored bit count.
  std::int32_t GetBitCount() const;
  std::uint32_t GetRedMask() const { return m_redMask; }
  std::uint32_t GetGreenMask() const { return m_greenMask; }
  std::uint32_t GetBlueMask() const { return m_blueMask; }
  // Bytes per row: the row length rounded up to a multiple of 4.
  std::int32_t GetWidthBytes() const { return m_widthBytes; }
  // The signed distance from row y to row y + 1: rows are stored bottom-up, so it is negative.
  std::ptrdiff_t GetStride() const { return -static_cast<std::ptrdiff_t>(m_widthBytes); }
  // The total size of the pixel buffer in bytes.
  std::int64_t GetImageSize() const { return static_cast<std::int64_t>(m_bits.size()); }
  TRect GetBounds() const { return TRect{0, 0, m_width, m_height}; }

  // The address of row y, row 0 being the top row. Raises kScanLineError for y outside
  // 0..height-1 (and so for every row of an empty picture).
  std::uint8_t* GetScanLine(std::int32_t y);
  const std::uint8_t* GetScanLine(std::int32_t y) const;
  // The start of the pixel buffer, which is the bottom row; null for an empty picture.
  std::uint8_t* GetBits() { return m_bits.empty() ? nullptr : m_bits.data(); }
  const std::uint8_t* GetBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
  TDIBInfo GetInfo() const;

  // Sizes the picture. BitCount 15 gives 5-5-5 masks and the stored bit count 16, 16 gives 5-6-5
  // masks, every other bit count 8-8-8 masks. Nothing happens when width, height, bit count and
  // masks are all unchanged; otherwise the pixels become 0. A width or height of 0 or less
  // empties the picture (it keeps the bit count). The colour table is kept. Raises kBitCountError
  // for another bit count and kImageTooLarge when the buffer would pass 2 GiB.
  virtual void SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount);
  // SetSize with the other dimension and the bit count kept; an empty picture stays empty.
  void SetWidth(std::int32_t width);
  void SetHeight(std::int32_t height);
  // Converts every pixel to the new depth by the rule at the top of this file; the colour table
  // is kept. Nothing happens when GetBitCount already equals it. Raises kBitCountError.
  void SetBitCount(std::int32_t bitCount);
  // Empties the picture; the bit count and colour table are kept.
  virtual void Clear();

  // The colour table. Edits take effect at once; UpdatePalette is the step that applies an
  // edited table, kept for the callers that edit and then apply.
  TColorTable ColorTable;
  void UpdatePalette() {}

  // The raw pixel value at (x, y); 0 outside the picture.
  std::uint32_t GetPixel(std::int32_t x, std::int32_t y) const;
  // Writes the value, cut to the pixel's width; nothing outside the picture.
  void SetPixel(std::int32_t x, std::int32_t y, std::uint32_t value);

  // Components at the format's own precision (5 or 6 bits for 15 and 16 bits, 8 otherwise) to a
  // pixel value; up to 8 bits the nearest colour-table index of (R, G, B) cut to 8 bits.
  std::uint32_t RGBToPixel(std::int32_t r, std::int32_t g, std::int32_t b) const;
  // A pixel value to its components at the format's own precision; up to 8 bits the colour-table
  // entry (an index beyond the table gives black).
  TColorEntry PixelToRGB(std::uint32_t pixel) const;
  // Components of 8 bits to a pixel value: 15 and 16 bits keep the high bits of each, up to 8
  // bits the nearest colour-table index.
  std::uint32_t RGB8ToPixel(std::int32_t r, std::int32_t g, std::int32_t b) const;
  // A pixel value to components of 8 bits.
  TColorEntry PixelToRGB8(std::uint32_t pixel, TLowBits lowBits) const;
  // The index of the nearest of the first 2^bits colour-table entries (all 256 above 8 bits):
  // least squared RGB distance, the lowest index on ties.
  std::uint32_t NearestIndex(std::int32_t r, std::int32_t g, std::int32_t b) const;

  // Becomes a copy of the source: size, format, colour table and pixels.
  void Assign(const TDIB& source);

  // Reads a Windows bitmap file (see graphics/bmp.h) from the stream's position. The picture
  // changes only when the whole file has been read; damaged data raises and leaves it as it was.
  // The pixels read become this picture's buffer: a load holds one new image beside the old one.
  void LoadFromStream(TStream& stream);
  // Writes the picture as a Windows bitmap file at the stream's position.
  void SaveToStream(TStream& stream) const;
  // File names are host paths in UTF-8.
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName) const;

 private:
  // Takes the other picture's pixels, which must have this picture's size and format.
  void TakeBits(TDIB& other) { m_bits.swap(other.m_bits); }

  std::int32_t m_width = 0;
  std::int32_t m_height = 0;
  std::int32_t m_bitCount = 8;
  std::uint32_t m_redMask = 0xFF0000;
  std::uint32_t m_greenMask = 0x00FF00;
  std::uint32_t m_blueMask = 0x0000FF;
  std::int32_t m_widthBytes = 0;
  std::vector<std::uint8_t> m_bits;
  // While LoadFromStream sizes the picture: the pixels read, which SetSize takes when they have
  // the size it needs rather than making a cleared buffer. Null at every other time.
  std::vector<std::uint8_t>* m_incoming = nullptr;
};

// The grey ramp: entry i is (i, i, i).
TColorTable GreyRamp();

}  // namespace orvi
