/*
 * Reads icon and cursor files into a surface, writes a surface out as a one-image file, and finds
 * the first frame inside an animated cursor. Reading checks the directory, picks an entry,
 * rebuilds its image as a bitmap in memory for the BMP reader, and then turns the AND mask into an
 * alpha plane or a colour key. Writing runs the other way: the output of the BMP writer loses its
 * file header, gets a doubled height and is followed by mask rows. File offsets count from the
 * stream position at entry, so callers must put the stream back at the start before handing it on.
 */
#include "graphics/icon.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/records.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/dibsfc.h"

namespace orvi {

// While this is null, ReadIconFile takes the first image without asking.
TIconPicker* IconPicker = nullptr;

namespace {

constexpr std::int64_t kDirectoryHeaderSize = 6;
constexpr std::int64_t kEntrySize = 16;
constexpr std::int64_t kInfoHeaderSize = 40;
constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// Being noreturn, it can end the default case of a switch without a break.
[[noreturn]] void Damaged() {
  throw EOrviError(kDamagedData);
}

// Puts the bytes together low first, whatever the host's byte order or the pointer's alignment:
// 0x28, 0x01 gives 0x128, or 296.
std::uint32_t U16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}

std::uint32_t U32(const std::uint8_t* p) {
  // The top byte is widened to unsigned first, since shifting it by 24 as an int could run into
  // the sign bit.
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

void PutU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  PutU16(p, v);
  PutU16(p + 2, v >> 16);
}

// In a cursor file Planes and BitCount hold the hot spot's x and y instead; ReadIconImage takes
// them from here.
struct TIconEntry {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::uint32_t Planes = 0;
  std::uint32_t BitCount = 0;
  std::int64_t Size = 0;
  std::int64_t Offset = 0;  // from the start of the file
};

struct TIconDirectory {
  std::uint32_t Type = 0;
  std::vector<TIconEntry> Entries;
};

// The directory, every entry inside the file.
TIconDirectory ReadDirectory(TStream& stream, std::int64_t start, std::int64_t total) {
  if (total < kDirectoryHeaderSize) Damaged();
  std::uint8_t head[kDirectoryHeaderSize];
  stream.SetPosition(start);
  stream.ReadBuffer(head, kDirectoryHeaderSize);
  TIconDirectory dir;
  dir.Type = U16(head + 2);
  const std::int64_t count = U16(head + 4);
  if (U16(head) != 0 || (dir.Type != 1 && dir.Type != 2) || count < 1) Damaged();
  // Three entries end at 6 + 3 * 16 = 54, the lowest offset an image may then have.
  const std::int64_t entriesEnd = kDirectoryHeaderSize + count * kEntrySize;
  if (entriesEnd > total) Damaged();
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(count * kEntrySize));
  stream.ReadBuffer(raw.data(), static_cast<std::int64_t>(raw.size()));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::uint8_t* e = raw.data() + i * kEntrySize;
    TIconEntry entry;
    // One byte cannot hold 256, so a stored 0 stands for it.
    entry.Width = e[0] != 0 ? e[0] : 256;
    entry.Height = e[1] != 0 ? e[1] : 256;
    entry.Planes = U16(e + 4);
    entry.BitCount = U16(e + 6);
    entry.Size = U32(e + 8);
    entry.Offset = U32(e + 12);
    // Subtracting keeps the test valid for an offset past the end too: the difference is negative,
    // and no size passes.
    if (entry.Offset < entriesEnd || entry.Size > total - entry.Offset) Damaged();
    dir.Entries.push_back(entry);
  }
  return dir;
}

// The entry's first bytes: its header, or the PNG signature.
std::vector<std::uint8_t> ReadHead(TStream& stream, std::int64_t start, const TIconEntry& entry) {
  // An entry shorter than 40 bytes gives a shorter head, so callers check its size before reading
  // fields.
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::int64_t>(entry.Size, kInfoHeaderSize)));
  stream.SetPosition(start + entry.Offset);
  stream.ReadBuffer(head.data(), static_cast<std::int64_t>(head.size()));
  return head;
}

