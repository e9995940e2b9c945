#include "graphics/bmp.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/streams.h"

namespace orvi {

namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_RLE8 = 1;
constexpr std::uint32_t BI_RLE4 = 2;
constexpr std::uint32_t BI_BITFIELDS = 3;

constexpr std::int64_t kFileHeaderSize = 14;
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;

[[noreturn]] void Damaged() {
  throw EOrviError(kDamagedData);
}

[[noreturn]] void Unsupported() {
  throw EOrviError(kBmpUnsupported);
}

std::uint32_t ReadU32(TStream& s) {
  return static_cast<std::uint32_t>(StreamReadInt(s));
}

std::uint16_t ReadU16(TStream& s) {
  return static_cast<std::uint16_t>(StreamReadWord(s));
}

void WriteU16(TStream& s, std::uint16_t value) {
  WriteStreamByte(s, static_cast<std::uint8_t>(value));
  WriteStreamByte(s, static_cast<std::uint8_t>(value >> 8));
}

void WriteU32(TStream& s, std::uint32_t value) {
  WriteStreamInt(s, static_cast<std::int32_t>(value));
}

// One channel of a bit-field pixel: where it sits and how wide it is.
struct TChannel {
  std::uint32_t Mask = 0;
  int Shift = 0;
  int Bits = 0;

