/*
 * Reads TGA pictures into a surface and writes them from one, with an optional key colour kept in
 * the extension area. Reading checks the header, looks up the footer and weighs the data size
 * against the picture size; only then is the surface sized, filled, turned upright and, if wanted,
 * split into colour and alpha. Writing packs the picture into one buffer, from which a pixel
 * reader feeds TPxList; the runs then steer the copying of packets out of that same buffer. File
 * offsets count from the stream position at entry.
 */
#include "graphics/tga.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"

namespace orvi {

namespace {

constexpr std::int64_t kHeaderSize = 18;
constexpr char kSignature[] = "TRUEVISION-XFILE";

// Puts the value together byte by byte, low byte first, so p needs no alignment.
std::uint32_t Word(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}

// The top byte is shifted as an unsigned value because it may reach the sign bit. A stored value
// of 0x80000000 or more comes out negative, which ReadFooter treats like an offset that is not
// set.
std::int32_t Int32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) |
                                   (static_cast<std::uint32_t>(p[3]) << 24));
}

// A 1-5-5-5 pixel to 5-6-5: red and green move up one bit. Raw pixels copy the old lowest green
// bit into the new one; run-length pixels leave it 0 (so 0x7FFF reads 0xFFFF raw, 0xFFDF coded).
std::uint32_t RawTo565(std::uint32_t p) {
  // The mask drops bit 15, and the shift leaves bit 5 vacant for the old bit 5 that 0x3F lets
  // through. 0x0020 becomes 0x0060 here and 0x0040 in CodedTo565.
  return ((p & 0x7FE0) << 1) | (p & 0x3F);
}
std::uint32_t CodedTo565(std::uint32_t p) {
  return ((p & 0x7FE0) << 1) | (p & 0x1F);
}

// A 5-bit colour-map component to 8 bits: shl 3, its three low bits set when its own lowest is.
std::uint8_t Component5(std::uint32_t c) {
  // The mask lets callers pass a shifted pixel without clearing the higher components. 31 gives
  // 255, 30 gives 240 and 1 gives 15.
  c &= 0x1F;
  return static_cast<std::uint8_t>((c << 3) | ((c & 1) != 0 ? 7 : 0));
}

// Whether the pixel depth belongs to the image type (1, 2 or 3 with the run-length bit cleared).
bool DepthFits(int baseType, int depth) {
  switch (baseType) {
    case 1:
    case 3:
      return depth == 8;
    case 2:
      return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    default:
      return false;
  }
}

// Where the footer says the pixel data ends: the developer or extension offset when one is set;
// `total` when there is no footer. extensionOffset is set when the footer names one.
struct TFooter {
  std::int64_t DataEnd = 0;
  std::int64_t ExtensionOffset = 0;
};

// Offsets in the result count from start. Without a valid footer the result keeps DataEnd at total
// and ExtensionOffset at 0, so callers need no separate failure case.
TFooter ReadFooter(TStream& stream, std::int64_t start, std::int64_t total) {
  TFooter footer{total, 0};
  // The footer may be followed by zero bytes: find the last byte that is not 0.
  std::uint8_t block[4096];
  // Blocks are read from the end backwards: with total 10000 the first covers bytes 5904 to 9999.
  // If every byte is 0, last stays -1 and the size check below returns the default.
  std::int64_t end = total, last = -1;
  while (end > 0 && last < 0) {
    const std::int64_t n = std::min<std::int64_t>(end, sizeof block);
    stream.SetPosition(start + end - n);
    stream.ReadBuffer(block, n);
    for (std::int64_t i = n - 1; i >= 0; --i) {
      if (block[i] != 0) {
        last = end - n + i;
        break;
      }
    }
    end -= n;
  }
  // The offsets and the signature stand before the ".", after the header.
  if (last < kHeaderSize + 24) return footer;
  // Two 4-byte offsets, 16 signature bytes and the "." make 25; the zero byte that closes the
  // footer was passed over by the scan.
  std::uint8_t tail[25];
  stream.SetPosition(start + last - 24);
  stream.ReadBuffer(tail, 25);
  if (tail[24] != '.' || std::memcmp(tail + 8, kSignature, 16) != 0) return footer;
  const std::int32_t extension = Int32(tail), developer = Int32(tail + 4);
  // The developer offset decides the data end even when both are set, so the extension offset is
  // kept separately for the key colour. Zero and negative offsets count as absent.
  if (developer > 0) {
    footer.DataEnd = developer;
  } else if (extension > 0) {
    footer.DataEnd = extension;
  }
  if (extension > 0) footer.ExtensionOffset = extension;
  return footer;
}

}  // namespace

