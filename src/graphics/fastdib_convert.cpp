// The conversion engine: the routing by target depth, the straight conversions between every pair
// of 1, 4, 8, 16, 24 and 32 bits, the dithered conversion to 16 bits and the box-splitting
// quantiser to 8 bits. Every table is made per call and freed on every exit.

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "graphics/dib_rows.h"
#include "graphics/fastdib.h"

namespace orvi {

namespace {

bool IsIndexFormat(std::int32_t bits) {
  return bits == 1 || bits == 4 || bits == 8;
}

std::uint32_t KeyOf(const TRGBQuad& c) {
  return static_cast<std::uint32_t>(c.Blue) | (static_cast<std::uint32_t>(c.Green) << 8) |
         (static_cast<std::uint32_t>(c.Red) << 16);
}

// Gives colours table entries in order of first appearance, up to `limit` entries. The routing
// never hands it more colours than that; should it, a colour past the limit takes the nearest
// entry (the lowest on ties) rather than writing past the table.
class TFirstAppearance {
 public:
  TFirstAppearance(TFastDIB& dest, std::int32_t limit) : m_dest(dest), m_limit(limit) {}
  std::uint32_t IndexOf(const TRGBQuad& c) {
    const std::uint32_t key = KeyOf(c);
    const auto found = m_map.find(key);
    if (found != m_map.end()) return found->second;
    std::uint32_t index = 0;
    if (m_count < m_limit) {
      index = static_cast<std::uint32_t>(m_count++);
      m_dest.Colors[index] = TRGBQuad{c.Blue, c.Green, c.Red, 0};
    } else {
      std::int64_t best = -1;
      for (std::int32_t i = 0; i < m_count; ++i) {
        const TRGBQuad& e = m_dest.Colors[static_cast<std::size_t>(i)];
        const std::int64_t dr = e.Red - c.Red, dg = e.Green - c.Green, db = e.Blue - c.Blue;
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best) best = d, index = static_cast<std::uint32_t>(i);
      }
    }
    m_map.emplace(key, index);
    return index;
  }

 private:
  TFastDIB& m_dest;
  std::int32_t m_limit;
  std::int32_t m_count = 0;
  std::unordered_map<std::uint32_t, std::uint32_t> m_map;
};

void CopyRows(TFastDIB& dest, const TFastDIB& source) {
  const auto bytes = static_cast<std::size_t>(std::min(dest.RowBytes, source.RowBytes));
  for (std::int32_t y = 0; y < dest.AbsHeight; ++y) {
    std::memcpy(dest.Rows[static_cast<std::size_t>(y)], source.Rows[static_cast<std::size_t>(y)],
                bytes);
  }
  if (IsIndexFormat(dest.BitCount)) dest.Colors = source.Colors;
}

// The three colour bytes of a 24- or 32-bit pixel.
bool SameColour(const TFastDIB& p, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                std::int32_t y1) {
  return KeyOf(p.ColorAt(x0, y0)) == KeyOf(p.ColorAt(x1, y1));
}

void StraightTo1(TFastDIB& dest, const TFastDIB& source) {
  const std::int32_t w = dest.Width, h = dest.AbsHeight;
  const std::int32_t sb = source.BitCount;
  if (IsIndexFormat(sb)) {
    dest.Colors[0] = source.Colors[0];
    dest.Colors[1] = source.Colors[1];
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        dibrows::Set(dest.Rows[y], 1, x, source.GetPixelIndex(y, x) != 0 ? 1 : 0);
      }
    }
    return;
  }
  // The first pixel differing from the first one, if any.
  std::int32_t fx = 0, fy = 0;
  bool found = false;
  for (std::int32_t y = 0; y < h && !found; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const bool differs =
          sb == 16 ? dibrows::Get(source.Rows[y], 16, x) != dibrows::Get(source.Rows[0], 16, 0)
                   : !SameColour(source, x, y, 0, 0);
      if (differs) {
        fx = x, fy = y, found = true;
        break;
      }
    }
  }
  // At 16 bits the first pixel is entry 1, at 24 and 32 bits entry 0: what becomes 1 is the
  // pixel that entry 1 holds.
  const std::int32_t onX = sb == 16 ? 0 : fx, onY = sb == 16 ? 0 : fy;
  const std::int32_t offX = sb == 16 ? fx : 0, offY = sb == 16 ? fy : 0;
  dest.Colors[1] = source.ColorAt(onX, onY);
  dest.Colors[0] = source.ColorAt(offX, offY);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const bool on =
          sb == 16 ? dibrows::Get(source.Rows[y], 16, x) == dibrows::Get(source.Rows[onY], 16, onX)
                   : SameColour(source, x, y, onX, onY);
      dibrows::Set(dest.Rows[y], 1, x, on ? 1 : 0);
    }
  }
}