  // The channel scaled to 8 bits, rounded to nearest: a 4-bit 0x8 becomes 0x88.
  std::uint8_t Extract(std::uint32_t pixel) const {
    if (Bits == 0) return 0;
    const std::uint64_t max = (std::uint64_t{1} << Bits) - 1;
    const std::uint64_t v = (pixel & Mask) >> Shift;
    return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
  }
};

// A mask is valid when its set bits are one run inside the pixel.
bool MakeChannel(std::uint32_t mask, int bitCount, TChannel& channel) {
  channel = TChannel{mask, 0, 0};
  if (mask == 0) return true;
  if (bitCount == 16 && mask > 0xFFFF) return false;
  channel.Shift = std::countr_zero(mask);
  const std::uint32_t run = mask >> channel.Shift;
  if ((run & (run + 1)) != 0) return false;  // not contiguous
  channel.Bits = std::popcount(run);
  return true;
}

// What the reader learned from the headers.
struct TBmpLayout {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  bool TopDown = false;
  int Bits = 0;
  std::uint32_t Compression = BI_RGB;
  std::uint32_t SizeImage = 0;
  std::uint32_t Masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
  bool HasAlphaMask = false;
  std::int64_t PaletteStart = 0;  // relative to the start of the file
  int PaletteEntrySize = 4;
  std::int64_t PaletteEntries = 0;
  std::int64_t PixelOffset = 0;
};

// How the rows of the file become rows of the picture.
enum class TRowCopy {
  Raw,       // the bytes as they are
  Fields16,  // 16-bit bit fields of other masks, to 24 bits
  Fields32,  // 32-bit bit fields of other masks, rearranged
};

TBmpLayout ReadHeaders(TStream& stream, std::int64_t total) {
  if (total < 2) throw EOrviError(kBmpNotBitmap);
  const std::uint8_t b = StreamReadByte(stream);
  const std::uint8_t m = StreamReadByte(stream);
  if (b != 'B' || m != 'M') throw EOrviError(kBmpNotBitmap);
  if (total < kFileHeaderSize + 4) Damaged();
  ReadU32(stream);  // the file size: often wrong, the stream's own size counts
  ReadU32(stream);  // reserved
  TBmpLayout layout;
  layout.PixelOffset = ReadU32(stream);
  const std::uint32_t headerSize = ReadU32(stream);
  switch (headerSize) {
    case kCoreHeaderSize:
    case kInfoHeaderSize:
    case 52:
    case 56:
    case 108:
    case 124:
      break;
    default:
      Unsupported();
  }
  std::int64_t headerEnd = kFileHeaderSize + headerSize;
  if (headerEnd > total) Damaged();

  std::int64_t width, height;
  std::uint32_t colorsUsed = 0;
  if (headerSize == kCoreHeaderSize) {
    width = ReadU16(stream);
    height = ReadU16(stream);
    ReadU16(stream);  // planes
    layout.Bits = ReadU16(stream);
    layout.PaletteEntrySize = 3;
    if (layout.Bits != 1 && layout.Bits != 4 && layout.Bits != 8 && layout.Bits != 24) {
      Unsupported();
    }
  } else {
    width = StreamReadInt(stream);
    height = StreamReadInt(stream);
    ReadU16(stream);  // planes
    layout.Bits = ReadU16(stream);
    layout.Compression = ReadU32(stream);
    layout.SizeImage = ReadU32(stream);
    ReadU32(stream);  // pixels per metre, x
    ReadU32(stream);  // pixels per metre, y
    colorsUsed = ReadU32(stream);
    ReadU32(stream);  // important colours
    if (headerSize >= 52) {
      for (int i = 0; i < 3; ++i) layout.Masks[i] = ReadU32(stream);
    }
    if (headerSize >= 56) {
      layout.Masks[3] = ReadU32(stream);
      layout.HasAlphaMask = layout.Masks[3] != 0;
    }
    switch (layout.Bits) {
      case 1:
      case 4:
      case 8:
      case 16:
      case 24:
      case 32:
        break;
      case 0:  // the pixels are a JPEG or PNG stream
      case 2:
      case 64:
        Unsupported();
      default:
        Damaged();
    }
    switch (layout.Compression) {
      case BI_RGB:
        break;
      case BI_RLE8:
        if (layout.Bits != 8) Damaged();
        break;
      case BI_RLE4:
        if (layout.Bits != 4) Damaged();
        break;
      case BI_BITFIELDS:
        if (layout.Bits != 16 && layout.Bits != 32) Damaged();
        if (headerSize == kInfoHeaderSize) {
          // The masks follow the 40-byte header, before the colour table.
          if (headerEnd + 12 > total) Damaged();
          for (int i = 0; i < 3; ++i) layout.Masks[i] = ReadU32(stream);
          headerEnd += 12;
        }
        break;
      default:
        Unsupported();
    }
  }
  layout.TopDown = height < 0;
  if (layout.TopDown) height = -height;
  if (width < 1 || width > kBmpMaxDimension || height < 1 || height > kBmpMaxDimension) Damaged();
  // Run-length data is drawn bottom-up by its nature; a top-down one cannot be right.
  if (layout.TopDown && (layout.Compression == BI_RLE8 || layout.Compression == BI_RLE4)) {
    Damaged();
  }
  layout.Width = static_cast<std::int32_t>(width);
  layout.Height = static_cast<std::int32_t>(height);

  const std::int64_t maxColors = std::int64_t{1} << std::min(layout.Bits, 32);
  if (colorsUsed > maxColors) Damaged();
  if (layout.PixelOffset < headerEnd || layout.PixelOffset >= total) Damaged();
  layout.PaletteStart = headerEnd;
  if (layout.Bits <= 8) {
    const std::int64_t declared = colorsUsed != 0 ? colorsUsed : maxColors;
    // The pixel offset is authoritative: a table that would run into the pixels is cut there.
    const std::int64_t room = (layout.PixelOffset - headerEnd) / layout.PaletteEntrySize;
    layout.PaletteEntries = std::min(declared, room);
  }

  // The pixel data is checked here, before anything is sized, so that a few bytes that claim a
  // large picture are refused without its storage ever existing.
  if (layout.Compression == BI_RLE8 || layout.Compression == BI_RLE4) {
    // Run-length data has no bound tied to the picture's size: an end-of-picture code, or data
    // that simply stops, leaves every row not reached at index 0, so two bytes (even one) are a
    // whole picture of any size. The pixel offset inside the data, checked above, is all that can
    // be asked; what such a picture costs is bounded by the largest dimensions at 8 bits.
  } else {
    // The last row may lack its padding; every other byte must be there. At most 16384 rows of
    // at most 65536 bytes: the product fits 64 bits.
    const std::int64_t rowBits = static_cast<std::int64_t>(layout.Width) * layout.Bits;
    const std::int64_t rowBytes = (rowBits + 31) / 32 * 4;
    const std::int64_t usedBytes = (rowBits + 7) / 8;
    if (rowBytes * (layout.Height - 1) + usedBytes > total - layout.PixelOffset) Damaged();
  }

  if (layout.Compression == BI_BITFIELDS) {
    TChannel c[4];
    for (int i = 0; i < 4; ++i) {
      if (!MakeChannel(layout.Masks[i], layout.Bits, c[i])) Damaged();
    }
    const int channels = layout.HasAlphaMask ? 4 : 3;
    for (int i = 0; i < channels; ++i) {
      for (int j = i + 1; j < channels; ++j) {
        if ((layout.Masks[i] & layout.Masks[j]) != 0) Damaged();
      }
    }
  }
  return layout;
}

// The pixels of one uncompressed row of the file into one row of the picture.
void CopyRow(const std::uint8_t* in, std::uint8_t* out, std::int32_t width, TRowCopy copy,
             std::int64_t usedBytes, const TChannel (&c)[4]) {
  switch (copy) {
    case TRowCopy::Raw:
      std::memcpy(out, in, static_cast<std::size_t>(usedBytes));
      break;
    case TRowCopy::Fields16:
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t p = in[2 * x] | (in[2 * x + 1] << 8);
        out[3 * x] = c[2].Extract(p);
        out[3 * x + 1] = c[1].Extract(p);
        out[3 * x + 2] = c[0].Extract(p);
      }
      break;
    case TRowCopy::Fields32:
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint8_t* q = in + 4 * static_cast<std::ptrdiff_t>(x);
        const std::uint32_t p =
            q[0] | (q[1] << 8) | (q[2] << 16) | (static_cast<std::uint32_t>(q[3]) << 24);
        std::uint8_t* o = out + 4 * static_cast<std::ptrdiff_t>(x);
        o[0] = c[2].Extract(p);
        o[1] = c[1].Extract(p);
        o[2] = c[0].Extract(p);
        o[3] = c[3].Extract(p);
      }
      break;
  }
}