std::uint32_t TPickPx16::Next() {
  const std::uint32_t v = Word(m_at);
  m_at += 2;
  return v;
}

// The dropped top byte belongs to the next pixel; left in, it would make equal neighbours compare
// as different and break up their runs.
std::uint32_t TPickPx24::Next() {
  const std::uint32_t v = static_cast<std::uint32_t>(Int32(m_at)) & 0xFFFFFF;
  m_at += 3;
  return v;
}

std::uint32_t TPickPx32::Next() {
  const auto v = static_cast<std::uint32_t>(Int32(m_at));
  m_at += 4;
  return v;
}

// A run is closed at kMaxRun because a packet header can count no more: 300 equal pixels become
// runs of 128, 128 and 44. Rows play no part, so a run may go on from one row into the next.
void TPxList::Build(TPickPx& pick, std::int64_t count) {
  m_runs.clear();
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint32_t v = pick.Next();
    if (!m_runs.empty() && m_runs.back().Value == v && m_runs.back().Count < kMaxRun) {
      ++m_runs.back().Count;
    } else {
      m_runs.push_back(TRun{v, 1});
    }
  }
}

// Only the run counts are used; the pixel bytes come from the buffer, which must therefore be
// unchanged since Build. Pixels A A A B C have runs 3, 1, 1 and give header 130 with A, then
// header 1 with B and C. The longest run, 128, gives 255 and just fits the byte.
void TPxList::WritePackets(TStream& stream, const std::uint8_t* pixels, int bytesPerPixel) const {
  const std::size_t n = m_runs.size();
  std::size_t i = 0;
  std::int64_t at = 0;  // the first pixel of run i
  while (i < n) {
    if (m_runs[i].Count >= 2) {
      WriteStreamByte(stream, static_cast<std::uint8_t>(m_runs[i].Count + 127));
      stream.WriteBuffer(pixels + at * bytesPerPixel, bytesPerPixel);
      at += m_runs[i].Count;
      ++i;
      continue;
    }
    // Run i has a count of 1 here, so singles ends up at least 1 and the header below cannot go
    // under 0.
    std::size_t singles = 0;
    while (i + singles < n && m_runs[i + singles].Count == 1 && singles < kMaxRun) ++singles;
    WriteStreamByte(stream, static_cast<std::uint8_t>(singles - 1));
    stream.WriteBuffer(pixels + at * bytesPerPixel,
                       static_cast<std::int64_t>(singles) * bytesPerPixel);
    at += static_cast<std::int64_t>(singles);
    i += singles;
  }
}