// To 4 or 8 bits.
void StraightToIndex(TFastDIB& dest, const TFastDIB& source) {
  const std::int32_t w = dest.Width, h = dest.AbsHeight, db = dest.BitCount;
  const std::int32_t sb = source.BitCount;
  if (IsIndexFormat(sb)) {
    dest.Colors = source.Colors;
    const std::uint32_t top = (1u << db) - 1;
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        dibrows::Set(dest.Rows[y], db, x, source.GetPixelIndex(y, x) & top);
      }
    }
    return;
  }
  TFirstAppearance table(dest, 1 << db);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      dibrows::Set(dest.Rows[y], db, x, table.IndexOf(source.ColorAt(x, y)));
    }
  }
}

void StraightTo16(TFastDIB& dest, const TFastDIB& source) {
  for (std::int32_t y = 0; y < dest.AbsHeight; ++y) {
    for (std::int32_t x = 0; x < dest.Width; ++x) {
      const TRGBQuad c = source.ColorAt(x, y);
      dibrows::Set(dest.Rows[y], 16, x, dest.Pack(c.Red, c.Green, c.Blue));
    }
  }
}

// To 24 or 32 bits. The fourth byte of a 32-bit target is left as it is, except from an index
// source, whose colour-table entries give all four bytes, and a 32-bit one, copied.
void StraightToTrue(TFastDIB& dest, const TFastDIB& source) {
  const std::int32_t step = dest.BitCount / 8;
  for (std::int32_t y = 0; y < dest.AbsHeight; ++y) {
    std::uint8_t* row = dest.Rows[y];
    for (std::int32_t x = 0; x < dest.Width; ++x) {
      std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x) * step;
      TRGBQuad c = source.ColorAt(x, y);
      if (IsIndexFormat(source.BitCount)) c = source.Colors[source.GetPixelIndex(y, x)];
      p[0] = c.Blue, p[1] = c.Green, p[2] = c.Red;
      if (step == 4 && IsIndexFormat(source.BitCount)) p[3] = c.Reserved;
    }
  }
}

void Straight(TFastDIB& dest, const TFastDIB& source) {
  if (dest.BitCount == source.BitCount && dest.MaskCode == source.MaskCode) {
    CopyRows(dest, source);
    return;
  }
  switch (dest.BitCount) {
    case 1:
      StraightTo1(dest, source);
      break;
    case 4:
    case 8:
      StraightToIndex(dest, source);
      break;
    case 16:
      StraightTo16(dest, source);
      break;
    default:
      StraightToTrue(dest, source);
      break;
  }
}

// Serpentine error diffusion over rows of 16 x channel value: the first row left to right, the
// next right to left, and so on; 7 sixteenths of the error go to the next pixel in the scan
// direction, 3, 5 and 1 to the pixels behind, below and ahead on the next row. `quantise` takes
// the corrected colour (clamped to 0..255), writes the pixel and returns the colour it stands
// for, from which the error is taken.
template <typename Quantise>
void Diffuse(const TFastDIB& source, Quantise quantise) {
  const std::int32_t w = source.Width, h = source.AbsHeight;
  std::vector<std::int32_t> rows[2] = {std::vector<std::int32_t>(3 * std::size_t(w)),
                                       std::vector<std::int32_t>(3 * std::size_t(w))};
  const auto load = [&](std::vector<std::int32_t>& acc, std::int32_t y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const TRGBQuad c = source.ColorAt(x, y);
      acc[3 * x] = 16 * c.Red, acc[3 * x + 1] = 16 * c.Green, acc[3 * x + 2] = 16 * c.Blue;
    }
  };
  load(rows[0], 0);
  for (std::int32_t y = 0; y < h; ++y) {
    std::vector<std::int32_t>& cur = rows[y & 1];
    std::vector<std::int32_t>& next = rows[(y + 1) & 1];
    const bool hasNext = y + 1 < h;
    if (hasNext) load(next, y + 1);
    const bool forward = (y & 1) == 0;
    const std::int32_t dir = forward ? 1 : -1;
    for (std::int32_t i = 0; i < w; ++i) {
      const std::int32_t x = forward ? i : w - 1 - i;
      std::int32_t v[3];
      for (int k = 0; k < 3; ++k) v[k] = std::clamp(cur[3 * x + k] / 16, 0, 255);
      std::int32_t q[3];
      quantise(x, y, v, q);
      for (int k = 0; k < 3; ++k) {
        const std::int32_t e = v[k] - q[k];
        const std::int32_t ahead = x + dir, behind = x - dir;
        if (ahead >= 0 && ahead < w) cur[3 * ahead + k] += 7 * e;
        if (!hasNext) continue;
        if (behind >= 0 && behind < w) next[3 * behind + k] += 3 * e;
        next[3 * x + k] += 5 * e;
        if (ahead >= 0 && ahead < w) next[3 * ahead + k] += e;
      }
    }
  }
}