// The rows, which ReadHeaders found whole in the data, into the picture. Rows that need no
// conversion are read straight into the picture's own rows; the padding there stays 0.
void ReadUncompressed(TStream& stream, const TBmpLayout& layout, TDIB& dib, TRowCopy copy) {
  const std::int64_t rowBits = static_cast<std::int64_t>(layout.Width) * layout.Bits;
  const std::int64_t rowBytes = (rowBits + 31) / 32 * 4;
  const std::int64_t usedBytes = (rowBits + 7) / 8;
  TChannel c[4];
  for (int i = 0; i < 4; ++i) MakeChannel(layout.Masks[i], layout.Bits, c[i]);
  if (!layout.HasAlphaMask) c[3] = TChannel{};
  std::vector<std::uint8_t> row;
  if (copy != TRowCopy::Raw) row.resize(static_cast<std::size_t>(usedBytes));
  for (std::int32_t i = 0; i < layout.Height; ++i) {
    const std::int32_t y = layout.TopDown ? i : layout.Height - 1 - i;
    std::uint8_t* line = dib.GetScanLine(y);
    if (copy == TRowCopy::Raw) {
      stream.ReadBuffer(line, usedBytes);
    } else {
      stream.ReadBuffer(row.data(), usedBytes);
      CopyRow(row.data(), line, layout.Width, copy, usedBytes, c);
    }
    if (i + 1 < layout.Height) stream.Seek(rowBytes - usedBytes, soFromCurrent);
  }
}

// Data read from the stream in small pieces, so that run-length data is never held whole beside
// the picture it makes.
class TChunkReader {
 public:
  TChunkReader(TStream& stream, std::int64_t size) : m_stream(stream), m_unread(size) {}

  // The bytes not yet taken.
  std::int64_t Left() const { return m_unread + static_cast<std::int64_t>(m_end - m_at); }

