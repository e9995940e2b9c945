/*
 * Serialises a face as a 322-byte header, a zlib-compressed index and the raw bitmaps. BuildQft
 * makes the bitmaps first, since the index needs their offsets, and the packed index before the
 * header, which stores its size. Each kind of damage is applied at the step that produces the
 * value it spoils, so the rest of the file stays consistent. The other functions make faces and
 * glyphs to feed it, with pixel counts that match their boxes.
 */
#include "support/qft_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace orvi::test {
namespace {

// Writes little-endian into space that must already exist. Callers cast negative values to an
// unsigned type of the field's width first, so -1 in 4 bytes becomes FF FF FF FF.
void Put(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void Append(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  out.resize(out.size() + bytes);
  Put(out, out.size() - bytes, value, bytes);
}

// Rounds up to a multiple of 4: widths 12, 6 and 3 give rows of 12, 8 and 4 bytes.
std::size_t RowBytes(std::uint16_t width) {
  return (std::size_t{width} + 3) & ~std::size_t{3};
}

}  // namespace

std::vector<std::uint8_t> BuildQft(const TQftFace& face, TQftDamage damage) {
  // The name field runs from byte 26 to 89, and the size follows at 90, so a longer name would
  // spill into it.
  if (face.Face.size() > 64) throw std::invalid_argument("face name longer than 64 bytes");

  // The bitmaps, bottom row first, and each one's offset from the end of the index.
  std::vector<std::uint8_t> data;
  // For the glyphs of RingBarDotGlyphs the bitmaps take 168, 120 and 12 bytes, so the offsets are
  // 0, 168 and 288.
  std::vector<std::int32_t> offsets;
  for (const TQftGlyph& g : face.Glyphs) {
    if (g.Pixels.size() != std::size_t{g.Width} * g.Height) {
      throw std::invalid_argument("glyph pixels do not match its box");
    }
    offsets.push_back(static_cast<std::int32_t>(data.size()));
    const std::size_t row = RowBytes(g.Width);
    // `y` is signed so that the loop can end below zero. A glyph of height 0 adds no bytes, and
    // the next glyph gets the same offset.
    for (int y = g.Height - 1; y >= 0; --y) {
      const std::size_t at = data.size();
      // The new row is zeroed first, which supplies the padding after the copied pixels.
      data.resize(at + row, 0);
      std::copy_n(g.Pixels.begin() + std::size_t(y) * g.Width, g.Width, data.begin() + at);
    }
  }

  std::vector<std::uint8_t> index;
  for (std::size_t i = 0; i < face.Glyphs.size(); ++i) {
    const TQftGlyph& g = face.Glyphs[i];
    std::uint16_t width = g.Width;
    std::uint16_t height = g.Height;
    std::int32_t offset = offsets[i];
    // Only the index record lies about the box; the bitmap keeps its true size.
    if (i == 0 && damage == TQftDamage::HugeBox) width = height = 60000;
    if (i == 0 && damage == TQftDamage::OffsetPastEnd) offset = 0x7FFFFF00;
    // With offsets 0, 168 and 288 the third becomes 167. A face of fewer than three glyphs comes
    // out undamaged.
    if (i == 2 && damage == TQftDamage::NextOffsetBelow) offset = offsets[1] - 1;
    // A record is 18 bytes: seven 2-byte fields and a 4-byte offset.
    Append(index, g.Code, 2);
    Append(index, width, 2);
    Append(index, height, 2);
    Append(index, static_cast<std::uint16_t>(g.OriginX), 2);
    Append(index, static_cast<std::uint16_t>(g.OriginY), 2);
    Append(index, static_cast<std::uint16_t>(g.CellIncX), 2);
    Append(index, static_cast<std::uint16_t>(g.CellIncY), 2);
    Append(index, static_cast<std::uint32_t>(offset), 4);
  }
  std::vector<std::uint8_t> packed;
  // A face without glyphs gets an index of zero bytes, not a zlib stream of nothing.
  if (!index.empty()) {
    // compress2 reads this as the room available and overwrites it with the length used, hence the
    // second resize.
    uLongf packedSize = compressBound(static_cast<uLong>(index.size()));
    packed.resize(packedSize);
    if (compress2(packed.data(), &packedSize, index.data(), static_cast<uLong>(index.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
      throw std::runtime_error("compress2 failed");
    }
    packed.resize(packedSize);
  }
  // Cut before the header takes the size, so the stored size agrees with the shortened stream.
  if (damage == TQftDamage::TruncatedIndex) packed.resize(packed.size() / 2);

  std::vector<std::uint8_t> out(322, 0);
  // Both spellings are 13 bytes long; bytes 13 to 17 stay zero.
  std::memcpy(out.data(), damage == TQftDamage::BadSignature ? "OrviPixelFonT" : "OrviPixelFont",
              13);
  std::int64_t indexSize = static_cast<std::int64_t>(packed.size());
  if (damage == TQftDamage::IndexSizeMinusOne) indexSize = -1;
  if (damage == TQftDamage::IndexPastEnd) {
    indexSize = static_cast<std::int64_t>(packed.size() + data.size()) + 1;
  }
  Put(out, 18, static_cast<std::uint32_t>(indexSize), 4);
  std::memcpy(out.data() + 26, face.Face.data(), face.Face.size());
  Put(out, 90, static_cast<std::uint32_t>(face.Size), 4);
  out[94] = face.Flags;
  // Damage to the count touches the header alone; the index still holds the real records.
  std::int64_t count = static_cast<std::int64_t>(face.Glyphs.size());
  if (damage == TQftDamage::CountMinusOne) count = -1;
  if (damage == TQftDamage::Count70000) count = 70000;
  Put(out, 102, static_cast<std::uint32_t>(count), 4);
  Put(out, 106, 212, 4);  // the record's own size, as the platform stores it
  Put(out, 114, static_cast<std::uint32_t>(face.Ascent), 4);
  Put(out, 286, static_cast<std::uint32_t>(face.StrikeoutSize), 4);
  Put(out, 290, static_cast<std::uint32_t>(face.StrikeoutPosition), 4);
  Put(out, 294, static_cast<std::uint32_t>(face.UnderscoreSize), 4);
  out[318] = face.Listed;
  // The header still states the sizes of the index and glyphs that are left out.
  if (damage == TQftDamage::CutAfterHeader) return out;
  out.insert(out.end(), packed.begin(), packed.end());
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

// `size` must be at least 1, as it is a divisor for the random boxes. The same arguments give the
// same face, but adding or reordering a draw from `rng` changes the glyphs. Size 16 gives ascent
// 14, boxes of 1 to 16 pixels and vertical origins from -4 to 11.
TQftFace GeneratedQftFace(const std::string& faceName, std::int32_t size, int count,
                          std::uint16_t firstCode, unsigned seed) {
  std::mt19937 rng(seed);
  TQftFace face;
  face.Face = faceName;
  face.Size = size;
  face.Ascent = size - size / 8;
  face.StrikeoutSize = std::max(1, size / 16);
  face.StrikeoutPosition = size / 3;
  face.UnderscoreSize = std::max(1, size / 16);
  for (int i = 0; i < count; ++i) {
    TQftGlyph g;
    g.Code = static_cast<std::uint16_t>(firstCode + i);
    g.Width = static_cast<std::uint16_t>(rng() % static_cast<unsigned>(size) + 1);
    g.Height = static_cast<std::uint16_t>(rng() % static_cast<unsigned>(size) + 1);
    // The remainder becomes signed before 3 is taken off, giving -3 to 3 instead of wrapping below
    // zero.
    g.OriginX = static_cast<std::int16_t>(static_cast<int>(rng() % 7) - 3);
    g.OriginY =
        static_cast<std::int16_t>(static_cast<int>(rng() % static_cast<unsigned>(size)) - size / 4);
    g.CellIncX = static_cast<std::int16_t>(g.Width + rng() % 3);
    g.CellIncY = 0;
    g.Pixels.resize(std::size_t{g.Width} * g.Height);
    for (auto& p : g.Pixels) p = static_cast<std::uint8_t>(rng());
    face.Glyphs.push_back(std::move(g));
  }
  return face;
}

// `coverage` is called row by row from the top, left to right, which is the order Pixels needs.
// CellIncY stays 0.
TQftGlyph QftGlyph(std::uint16_t code, std::uint16_t w, std::uint16_t h, std::int16_t ox,
                   std::int16_t oy, std::int16_t advance,
                   const std::function<std::uint8_t(int, int)>& coverage) {
  TQftGlyph g;
  g.Code = code;
  g.Width = w;
  g.Height = h;
  g.OriginX = ox;
  g.OriginY = oy;
  g.CellIncX = advance;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) g.Pixels.push_back(coverage(x, y));
  }
  return g;
}

std::vector<TQftGlyph> RingBarDotGlyphs() {
  return {
      QftGlyph(0x824F, 12, 14, 2, 15, 20,
               [](int x, int y) {
                 // Doubled coordinates keep the centre of the 12 x 14 box, (5.5, 6.5), in whole
                 // numbers. In row 6, x = 0 gives 122 and full ink, x = 1 gives 82 and half ink,
                 // and x = 2 gives 50, inside the hole.
                 const int dx = 2 * x - 11, dy = 2 * y - 13;
                 const int r = dx * dx + dy * dy;
                 return static_cast<std::uint8_t>(r > 169 ? 0 : r > 100 ? 255 : r > 64 ? 128 : 0);
               }),
      QftGlyph(0x8250, 6, 15, -2, 15, 10,
               [](int x, int) { return static_cast<std::uint8_t>(x == 0 || x == 5 ? 96 : 255); }),
      QftGlyph(
          0x8144, 3, 3, 1, 3, 10,
          [](int x, int y) { return static_cast<std::uint8_t>(x == 1 && y == 1 ? 255 : 160); }),
  };
}

}  // namespace orvi::test
