// The conversion engine's work picture: its header, masks, pixel block and row table.

#include "graphics/fastdib.h"

#include <new>

#include "core/errors.h"
#include "graphics/dib_rows.h"
#include "graphics/graphics_settings.h"

namespace orvi {

namespace {

// The same ceiling as the image surface's: more than 2 GiB of pixels is refused.
constexpr std::int64_t kMaxBlockBytes = std::int64_t{1} << 31;

// Gives the channel's mask in place: 5 bits shifted by 11 make 0xF800. The bit count must stay
// below 32; here it is one decimal digit of a mask code.
std::uint32_t MaskOf(std::int32_t bits, std::int32_t shift) {
  return ((1u << bits) - 1) << shift;
}

// Stores the low byte first, so 0xF800 becomes the bytes 00 F8 00 00.
void PutWord(TRGBQuad& entry, std::uint32_t word) {
  entry = TRGBQuad{static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
                   static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

}  // namespace

bool ScreenIs565() {
  return GraphicsSettings.Screen16Is565;
}

// SetInfo asks for this once per layout, so a later change of the setting leaves pictures already
// laid out as they are.
std::int32_t ScreenMaskCode16() {
  return ScreenIs565() ? 565 : 555;
}

TFastDIB::TFastDIB() = default;

TFastDIB::~TFastDIB() {
  Destroy();
}

// Works out the whole layout from the arguments and points Rows into the caller's block without
// copying it or touching m_bits. The block must therefore outlive the use of Rows. With null
// pixels only the measurements are set, which SetSize uses to learn the byte count before
// allocating.
void TFastDIB::SetInfo(std::uint8_t* pixels, std::int32_t width, std::int32_t bitCount,
                       std::int32_t maskCode, std::int32_t height) {
  if (bitCount == 0) bitCount = 32;
  if (maskCode == 0) {
    if (bitCount == 16) maskCode = ScreenMaskCode16();
    if (bitCount == 32) maskCode = 888;
  }
  if (bitCount != 16 && bitCount != 32) maskCode = 0;
  Width = width < 0 ? 0 : width;
  AbsHeight = height < 0 ? -height : height;
  BitCount = bitCount;
  MaskCode = maskCode;
  // Rows are padded to 4 bytes, and RowGap is the unused tail: 5 pixels of 16 bits fill 10 bytes,
  // so RowBytes is 12 and RowGap 2.
  RowBytes =
      static_cast<std::int32_t>(((static_cast<std::int64_t>(bitCount) * Width + 31) / 32) * 4);
  RowGap =
      RowBytes - static_cast<std::int32_t>((static_cast<std::int64_t>(bitCount) * Width + 7) / 8);

  // The decimal digits of the code are the bits of red, green and blue. 565 gives RedShr 11,
  // GreenShr 5, RedShl and BlueShl 3, GreenShl 2, and the masks 0xF800, 0x07E0 and 0x001F.
  RedBits = maskCode / 100 % 10;
  GreenBits = maskCode / 10 % 10;
  BlueBits = maskCode % 10;
  BlueShl = 8 - BlueBits;
  GreenShr = BlueBits;
  GreenShl = 8 - GreenBits;
  RedShr = BlueBits + GreenBits;
  RedShl = 8 - RedBits;
  RedMask = maskCode ? MaskOf(RedBits, RedShr) : 0;
  GreenMask = maskCode ? MaskOf(GreenBits, GreenShr) : 0;
  BlueMask = maskCode ? MaskOf(BlueBits, 0) : 0;

  Header = TBitmapInfoHeader{};
  // A negative height marks a top-down bitmap, matching Rows, where row 0 lies first in memory.
  Header.Width = Width;
  Header.Height = -AbsHeight;
  Header.BitCount = static_cast<std::uint16_t>(bitCount);
  Header.Compression = maskCode ? kBiBitFields : kBiRgb;
  Header.SizeImage = static_cast<std::uint32_t>(static_cast<std::int64_t>(RowBytes) * AbsHeight);
  // With bit fields the first three colour entries carry the channel masks; without a mask code
  // the palette is left untouched.
  if (maskCode) {
    PutWord(Colors[0], RedMask);
    PutWord(Colors[1], GreenMask);
    PutWord(Colors[2], BlueMask);
  }

  Rows.clear();
  if (pixels == nullptr) return;
  Rows.resize(static_cast<std::size_t>(AbsHeight));
  for (std::int32_t y = 0; y < AbsHeight; ++y) {
    Rows[static_cast<std::size_t>(y)] = pixels + static_cast<std::ptrdiff_t>(y) * RowBytes;
  }
}

void TFastDIB::SetSize(std::int32_t width, std::int32_t height, std::int32_t bitCount,
                       std::int32_t maskCode) {
  // A call that matches the current shape keeps the block and its pixels; otherwise the new block
  // starts zeroed. The m_bits test matters because Destroy leaves the measurements standing.
  if (width == Width && height == AbsHeight && bitCount == BitCount && maskCode == MaskCode &&
      !m_bits.empty())
    return;
  // The old block goes before the new one is requested, so the two are not held together, and a
  // failed request loses the old picture.
  Destroy();
  if (width <= 0 || height <= 0) {
    SetInfo(nullptr, 0, bitCount, maskCode, 0);
    return;
  }
  // A row past the ceiling is refused before its length is counted in 32 bits.
  if (static_cast<std::int64_t>(bitCount == 0 ? 32 : bitCount) * width / 8 > kMaxBlockBytes) {
    SetInfo(nullptr, 0, bitCount, maskCode, 0);
    throw EOrviError(kFastDIBAllocError);
  }
  SetInfo(nullptr, width, bitCount, maskCode, height);
  const std::int64_t bytes = static_cast<std::int64_t>(RowBytes) * AbsHeight;
  try {
    // Thrown here so that an oversized block and a failed allocation share one handler, which
    // leaves an empty picture before raising the error.
    if (bytes > kMaxBlockBytes) throw std::bad_alloc();
    m_bits.assign(static_cast<std::size_t>(bytes), 0);
  } catch (const std::bad_alloc&) {
    Destroy();
    SetInfo(nullptr, 0, bitCount, maskCode, 0);
    throw EOrviError(kFastDIBAllocError);
  }
  SetInfo(m_bits.data(), width, bitCount, maskCode, height);
}

void TFastDIB::Destroy() {
  FreeDC();
  // Swapping with an empty vector gives the memory back, where clear would keep the capacity.
  std::vector<std::uint8_t>().swap(m_bits);
  std::vector<std::uint8_t*>().swap(Rows);
}

// Neither row nor column is checked, and depths without a palette give 0.
std::uint32_t TFastDIB::GetPixelIndex(std::int32_t row, std::int32_t column) const {
  switch (BitCount) {
    case 1:
    case 4:
    case 8:
      return dibrows::Get(Rows[static_cast<std::size_t>(row)], BitCount, column);
    default:
      return 0;
  }
}

// The low bits lost in packing come back as zeros, so the 565 word 0xFFFF widens to red 248, green
// 252, blue 248.
TRGBQuad TFastDIB::Widen(std::uint32_t word) const {
  return TRGBQuad{static_cast<std::uint8_t>((word & BlueMask) << BlueShl),
                  static_cast<std::uint8_t>(((word & GreenMask) >> GreenShr) << GreenShl),
                  static_cast<std::uint8_t>(((word & RedMask) >> RedShr) << RedShl), 0};
}

// Drops each channel's low bits and sets the rest in place: in 565, (255, 128, 0) becomes 31, 32
// and 0, or 0xFC00. Channels must be 0 to 255, since a larger value would spill into its
// neighbour.
std::uint32_t TFastDIB::Pack(std::uint32_t r, std::uint32_t g, std::uint32_t b) const {
  return ((r >> RedShl) << RedShr) | ((g >> GreenShl) << GreenShr) | (b >> BlueShl);
}

TRGBQuad TFastDIB::ColorAt(std::int32_t x, std::int32_t y) const {
  const std::uint8_t* row = Rows[static_cast<std::size_t>(y)];
  switch (BitCount) {
    case 1:
    case 4:
    case 8: {
      TRGBQuad c = Colors[dibrows::Get(row, BitCount, x)];
      // Cleared so that palette colours come back in the same form as those of the deeper formats.
      c.Reserved = 0;
      return c;
    }
    case 16:
      return Widen(dibrows::Get(row, 16, x));
    case 24:
    case 32: {
      const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * (BitCount / 8);
      return TRGBQuad{p[0], p[1], p[2], 0};
    }
    default:
      return TRGBQuad{};
  }
}

std::int32_t TFastDIB::CountColors() const {
  if (Rows.empty() || Width == 0) return 0;
  switch (BitCount) {
    case 1:
      return Colors[0] == Colors[1] ? 0 : 2;
    case 4: {
      // Counts the distinct indices in use, so two entries of equal colour count twice.
      std::array<bool, 16> seen{};
      std::int32_t count = 0;
      for (const std::uint8_t* row : Rows) {
        for (std::int32_t x = 0; x < Width; ++x) {
          const std::uint32_t n = dibrows::Get(row, 4, x);
          if (!seen[n]) seen[n] = true, ++count;
        }
      }
      return count;
    }
    case 8:
    case 16: {
      std::vector<bool> seen(BitCount == 8 ? 256 : 65536);
      std::int32_t count = 0;
      for (const std::uint8_t* row : Rows) {
        for (std::int32_t x = 0; x < Width; ++x) {
          const std::uint32_t v = dibrows::Get(row, BitCount, x);
          if (!seen[v]) seen[v] = true, ++count;
        }
      }
      return count;
    }
    case 24:
    case 32: {
      // One bit for each of the 2^24 colours, made for this call.
      std::vector<std::uint64_t> seen(std::size_t{1} << 18);
      std::int32_t count = 0;
      for (const std::uint8_t* row : Rows) {
        for (std::int32_t x = 0; x < Width; ++x) {
          // The top byte of a 32-bit pixel is masked off, so pixels differing only there count as
          // one colour and the index stays within the table. Colour 65 is bit 1 of word 1.
          const std::uint32_t c = dibrows::Get(row, BitCount, x) & 0xFFFFFF;
          const std::uint64_t bit = std::uint64_t{1} << (c & 63);
          if (!(seen[c >> 6] & bit)) seen[c >> 6] |= bit, ++count;
        }
      }
      return count;
    }
    default:
      return 0;
  }
}

}  // namespace orvi