  // The next n bytes, n being at most Left().
  void Take(std::uint8_t* out, std::size_t n) {
    assert(static_cast<std::int64_t>(n) <= Left());
    while (n > 0) {
      if (m_at == m_end) Fill();
      const std::size_t part = std::min(n, m_end - m_at);
      std::memcpy(out, m_buffer + m_at, part);
      m_at += part;
      out += part;
      n -= part;
    }
  }

  // Passes over n bytes, n being at most Left().
  void Skip(std::int64_t n) {
    assert(n <= Left());
    while (n > 0) {
      if (m_at == m_end) Fill();
      const std::size_t part = std::min(static_cast<std::size_t>(n), m_end - m_at);
      m_at += part;
      n -= static_cast<std::int64_t>(part);
    }
  }

 private:
  void Fill() {
    const auto part = static_cast<std::size_t>(
        std::min<std::int64_t>(m_unread, static_cast<std::int64_t>(sizeof m_buffer)));
    m_stream.ReadBuffer(m_buffer, static_cast<std::int64_t>(part));
    m_unread -= static_cast<std::int64_t>(part);
    m_at = 0;
    m_end = part;
  }

  TStream& m_stream;
  std::int64_t m_unread;  // in the stream, after the buffer
  std::uint8_t m_buffer[4096];
  std::size_t m_at = 0;
  std::size_t m_end = 0;
};

// Run-length data: pairs (count, index) are runs; (0, 0) ends a row, (0, 1) the picture, (0, 2,
// dx, dy) moves right and up; (0, n >= 3) is followed by n literal pixels padded to a 16-bit
// boundary. 4-bit runs alternate the two nibbles of the index byte, high first.
void ReadRunLength(TStream& stream, const TBmpLayout& layout, std::int64_t total, TDIB& dib) {
  std::int64_t end = total;
  if (layout.SizeImage != 0) end = std::min(end, layout.PixelOffset + layout.SizeImage);
  TChunkReader data(stream, end - layout.PixelOffset);

  const bool four = layout.Compression == BI_RLE4;
  const std::int64_t width = layout.Width, height = layout.Height;
  std::int64_t x = 0, row = 0;  // row counts from the bottom
  auto put = [&](std::uint32_t index) {
    const auto y = static_cast<std::int32_t>(height - 1 - row);
    std::uint8_t* line = dib.GetScanLine(y);
    if (four) {
      std::uint8_t& byte = line[x >> 1];
      byte = (x & 1) ? static_cast<std::uint8_t>((byte & 0xF0) | index)
                     : static_cast<std::uint8_t>((byte & 0x0F) | (index << 4));
    } else {
      line[x] = static_cast<std::uint8_t>(index);
    }
    ++x;
  };
  // A run or literal of n pixels must fit what is left of a row inside the picture.
  auto room = [&](std::int64_t n) {
    if (row >= height || x + n > width) Damaged();
  };
  std::uint8_t code[2];
  std::uint8_t literal[255];
  while (data.Left() >= 2) {
    data.Take(code, 2);
    const std::uint8_t count = code[0], value = code[1];
    if (count != 0) {
      room(count);
      for (int k = 0; k < count; ++k) {
        put(four ? ((k & 1) ? value & 0x0F : value >> 4) : value);
      }
      continue;
    }
    if (value == 0) {  // end of row
      x = 0;
      ++row;
    } else if (value == 1) {  // end of picture
      return;
    } else if (value == 2) {  // delta
      if (data.Left() < 2) Damaged();
      data.Take(code, 2);
      x += code[0];
      row += code[1];
      if (x > width || row > height) Damaged();
    } else {  // literal pixels
      const std::size_t bytes = four ? (value + 1u) / 2 : value;
      if (data.Left() < static_cast<std::int64_t>(bytes)) Damaged();
      room(value);
      data.Take(literal, bytes);
      for (int k = 0; k < value; ++k) {
        put(four ? ((k & 1) ? literal[k / 2] & 0x0F : literal[k / 2] >> 4) : literal[k]);
      }
      // The padding to a 16-bit boundary may be missing at the end of the data.
      data.Skip(std::min<std::int64_t>(bytes & 1, data.Left()));
    }
  }
  // Data that ends without the end-of-picture code ends the picture there.
}

}  // namespace