// One channel of n bits: the top n bits of v, raised by one when the dropped bits are above half
// a step and there is room.
std::int32_t RoundChannel(std::int32_t v, std::int32_t n) {
  std::int32_t q = v >> (8 - n);
  const std::int32_t dropped = v & ((1 << (8 - n)) - 1);
  if (dropped > (1 << (7 - n)) - 1 && q < (1 << n) - 1) ++q;
  return q;
}

void DitherTo16(TFastDIB& dest, const TFastDIB& source) {
  const std::int32_t bits[3] = {dest.RedBits, dest.GreenBits, dest.BlueBits};
  Diffuse(source, [&](std::int32_t x, std::int32_t y, const std::int32_t* v, std::int32_t* q) {
    std::int32_t c[3];
    for (int k = 0; k < 3; ++k) {
      c[k] = RoundChannel(v[k], bits[k]);
      q[k] = c[k] << (8 - bits[k]);
    }
    const std::uint32_t word = (static_cast<std::uint32_t>(c[0]) << dest.RedShr) |
                               (static_cast<std::uint32_t>(c[1]) << dest.GreenShr) |
                               static_cast<std::uint32_t>(c[2]);
    dibrows::Set(dest.Rows[y], 16, x, word);
  });
}

// The quantiser's histogram cells: 32 x 64 x 32 over (red shr 3, green shr 2, blue shr 3).
constexpr std::int32_t kSides[3] = {32, 64, 32};

std::int32_t CellOf(std::int32_t r, std::int32_t g, std::int32_t b) {
  return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
}
std::int32_t CellAt(const std::int32_t* c) {
  return (c[0] << 11) | (c[1] << 5) | c[2];
}

struct TBox {
  std::int32_t Low[3];
  std::int32_t High[3];
};

// Shrinks the box to the bounding box of its occupied cells. A box is never empty: it is made
// from occupied cells.
void Shrink(TBox& box, const std::vector<std::uint8_t>& present) {
  TBox found{{kSides[0], kSides[1], kSides[2]}, {-1, -1, -1}};
  std::int32_t c[3];
  for (c[0] = box.Low[0]; c[0] <= box.High[0]; ++c[0]) {
    for (c[1] = box.Low[1]; c[1] <= box.High[1]; ++c[1]) {
      for (c[2] = box.Low[2]; c[2] <= box.High[2]; ++c[2]) {
        if (!present[static_cast<std::size_t>(CellAt(c))]) continue;
        for (int k = 0; k < 3; ++k) {
          found.Low[k] = std::min(found.Low[k], c[k]);
          found.High[k] = std::max(found.High[k], c[k]);
        }
      }
    }
  }
  if (found.High[0] >= 0) box = found;
}