// The surface is emptied first, so a form that is not taken returns with an empty surface, while
// damaged data throws. The option flags are only ever set to true here; their starting values are
// the caller's. The colour table, the key and the pixel layout depend on one another, so keep the
// order of the steps.
void TDIBSurface::ReadTgaFile(TStream& stream, std::int64_t& transColor, bool loadAlpha,
                              TSaveOption& options) {
  transColor = -1;
  Clear();
  const std::int64_t start = stream.GetPosition();
  const std::int64_t total = stream.GetSize() - start;
  if (total < kHeaderSize) throw EOrviError(kDamagedData);
  std::uint8_t h[kHeaderSize];
  stream.ReadBuffer(h, kHeaderSize);
  const int idLength = h[0], mapType = h[1], type = h[2];
  const std::int64_t mapFirst = Word(h + 3), mapLength = Word(h + 5);
  const int mapEntryBits = h[7];
  const std::int32_t width = static_cast<std::int32_t>(Word(h + 12));
  const std::int32_t height = static_cast<std::int32_t>(Word(h + 14));
  const int depth = h[16], descriptor = h[17];

  switch (type) {
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
    case 11:
      break;
    default:
      return;  // not a kind of picture this reader takes
  }
  // Bit 3 marks the run-length form: type 10 splits into base type 2 with runLength set.
  const int baseType = type & 7;
  const bool runLength = (type & 8) != 0;
  // Forms that cannot be right leave the surface empty rather than be read as something else.
  if (!DepthFits(baseType, depth) || mapType > 1) return;
  // A true-colour or grey picture may carry a map too. It still has to be measured, since the
  // pixels start behind it.
  const bool hasMap = mapType == 1 && mapLength > 0;
  int mapEntryBytes = 0;
  if (hasMap) {
    switch (mapEntryBits) {
      case 15:
      case 16:
        mapEntryBytes = 2;
        break;
      case 24:
        mapEntryBytes = 3;
        break;
      case 32:
        mapEntryBytes = 4;
        break;
      default:
        return;
    }
  }
  if (baseType == 1 && !hasMap) return;
  if (width == 0 || height == 0) return;
  if (width > kTgaMaxDimension || height > kTgaMaxDimension) throw EOrviError(kDamagedData);

  // The map is skipped whole: its entries past index 255 are not pixels.
  const std::int64_t mapStart = kHeaderSize + idLength;
  // Without a map mapEntryBytes is 0 and the product vanishes. With no ID field and 256 entries of
  // 3 bytes, the pixels start at 18 + 768 = 786.
  const std::int64_t pixelStart = mapStart + mapLength * mapEntryBytes;
  if (pixelStart > total) throw EOrviError(kDamagedData);
  const TFooter footer = ReadFooter(stream, start, total);
  // An end outside the file or before the pixels cannot be right: the file's end counts then.
  const std::int64_t dataEnd =
      footer.DataEnd >= pixelStart && footer.DataEnd <= total ? footer.DataEnd : total;
  std::uint8_t extension[kTgaExtensionSize] = {};
  bool keyed = false;
  // The whole area must lie inside the file; otherwise the picture is read without a key colour.
  if (footer.ExtensionOffset >= kHeaderSize &&
      footer.ExtensionOffset + kTgaExtensionSize <= total) {
    stream.SetPosition(start + footer.ExtensionOffset);
    stream.ReadBuffer(extension, kTgaExtensionSize);
    keyed = true;
  }

  // The pixel data is checked before the picture is sized, so that a few bytes never claim a
  // large picture: raw rows must all be there, and run-length data must be able to make every
  // pixel with runs of 128.
  const int pixelBytes = (depth + 7) / 8;
  const std::int64_t pixels = static_cast<std::int64_t>(width) * height;
  const std::int64_t dataBytes = dataEnd - pixelStart;
  if (runLength) {
    // The smallest packet is a header and one pixel and makes at most 128 pixels. With 24-bit
    // pixels, 400 data bytes hold 100 such packets, enough for 12800 pixels: 128 by 100 passes,
    // 128 by 101 throws.
    if (pixels > TPxList::kMaxRun * (dataBytes / (1 + pixelBytes))) {
      throw EOrviError(kDamagedData);
    }
  } else if (pixels * pixelBytes > dataBytes) {
    throw EOrviError(kDamagedData);
  }

  // A 15-bit picture has the 2-byte pixels of a 16-bit one.
  SetSize(width, height, depth == 15 ? 16 : depth);
  // Grey pictures keep this ramp, and so do the entries that a partial colour map does not reach.
  ColorTable = GreyRamp();
  if (hasMap) {
    std::vector<std::uint8_t> map(static_cast<std::size_t>(mapLength * mapEntryBytes));
    stream.SetPosition(start + mapStart);
    stream.ReadBuffer(map.data(), static_cast<std::int64_t>(map.size()));
    // The map's first entry goes to index mapFirst. With mapFirst 250 and 10 entries, six fill 250
    // to 255 and four are dropped.
    for (std::int64_t j = 0; j < mapLength && mapFirst + j < 256; ++j) {
      const std::uint8_t* e = map.data() + j * mapEntryBytes;
      TColorEntry& c = ColorTable[static_cast<std::size_t>(mapFirst + j)];
      if (mapEntryBytes == 2) {
        const std::uint32_t p = Word(e);
        c = TColorEntry{Component5(p >> 10), Component5(p >> 5), Component5(p)};
      } else {
        // Entries are stored blue, green, red; the fourth byte of a 32-bit entry is ignored.
        c = TColorEntry{e[2], e[1], e[0]};
      }
    }
  }
  UpdatePalette();
  if (keyed) {
    const std::int32_t r = extension[kTgaKeyColorOffset];
    const std::int32_t g = extension[kTgaKeyColorOffset + 1];
    const std::int32_t b = extension[kTgaKeyColorOffset + 2];
    // The key must be a pixel value of this surface: a packed colour above 8 bits, else the index
    // of the nearest table entry, which is why the table is filled first.
    transColor = GetBitCount() > 8 ? RGBToPixel(r, g, b) : NearestIndex(r, g, b);
  }

  // The footer, extension and map reads have moved the stream, so the pixel start is set again.
  stream.SetPosition(start + pixelStart);
  const std::int64_t rowBytes = static_cast<std::int64_t>(width) * pixelBytes;
  const bool to565 = pixelBytes == 2;
  if (!runLength) {
    for (std::int32_t y = 0; y < height; ++y) {
      std::uint8_t* row = GetScanLine(y);
      stream.ReadBuffer(row, rowBytes);
      if (to565) {
        for (std::int32_t x = 0; x < width; ++x) {
          // Converted in place, since both layouts take 2 bytes.
          const std::uint32_t p = RawTo565(Word(row + 2 * x));
          row[2 * x] = static_cast<std::uint8_t>(p);
          row[2 * x + 1] = static_cast<std::uint8_t>(p >> 8);
        }
      }
    }
  } else {
    options.TgaCompressed = true;
    std::vector<std::uint8_t> data(static_cast<std::size_t>(dataBytes));
    stream.ReadBuffer(data.data(), dataBytes);
    std::int64_t at = 0, done = 0;
    std::int32_t x = 0, y = 0;
    std::uint8_t* row = GetScanLine(0);
    // Stores one pixel and moves on, stepping to the next row in the middle of a packet if need
    // be. The done < pixels test keeps the last pixel from asking for a row below the picture.
    auto put = [&](const std::uint8_t* p) {
      std::uint8_t* out = row + static_cast<std::int64_t>(x) * pixelBytes;
      if (to565) {
        const std::uint32_t v = CodedTo565(Word(p));
        out[0] = static_cast<std::uint8_t>(v);
        out[1] = static_cast<std::uint8_t>(v >> 8);
      } else {
        std::memcpy(out, p, static_cast<std::size_t>(pixelBytes));
      }
      ++done;
      if (++x == width && done < pixels) {
        x = 0;
        row = GetScanLine(++y);
      }
    };
    while (done < pixels && at < dataBytes) {
      const int header = data[static_cast<std::size_t>(at++)];
      // Clips the packet to the pixels still wanted. Header 133 stands for 6 pixels; with 4 left,
      // min(5, 3) + 1 gives 4. The loop condition keeps the second value from being negative.
      const std::int64_t count = std::min<std::int64_t>(header & 0x7F, pixels - done - 1) + 1;
      if (header >= 128) {
        if (at + pixelBytes > dataBytes) break;  // a packet cut short ends the pixels
        const std::uint8_t* p = data.data() + at;
        for (std::int64_t k = 0; k < count; ++k) put(p);
        at += pixelBytes;
      } else {
        // The size check and the step through the data use the packet's full length, even when
        // fewer of its pixels are stored.
        const std::int64_t given = (header & 0x7F) + 1;
        if (at + given * pixelBytes > dataBytes) break;
        for (std::int64_t k = 0; k < count; ++k) put(data.data() + at + k * pixelBytes);
        at += given * pixelBytes;
      }
    }
  }

  // Rows were stored in file order from row 0 down. Bit 0x10 means that they run right to left,
  // and a clear bit 0x20 that the first one is the bottom row. Both turns come before the alpha is
  // taken out, so the plane matches the turned picture.
  if ((descriptor & 0x10) != 0) Mirror();
  if ((descriptor & 0x20) == 0) Flip();
  // The fourth byte of each pixel must be copied out before SetBitCount(24) removes it. Without
  // loadAlpha the surface stays at 32 bits.
  if (depth == 32 && loadAlpha) {
    CreateAlpha();
    for (std::int32_t yy = 0; yy < height; ++yy) {
      const std::uint8_t* row = GetScanLine(yy);
      std::uint8_t* alpha = AlphaPlane()->GetScanLine(yy);
      for (std::int32_t xx = 0; xx < width; ++xx) alpha[xx] = row[4 * xx + 3];
    }
    SetBitCount(24);
    options.TgaAlpha = true;
  }
}