bool IsPng(const std::vector<std::uint8_t>& head) {
  return head.size() >= sizeof kPngSignature &&
         std::memcmp(head.data(), kPngSignature, sizeof kPngSignature) == 0;
}

// What the picker shows of each image: from its header where it has one, else its entry.
std::vector<TIconChoice> Choices(TStream& stream, std::int64_t start, const TIconDirectory& dir) {
  std::vector<TIconChoice> choices;
  for (std::size_t i = 0; i < dir.Entries.size(); ++i) {
    const TIconEntry& e = dir.Entries[i];
    TIconChoice c{e.Width, e.Height, static_cast<std::int32_t>(e.BitCount), {}};
    const std::vector<std::uint8_t> head = ReadHead(stream, start, e);
    // A cursor's entry has its hot spot where an icon has its bit count, so the header is
    // preferred. PNG images and short entries keep the directory's values.
    if (!IsPng(head) && head.size() == kInfoHeaderSize) {
      c.Width = static_cast<std::int32_t>(U32(head.data() + 4));
      // The header's height counts the picture and its mask together: 64 means 32 rows.
      c.Height = static_cast<std::int32_t>(U32(head.data() + 8)) / 2;
      c.BitCount = static_cast<std::int32_t>(U16(head.data() + 14));
    }
    char line[64];
    // Gives, for example, "001 : 32 x 32  8 bpp". The shown number starts at 1, while the picker's
    // answer is used as an index from 0.
    std::snprintf(line, sizeof line, "%.3d : %d x %d  %d bpp", static_cast<int>(i + 1), c.Width,
                  c.Height, c.BitCount);
    c.Line = line;
    choices.push_back(std::move(c));
  }
  return choices;
}

}  // namespace

// On entry transColor is the colour wanted for a key, negative for the default; on return it is
// the key's pixel value, or -1 when there is none. A bitmap file is accepted as well and leaves
// the options untouched.
void TDIBSurface::ReadIconFile(TStream& stream, bool isCursor, bool showPicker,
                               std::int64_t& transColor, bool loadAlpha, bool& is32Bit,
                               TSaveOption& options) {
  // The file's own type tells a cursor from an icon; the name the caller gave does not matter.
  (void)isCursor;
  Clear();
  is32Bit = false;
  const std::int64_t start = stream.GetPosition();
  const std::int64_t total = stream.GetSize() - start;
  if (total >= 2) {
    std::uint8_t magic[2];
    stream.ReadBuffer(magic, 2);
    // Both the bitmap reader and the directory reader need the two bytes just consumed.
    stream.SetPosition(start);
    if (magic[0] == 'B' && magic[1] == 'M') {
      LoadFromStream(stream);
      transColor = -1;
      return;
    }
  }
  const TIconDirectory dir = ReadDirectory(stream, start, total);
  std::int32_t index = 0;
  if (showPicker && dir.Entries.size() > 1 && IconPicker != nullptr) {
    index = IconPicker->Pick(Choices(stream, start, dir));
    // An answer outside the list, such as a negative one, falls back to the first image.
    if (index < 0 || index >= static_cast<std::int32_t>(dir.Entries.size())) index = 0;
  }
  // Reading the directory and the heads moved the stream, and ReadIconImage takes its position as
  // the start of the file.
  stream.SetPosition(start);
  ReadIconImage(stream, index, options.HotSpot, is32Bit, loadAlpha, transColor);
  options.IconIndex = index;
}