void ReadBmp(TStream& stream, TDIB& dib) {
  const std::int64_t start = stream.GetPosition();
  const std::int64_t total = stream.GetSize() - start;
  const TBmpLayout layout = ReadHeaders(stream, total);

  int bitCount = layout.Bits;
  TRowCopy copy = TRowCopy::Raw;
  if (layout.Bits == 16) {
    bitCount = 15;
    if (layout.Compression == BI_BITFIELDS) {
      const std::uint32_t* k = layout.Masks;
      if (k[0] == 0xF800 && k[1] == 0x07E0 && k[2] == 0x001F) {
        bitCount = 16;
      } else if (!(k[0] == 0x7C00 && k[1] == 0x03E0 && k[2] == 0x001F)) {
        bitCount = 24;
        copy = TRowCopy::Fields16;
      }
    }
  } else if (layout.Bits == 32 && layout.Compression == BI_BITFIELDS) {
    const std::uint32_t* k = layout.Masks;
    if (!(k[0] == 0xFF0000 && k[1] == 0x00FF00 && k[2] == 0x0000FF)) copy = TRowCopy::Fields32;
  }

  dib.SetSize(layout.Width, layout.Height, bitCount);
  dib.ColorTable = GreyRamp();
  stream.SetPosition(start + layout.PaletteStart);
  for (std::int64_t i = 0; i < layout.PaletteEntries; ++i) {
    TColorEntry& e = dib.ColorTable[static_cast<std::size_t>(i)];
    e.B = StreamReadByte(stream);
    e.G = StreamReadByte(stream);
    e.R = StreamReadByte(stream);
    if (layout.PaletteEntrySize == 4) StreamReadByte(stream);
  }
  dib.UpdatePalette();

  stream.SetPosition(start + layout.PixelOffset);
  if (layout.Compression == BI_RLE8 || layout.Compression == BI_RLE4) {
    ReadRunLength(stream, layout, total, dib);
  } else {
    ReadUncompressed(stream, layout, dib, copy);
  }
}

void WriteBmp(TStream& stream, const TDIB& dib) {
  if (dib.IsEmpty()) throw EOrviError(kBmpEmpty);
  const int bits = dib.GetStorageBitCount();
  const bool fields = dib.GetBitCount() == 16;
  const std::uint32_t colors = bits <= 8 ? 1u << bits : 0;
  const std::uint32_t offset = static_cast<std::uint32_t>(kFileHeaderSize) + kInfoHeaderSize +
                               (fields ? 12 : 0) + colors * 4;
  const auto imageSize = static_cast<std::uint32_t>(dib.GetImageSize());

  stream.WriteBuffer("BM", 2);
  WriteU32(stream, offset + imageSize);
  WriteU32(stream, 0);
  WriteU32(stream, offset);

  WriteU32(stream, kInfoHeaderSize);
  WriteU32(stream, static_cast<std::uint32_t>(dib.GetWidth()));
  WriteU32(stream, static_cast<std::uint32_t>(dib.GetHeight()));
  WriteU16(stream, 1);
  WriteU16(stream, static_cast<std::uint16_t>(bits));
  WriteU32(stream, fields ? BI_BITFIELDS : BI_RGB);
  WriteU32(stream, imageSize);
  WriteU32(stream, 0);
  WriteU32(stream, 0);
  WriteU32(stream, 0);  // colours used: all 2^bits
  WriteU32(stream, 0);
  if (fields) {
    WriteU32(stream, dib.GetRedMask());
    WriteU32(stream, dib.GetGreenMask());
    WriteU32(stream, dib.GetBlueMask());
  }
  for (std::uint32_t i = 0; i < colors; ++i) {
    const TColorEntry& e = dib.ColorTable[i];
    const std::uint8_t quad[4] = {e.B, e.G, e.R, 0};
    stream.WriteBuffer(quad, 4);
  }
  // The buffer holds the rows bottom-up with their padding: the file's own order.
  stream.WriteBuffer(dib.GetBits(), dib.GetImageSize());
}

}  // namespace orvi