void TDIBSurface::WriteTgaFile(TStream& stream, std::int64_t transColor, const TDIB* alphaPlane,
                               bool compress) const {
  // The header has two bytes for each dimension. This check and the next come before the first
  // write, so a refused picture leaves the stream untouched.
  if (IsEmpty() || GetWidth() > 0xFFFF || GetHeight() > 0xFFFF) {
    throw EOrviError(kCannotSaveImage);
  }
  if (alphaPlane != nullptr &&
      (alphaPlane->GetStorageBitCount() != 8 || alphaPlane->GetWidth() != GetWidth() ||
       alphaPlane->GetHeight() != GetHeight())) {
    throw EOrviError(kAlphaSizeError);
  }
  const std::int64_t start = stream.GetPosition();
  TDIB copy;
  // Points to the surface itself or to a converted copy; the surface is never changed.
  const TDIB* picture = this;
  if (alphaPlane != nullptr) {
    copy.Assign(*this);
    copy.SetBitCount(32);
    for (std::int32_t y = 0; y < GetHeight(); ++y) {
      std::uint8_t* row = copy.GetScanLine(y);
      const std::uint8_t* alpha = alphaPlane->GetScanLine(y);
      for (std::int32_t x = 0; x < GetWidth(); ++x) row[4 * x + 3] = alpha[x];
    }
    picture = &copy;
  } else if (GetBitCount() < 8) {
    copy.Assign(*this);
    // Below 8 bits the copy is widened so that every pixel fills a whole byte, as the packet code
    // needs; the map then has 256 entries.
    copy.SetBitCount(8);
    picture = &copy;
  }
  const int bits = picture->GetBitCount();
  const int stored = picture->GetStorageBitCount();
  const bool mapped = bits <= 8;
  const std::int32_t width = picture->GetWidth(), height = picture->GetHeight();

  std::uint8_t h[kHeaderSize] = {};
  h[1] = mapped ? 1 : 0;
  h[2] = static_cast<std::uint8_t>((mapped ? 1 : 2) + (compress ? 8 : 0));
  const std::uint32_t mapLength = mapped ? 1u << bits : 0;
  // A length of 256 is stored as bytes 0 and 1.
  h[5] = static_cast<std::uint8_t>(mapLength);
  h[6] = static_cast<std::uint8_t>(mapLength >> 8);
  h[7] = 24;
  h[12] = static_cast<std::uint8_t>(width);
  h[13] = static_cast<std::uint8_t>(width >> 8);
  h[14] = static_cast<std::uint8_t>(height);
  h[15] = static_cast<std::uint8_t>(height >> 8);
  h[16] = static_cast<std::uint8_t>(stored);
  h[17] = 0x20;  // the first row is the top one
  stream.WriteBuffer(h, kHeaderSize);
  for (std::uint32_t i = 0; i < mapLength; ++i) {
    const TColorEntry& c = picture->ColorTable[i];
    const std::uint8_t bgr[3] = {c.B, c.G, c.R};
    stream.WriteBuffer(bgr, 3);
  }

  // Top row first, unpadded, one zero byte after the last pixel for the pixel readers.
  const std::int64_t rowBytes = (static_cast<std::int64_t>(stored) * width + 7) / 8;
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(rowBytes * height + 1), 0);
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* out = buffer.data() + y * rowBytes;
    std::memcpy(out, picture->GetScanLine(y), static_cast<std::size_t>(rowBytes));
    if (bits == 16) {
      for (std::int32_t x = 0; x < width; ++x) {
        const std::uint32_t p = Word(out + 2 * x);
        // Drops the lowest green bit and moves red and the rest of green down by one: 0xFFFF
        // becomes 0x7FFF. The runs are built after this, so they compare the pixels as stored.
        const std::uint32_t q = (((p >> 6) << 5) & 0x7FFF) | (p & 0x1F);
        out[2 * x] = static_cast<std::uint8_t>(q);
        out[2 * x + 1] = static_cast<std::uint8_t>(q >> 8);
      }
    }
  }
  if (compress) {
    const int pixelBytes = stored / 8;
    std::unique_ptr<TPickPx> pick;
    switch (pixelBytes) {
      case 1:
        pick = std::make_unique<TPickPx8>(buffer.data());
        break;
      case 2:
        pick = std::make_unique<TPickPx16>(buffer.data());
        break;
      case 3:
        pick = std::make_unique<TPickPx24>(buffer.data());
        break;
      default:
        pick = std::make_unique<TPickPx32>(buffer.data());
        break;
    }
    TPxList runs;
    runs.Build(*pick, static_cast<std::int64_t>(width) * height);
    runs.WritePackets(stream, buffer.data(), pixelBytes);
  } else {
    stream.WriteBuffer(buffer.data(), rowBytes * height);
  }

  std::int32_t extensionOffset = 0;
  if (alphaPlane == nullptr && transColor >= 0) {
    // Taken before the area is written, because the footer must name its first byte.
    extensionOffset = static_cast<std::int32_t>(stream.GetPosition() - start);
    std::uint8_t extension[kTgaExtensionSize] = {};
    extension[0] = static_cast<std::uint8_t>(kTgaExtensionSize);
    extension[1] = static_cast<std::uint8_t>(kTgaExtensionSize >> 8);
    // The file stores the key as a colour, not as a pixel value, so it is looked up in the picture
    // that was written.
    const TColorEntry key = picture->PixelToRGB(static_cast<std::uint32_t>(transColor));
    extension[kTgaKeyColorOffset] = key.R;
    extension[kTgaKeyColorOffset + 1] = key.G;
    extension[kTgaKeyColorOffset + 2] = key.B;
    stream.WriteBuffer(extension, kTgaExtensionSize);
  }
  // The footer is written with or without an extension area; offset 0 says there is none.
  WriteStreamInt(stream, extensionOffset);
  WriteStreamInt(stream, 0);  // no developer directory
  stream.WriteBuffer(kSignature, 16);
  const std::uint8_t end[2] = {'.', 0};
  stream.WriteBuffer(end, 2);
}

}  // namespace orvi