// Reads the directory itself, so it can be called directly with an index. For an icon, hotSpot is
// left as it was.
void TDIBSurface::ReadIconImage(TStream& stream, std::int32_t index, TPoint& hotSpot, bool& is32Bit,
                                bool loadAlpha, std::int64_t& transColor) {
  Clear();
  const std::int64_t start = stream.GetPosition();
  const std::int64_t total = stream.GetSize() - start;
  const TIconDirectory dir = ReadDirectory(stream, start, total);
  if (index < 0 || index >= static_cast<std::int32_t>(dir.Entries.size())) {
    RaiseListIndexError(index);
  }
  const TIconEntry& entry = dir.Entries[static_cast<std::size_t>(index)];
  if (dir.Type == 2) {
    hotSpot =
        TPoint{static_cast<std::int32_t>(entry.Planes), static_cast<std::int32_t>(entry.BitCount)};
  }
  const std::vector<std::uint8_t> head = ReadHead(stream, start, entry);
  // Tested before the header check, so that a PNG image gets its own message instead of the one
  // for damaged data.
  if (IsPng(head)) throw EOrviError(kIconPngImage);
  if (head.size() < kInfoHeaderSize || U32(head.data()) != kInfoHeaderSize) Damaged();
  const auto width = static_cast<std::int32_t>(U32(head.data() + 4));
  // Read as signed, so a negative height fails the range test below, which also runs before any
  // size is multiplied out.
  const auto doubled = static_cast<std::int32_t>(U32(head.data() + 8));
  const std::uint32_t bits = U16(head.data() + 14);
  const std::uint32_t compression = U32(head.data() + 16);
  const std::uint32_t colorsUsed = U32(head.data() + 32);
  if (width < 1 || width > kBmpMaxDimension || doubled < 2 || doubled / 2 > kBmpMaxDimension) {
    Damaged();
  }
  const std::int32_t height = doubled / 2;
  switch (bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Damaged();
  }
  // Only bit-field images carry masks after their header; a plain 16- or 32-bit image has none.
  std::int64_t masks = 0;
  // The three masks take 4 bytes each. Bit fields at another depth reach the second test and are
  // refused, as is a compressed image.
  if (compression == BI_BITFIELDS && (bits == 16 || bits == 32)) {
    masks = 12;
  } else if (compression != BI_RGB) {
    Damaged();
  }
  std::int64_t colors;
  if (bits <= 8) {
    if (colorsUsed > (1u << bits)) Damaged();
    // A count of 0 means a full table: 16 entries at 4 bits. Above 8 bits a table is optional, but
    // its bytes still count towards where the pixels begin.
    colors = colorsUsed != 0 ? colorsUsed : (1 << bits);
  } else {
    if (colorsUsed > 256) Damaged();
    colors = colorsUsed;
  }
  // Rows are padded to 4 bytes. A width of 17 at 4 bits is 68 bits, so 12 bytes; its mask row of
  // 17 bits takes 4.
  const std::int64_t xorRow = (static_cast<std::int64_t>(width) * bits + 31) / 32 * 4;
  const std::int64_t xorSize = xorRow * height;
  const std::int64_t andRow = (static_cast<std::int64_t>(width) + 31) / 32 * 4;
  const std::int64_t andSize = andRow * height;
  const std::int64_t tableEnd = kInfoHeaderSize + masks + colors * 4;
  // Checked before anything is allocated, so the buffers below cannot outgrow the entry, which
  // ReadDirectory has fitted to the stream.
  if (tableEnd + xorSize + andSize > entry.Size) Damaged();

  // The image as a bitmap file of the plain height, for the BMP reader.
  TMemoryStream bmp;
  // The extra 14 bytes are the bitmap file header that an icon image lacks; the total size goes to
  // byte 2 and the pixel offset to byte 10.
  bmp.SetSize(14 + tableEnd + xorSize);
  std::uint8_t* b = bmp.Memory();
  b[0] = 'B';
  b[1] = 'M';
  PutU32(b + 2, static_cast<std::uint32_t>(14 + tableEnd + xorSize));
  PutU32(b + 10, static_cast<std::uint32_t>(14 + tableEnd));
  stream.SetPosition(start + entry.Offset);
  stream.ReadBuffer(b + 14, tableEnd + xorSize);
  // Patched after the copy, which brought the doubled height along. The image size is set again
  // for the pixels alone.
  PutU32(b + 14 + 8, static_cast<std::uint32_t>(height));
  PutU32(b + 14 + 20, static_cast<std::uint32_t>(xorSize));
  std::vector<std::uint8_t> andMask(static_cast<std::size_t>(andSize));
  // The mask follows the pixel rows directly, so the stream already stands at it.
  stream.ReadBuffer(andMask.data(), andSize);
  bmp.SetPosition(0);
  LoadFromStream(bmp);
  // Records the stored depth, which can no longer be seen once the surface is cut to 24 bits.
  is32Bit = bits == 32;

  // Bit x of AND-mask row y (rows from the top) is set where the pixel is transparent.
  auto clear = [&](std::int32_t x, std::int32_t y) {
    // Mask rows are stored bottom-up: with 32 rows, y = 0 is stored row 31. Pixel x = 10 is bit 5
    // of byte 1.
    const std::uint8_t* row = andMask.data() + static_cast<std::int64_t>(height - 1 - y) * andRow;
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
  };
  CreateAlpha();
  TDIBSurface& alpha = *AlphaPlane();
  if (bits == 32) {
    for (std::int32_t y = 0; y < height; ++y) {
      const std::uint8_t* row = GetScanLine(y);
      std::uint8_t* a = alpha.GetScanLine(y);
      // The mask wins over the fourth byte: a masked pixel gets opacity 0. This must come before
      // SetBitCount(24), which drops that byte.
      for (std::int32_t x = 0; x < width; ++x) a[x] = clear(x, y) ? row[4 * x + 3] : 0;
    }
    SetBitCount(24);
    transColor = -1;
    return;
  }
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* a = alpha.GetScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) a[x] = clear(x, y) ? 255 : 0;
  }
  // The plane stays as the result, even for a 1-bit image whose caller asked for a key.
  if (loadAlpha || bits == 1) {
    transColor = -1;
    return;
  }
  // The transparency becomes a colour key: an unused table entry given the incoming colour, or
  // the incoming colour itself (a colour value, so converted from 8-bit components).
  const std::int64_t color = transColor >= 0 ? transColor : kIconKeyColor;
  // Red is the low byte of a colour value, so 0x0000FF gives 255, 0, 0.
  const auto r = static_cast<std::int32_t>(color & 0xFF);
  const auto g = static_cast<std::int32_t>((color >> 8) & 0xFF);
  const auto bl = static_cast<std::int32_t>((color >> 16) & 0xFF);
  std::uint32_t key;
  const std::int32_t unused = FindUnusedColor();
  if (unused >= 0) {
    ColorTable[static_cast<std::size_t>(unused)] = TColorEntry{
        static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(bl)};
    UpdatePalette();
    key = static_cast<std::uint32_t>(unused);
  } else {
    // With no spare entry, deeper images use the packed colour itself and index images the entry
    // nearest to it.
    key = GetBitCount() > 8 ? RGB8ToPixel(r, g, bl) : NearestIndex(r, g, bl);
  }
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* a = alpha.GetScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      if (a[x] == 0) SetPixel(x, y, key);
    }
  }
  // From here on this is a pixel value or table index, no longer a colour. The plane is freed last
  // because the loop above reads it.
  transColor = key;
  FreeAlpha();
}