// Quantises the source's colours into an 8-bit dest of at most maxColors entries.
void QuantizeTo8(TFastDIB& dest, const TFastDIB& source, TDither dither, std::int32_t maxColors) {
  const std::int32_t w = source.Width, h = source.AbsHeight;
  std::vector<std::uint8_t> present(32 * 64 * 32);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const TRGBQuad c = source.ColorAt(x, y);
      present[static_cast<std::size_t>(CellOf(c.Red, c.Green, c.Blue))] = 1;
    }
  }
  std::vector<TBox> boxes{TBox{{0, 0, 0}, {31, 63, 31}}};
  Shrink(boxes[0], present);
  const auto limit = static_cast<std::size_t>(std::clamp(maxColors, 1, 256));
  while (boxes.size() < limit) {
    std::size_t chosen = 0;
    int side = -1;
    std::int32_t longest = 1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (int k = 0; k < 3; ++k) {
        const std::int32_t length = boxes[i].High[k] - boxes[i].Low[k] + 1;
        if (length > longest) longest = length, chosen = i, side = k;
      }
    }
    if (side < 0) break;
    TBox& box = boxes[chosen];
    const std::int32_t middle = (box.Low[side] + box.High[side]) >> 1;
    TBox upper = box;
    upper.Low[side] = middle + 1;
    box.High[side] = middle;
    Shrink(box, present);
    Shrink(upper, present);
    boxes.push_back(upper);
  }
  // -1: a cell outside every box, not yet mapped.
  std::vector<std::int16_t> map(32 * 64 * 32, -1);
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    const TBox& b = boxes[k];
    dest.Colors[k] = TRGBQuad{static_cast<std::uint8_t>((b.Low[2] + b.High[2]) * 4),
                              static_cast<std::uint8_t>((b.Low[1] + b.High[1]) * 2),
                              static_cast<std::uint8_t>((b.Low[0] + b.High[0]) * 4), 0};
    std::int32_t c[3];
    for (c[0] = b.Low[0]; c[0] <= b.High[0]; ++c[0]) {
      for (c[1] = b.Low[1]; c[1] <= b.High[1]; ++c[1]) {
        for (c[2] = b.Low[2]; c[2] <= b.High[2]; ++c[2]) {
          map[static_cast<std::size_t>(CellAt(c))] = static_cast<std::int16_t>(k);
        }
      }
    }
  }
  for (std::size_t k = boxes.size(); k < dest.Colors.size(); ++k) dest.Colors[k] = TRGBQuad{};
  if (dither == TDither::Off) {
    for (std::int32_t y = 0; y < h; ++y) {
      for (std::int32_t x = 0; x < w; ++x) {
        const TRGBQuad c = source.ColorAt(x, y);
        dest.Rows[y][x] = static_cast<std::uint8_t>(
            map[static_cast<std::size_t>(CellOf(c.Red, c.Green, c.Blue))]);
      }
    }
    return;
  }
  const auto entries = static_cast<std::int32_t>(boxes.size());
  Diffuse(source, [&](std::int32_t x, std::int32_t y, const std::int32_t* v, std::int32_t* q) {
    std::int16_t& cell = map[static_cast<std::size_t>(CellOf(v[0], v[1], v[2]))];
    if (cell < 0) {
      // The nearest entry, searched from the last down; an equal distance keeps the later one.
      std::int64_t best = -1;
      for (std::int32_t k = entries - 1; k >= 0; --k) {
        const TRGBQuad& e = dest.Colors[static_cast<std::size_t>(k)];
        const std::int64_t dr = e.Red - v[0], dg = e.Green - v[1], db = e.Blue - v[2];
        const std::int64_t d = dr * dr + dg * dg + db * db;
        if (best < 0 || d < best) best = d, cell = static_cast<std::int16_t>(k);
      }
    }
    const TRGBQuad& e = dest.Colors[static_cast<std::size_t>(cell)];
    q[0] = e.Red, q[1] = e.Green, q[2] = e.Blue;
    dest.Rows[y][x] = static_cast<std::uint8_t>(cell);
  });
}

// Quantises into a new 8-bit work picture of the source's size, then writes it into dest.
void QuantizeThen(TFastDIB& dest, const TFastDIB& source, TDither dither, std::int32_t maxColors) {
  if (dest.BitCount == 8) {
    QuantizeTo8(dest, source, dither, maxColors);
    return;
  }
  TFastDIB work;
  work.SetSize(source.Width, source.AbsHeight, 8, 0);
  QuantizeTo8(work, source, dither, maxColors);
  Straight(dest, work);
}

}  // namespace

void ConvertFastDIB(TFastDIB& dest, const TFastDIB& source, TDither dither,
                    std::int32_t maxColors) {
  if (dest.Width != source.Width || dest.AbsHeight != source.AbsHeight || dest.Rows.empty() ||
      source.Rows.empty())
    return;
  maxColors = std::max(maxColors, 1);
  switch (dest.BitCount) {
    case 1:
      if (source.CountColors() > 2) {
        QuantizeThen(dest, source, dither, 2);
      } else {
        Straight(dest, source);
      }
      break;
    case 4:
      if (source.BitCount == 8 || maxColors < source.CountColors()) {
        QuantizeThen(dest, source, dither, std::min(maxColors, 16));
      } else {
        Straight(dest, source);
      }
      break;
    case 8:
      if (maxColors < source.CountColors()) {
        QuantizeThen(dest, source, dither, maxColors);
      } else {
        Straight(dest, source);
      }
      break;
    case 16:
      if (dither == TDither::On && (source.BitCount == 24 || source.BitCount == 32)) {
        DitherTo16(dest, source);
      } else {
        Straight(dest, source);
      }
      break;
    case 24:
    case 32:
      Straight(dest, source);
      break;
    default:
      break;
  }
}

}  // namespace orvi