// Transparency comes from transColor when it is 0 or more, else from alphaPlane; with neither, the
// whole picture is opaque. A given plane must be 8-bit and of this size even when the colour key
// is used.
void TDIBSurface::WriteIconFile(TStream& stream, bool isCursor, TPoint hotSpot, bool alpha32,
                                const TDIB* alphaPlane, std::int64_t transColor) const {
  if (IsEmpty()) throw EOrviError(kCannotSaveImage);
  if (alphaPlane != nullptr &&
      (alphaPlane->GetStorageBitCount() != 8 || alphaPlane->GetWidth() != GetWidth() ||
       alphaPlane->GetHeight() != GetHeight())) {
    throw EOrviError(kAlphaSizeError);
  }
  const std::int32_t width = GetWidth(), height = GetHeight();
  const std::int32_t bits = GetBitCount();
  // This surface is const, and hidden pixels are recoloured, so the work is done on a copy. Depths
  // of 16 and 32 become 24; alpha32 may raise it to 32 later.
  TDIBSurface copy;
  copy.AssignWithAlpha(*this);
  if (bits > 8 && bits != 24) copy.SetBitCount(24);
  // Opacity of each pixel, 255 opaque.
  TDIB mask;
  mask.SetSize(width, height, 8);
  std::memset(mask.GetBits(), 255, static_cast<std::size_t>(mask.GetImageSize()));

  if (transColor >= 0) {
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        // Compared in this surface, not the copy, whose pixel values may have changed with its
        // depth.
        if (GetPixel(x, y) != transColor) continue;
        mask.SetPixel(x, y, 0);
        // Masked pixels must be black, because drawing XORs them onto the background. Up to 8
        // bits, blackening the key's table entry below does this for all of them at once.
        if (bits > 8) copy.SetPixel(x, y, 0);
      }
    }
    // A key of 256 or more matches no index pixel and must not be used as a table index.
    if (bits <= 8 && transColor < 256) {
      copy.ColorTable[static_cast<std::size_t>(transColor)] = TColorEntry{};
    }
  } else if (alphaPlane != nullptr) {
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(mask.GetScanLine(y), alphaPlane->GetScanLine(y), static_cast<std::size_t>(width));
    }
    if (alpha32) {
      copy.SetBitCount(32);
      for (std::int32_t y = 0; y < height; ++y) {
        std::uint8_t* row = copy.GetScanLine(y);
        const std::uint8_t* a = mask.GetScanLine(y);
        for (std::int32_t x = 0; x < width; ++x) {
          // A fully transparent pixel loses its colour too, leaving four zero bytes.
          if (a[x] == 0) std::memset(row + 4 * x, 0, 4);
          row[4 * x + 3] = a[x];
        }
      }
    } else {
      std::uint32_t hidden = 0;  // black
      if (bits <= 8) {
        const std::int32_t unused = copy.FindUnusedColor();
        // Without a spare entry, the one nearest to black is taken and then made exactly black.
        hidden = unused >= 0 ? static_cast<std::uint32_t>(unused) : copy.NearestIndex(0, 0, 0);
        copy.ColorTable[hidden] = TColorEntry{};
      }
      for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
          // The same threshold as the AND mask below: 127 is hidden, 128 stays.
          if (mask.GetPixel(x, y) < 128) copy.SetPixel(x, y, hidden);
        }
      }
    }
  }
  // True just on the alpha32 path, since other copies have at most 24 bits; it selects the mask's
  // threshold below.
  const bool opaque32 = copy.GetBitCount() == 32;

  TMemoryStream bmp;
  WriteBmp(bmp, copy);
  const std::int64_t andRow = (static_cast<std::int64_t>(width) + 31) / 32 * 4;
  const std::int64_t andSize = andRow * height;
  std::uint8_t* b = bmp.Memory();
  // The format wants picture and mask rows counted together, the doubling that ReadIconImage
  // undoes.
  PutU32(b + 14 + 8, static_cast<std::uint32_t>(2 * height));
  PutU32(b + 14 + 20, static_cast<std::uint32_t>(copy.GetImageSize() + andSize));
  // Counts the header, table, pixels and mask, but not the 14-byte bitmap file header, which is
  // not written.
  const std::int64_t imageBytes = bmp.GetSize() - 14 + andSize;

  std::uint8_t dir[22] = {};
  PutU16(dir + 2, isCursor ? 2 : 1);
  PutU16(dir + 4, 1);
  // A width of 256 is cut to 0, which ReadDirectory turns back into 256.
  dir[6] = static_cast<std::uint8_t>(width);
  dir[7] = static_cast<std::uint8_t>(height);
  // The colour count: 2 at 1 bit, 16 at 4 bits, and 0 from 8 bits up.
  dir[8] = static_cast<std::uint8_t>(bits < 8 ? 1 << bits : 0);
  if (isCursor) {
    PutU16(dir + 10, static_cast<std::uint32_t>(hotSpot.X));
    PutU16(dir + 12, static_cast<std::uint32_t>(hotSpot.Y));
  } else {
    PutU16(dir + 12, static_cast<std::uint32_t>(copy.GetStorageBitCount()));
  }
  PutU32(dir + 14, static_cast<std::uint32_t>(imageBytes));
  // The image follows directly after the 6-byte header and the single 16-byte entry.
  PutU32(dir + 18, 22);
  stream.WriteBuffer(dir, sizeof dir);
  stream.WriteBuffer(b + 14, bmp.GetSize() - 14);

  std::vector<std::uint8_t> row(static_cast<std::size_t>(andRow));
  for (std::int32_t y = height - 1; y >= 0; --y) {
    // The buffer is reused, so bits of the previous row have to go first.
    std::fill(row.begin(), row.end(), 0);
    const std::uint8_t* m = mask.GetScanLine(y);
    for (std::int32_t x = 0; x < width; ++x) {
      // A 32-bit image masks just its fully transparent pixels, leaving partial opacity to the
      // fourth byte. Opacity 60 is therefore shown there and masked at other depths.
      const bool transparent = opaque32 ? m[x] == 0 : m[x] < 128;
      if (transparent) row[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
    }
    stream.WriteBuffer(row.data(), andRow);
  }
}

// Copies the first icon frame into the caller's stream and rewinds it. On false the source stream
// may stand anywhere, so the caller must reposition it.
bool UnwrapAniFrame(TStream& stream, TMemoryStream& frame) {
  const std::int64_t start = stream.GetPosition();
  const std::int64_t total = stream.GetSize() - start;
  if (total < 12) return false;
  std::uint8_t head[12];
  stream.ReadBuffer(head, 12);
  if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "ACON", 4) != 0) return false;
  // The RIFF size leaves out its own first 8 bytes; a size beyond the stream is cut to what is
  // there.
  const std::int64_t end =
      std::min<std::int64_t>(total, 8 + static_cast<std::int64_t>(U32(head + 4)));
  // Walks the chunks of [at, limit), looking into the "fram" list for its first "icon".
  std::int64_t at = 12, limit = end;
  bool inFrames = false;
  while (at + 8 <= limit) {
    std::uint8_t chunk[12];
    stream.SetPosition(start + at);
    stream.ReadBuffer(chunk, 8);
    const std::int64_t size = U32(chunk + 4);
    const std::int64_t body = at + 8;
    // Compared with the room left, so the body read below stays inside the current list or file.
    if (size > limit - body) return false;
    if (std::memcmp(chunk, "LIST", 4) == 0 && size >= 4) {
      stream.ReadBuffer(chunk + 8, 4);
      if (std::memcmp(chunk + 8, "fram", 4) == 0) {
        // Steps into the list instead of over it: one at 12 with size 100 has its body at 20, so
        // the walk goes on from 24 to 120. It ends with this list, even if no icon was found.
        at = body + 4;
        limit = body + size;
        inFrames = true;
        continue;
      }
    } else if (std::memcmp(chunk, "icon", 4) == 0 && inFrames) {
      frame.Clear();
      stream.SetPosition(start + body);
      CopyStream(frame, stream, size);
      frame.SetPosition(0);
      return true;
    }
    // A chunk of 5 bytes takes 6.
    at = body + size + (size & 1);  // chunks are padded to an even size
  }
  return false;
}

// Leaves a 24-bit picture with an alpha plane. If reading throws, the picture is cleared and
// hotSpot stays zero, as it is set last.
void ReadCursorPicture(TStream& stream, TDIBSurface& pixels, TPoint& hotSpot) {
  hotSpot = TPoint{};
  pixels.Clear();
  TMemoryStream frame;
  const std::int64_t start = stream.GetPosition();
  TStream* source = &stream;
  if (UnwrapAniFrame(stream, frame)) {
    source = &frame;
  } else {
    // The probe has moved the stream, and a plain cursor file must be read from its beginning.
    stream.SetPosition(start);
  }
  std::int64_t key = -1;
  bool is32Bit = false;
  TSaveOption options;
  try {
    // Asks for no picker and for the alpha plane instead of a colour key, so the key returned here
    // is not needed.
    pixels.ReadIconFile(*source, true, false, key, true, is32Bit, options);
    // A bitmap file has no mask: every pixel shows.
    if (pixels.AlphaPlane() == nullptr) {
      pixels.CreateAlpha();
      pixels.FillAlphaOpaque();
    }
    pixels.SetBitCount(24);
  } catch (...) {
    pixels.Clear();
    throw;
  }
  hotSpot = options.HotSpot;
}

}  // namespace orvi
