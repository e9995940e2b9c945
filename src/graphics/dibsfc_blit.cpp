// Blits of one picture into an image surface.
//
// Every draw but DrawConverted moves raw pixel values between two pictures of one stored bit
// count. The clipped area is found once, then one row routine chosen by the depth runs over every
// row: 1- and 4-bit rows go pixel by pixel through graphics/dib_rows.h, with the source and
// destination positions apart, wider rows are read and written in place.

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "graphics/canvas.h"
#include "graphics/dib_rows.h"
#include "graphics/dibsfc.h"

namespace orvi {

namespace {

// The part of a draw that falls inside both pictures.
struct TBlitArea {
  std::int64_t Dx, Dy;     // the destination's top-left pixel
  std::int64_t Left, Top;  // the source's top-left pixel
  std::int64_t Width, Height;
};

// The source rectangle is cut to the source's bounds, (x, y) moving by as much as its top-left
// corner moved, then to the destination's bounds; nothing when the result is empty. 64-bit
// arithmetic: positions and rectangles may lie anywhere in the int32 range.
std::optional<TBlitArea> ClipBlit(const TDIB& dest, std::int32_t x, std::int32_t y,
                                  const TDIB& source, const TRect& srcRect) {
  std::int64_t left = std::max<std::int64_t>(srcRect.Left, 0);
  std::int64_t top = std::max<std::int64_t>(srcRect.Top, 0);
  std::int64_t right = std::min<std::int64_t>(srcRect.Right, source.GetWidth());
  std::int64_t bottom = std::min<std::int64_t>(srcRect.Bottom, source.GetHeight());
  if (left >= right || top >= bottom) return std::nullopt;
  std::int64_t dx = static_cast<std::int64_t>(x) + (left - srcRect.Left);
  std::int64_t dy = static_cast<std::int64_t>(y) + (top - srcRect.Top);
  if (dx < 0) {
    left -= dx;
    dx = 0;
  }
  if (dy < 0) {
    top -= dy;
    dy = 0;
  }
  right = std::min(right, left + (dest.GetWidth() - dx));
  bottom = std::min(bottom, top + (dest.GetHeight() - dy));
  if (left >= right || top >= bottom) return std::nullopt;
  return TBlitArea{dx, dy, left, top, right - left, bottom - top};
}

// Whether a raw draw between the two pictures can run: both hold pixels of one stored bit count.
// A source of another storage would be read past the end of its rows.
bool SameStorage(const TDIB& dest, const TDIB& source) {
  return !dest.IsEmpty() && !source.IsEmpty() &&
         source.GetStorageBitCount() == dest.GetStorageBitCount();
}

// The largest raw value a pixel of the stored bit count holds.
std::int64_t MaxPixel(int bits) {
  return bits >= 32 ? 0xFFFFFFFFll : (std::int64_t{1} << bits) - 1;
}

// Runs row(in, out, destY) for source row area.Top + k and destination row area.Dy + k.
template <class TRow>
void ForRows(TDIB& dest, const TDIB& source, const TBlitArea& area, TRow row) {
  for (std::int64_t k = 0; k < area.Height; ++k) {
    const std::uint8_t* in = source.GetScanLine(static_cast<std::int32_t>(area.Top + k));
    std::uint8_t* out = dest.GetScanLine(static_cast<std::int32_t>(area.Dy + k));
    row(in, out, area.Dy + k);
  }
}

// Pixels of 1 to 4 bytes, low byte first.
template <int Bytes>
std::uint32_t Load(const std::uint8_t* p) {
  std::uint32_t v = 0;
  for (int i = 0; i < Bytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
  return v;
}

template <int Bytes>
void Store(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < Bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The source pixels of one row that are not the key (-1 for none) become blend(d, s).
template <int Bytes, class TBlend>
void BlendRow(const std::uint8_t* in, std::uint8_t* out, std::int64_t width, std::int64_t key,
              TBlend blend) {
  for (std::int64_t j = 0; j < width; ++j, in += Bytes, out += Bytes) {
    const std::uint32_t s = Load<Bytes>(in);
    if (static_cast<std::int64_t>(s) == key) continue;
    Store<Bytes>(out, blend(Load<Bytes>(out), s));
  }
}

// The source pixels of one row whose alpha is not 0 become blend(d, s, a).
template <int Bytes, class TBlend>
void AlphaRow(const std::uint8_t* in, const std::uint8_t* alpha, std::uint8_t* out,
              std::int64_t width, TBlend blend) {
  for (std::int64_t j = 0; j < width; ++j, in += Bytes, out += Bytes) {
    const std::uint32_t a = alpha[j];
    if (a == 0) continue;
    Store<Bytes>(out, blend(Load<Bytes>(out), Load<Bytes>(in), a));
  }
}

// Calls row.template operator()<Bytes>() for the stored bit count of 8 bits and above.
template <class TRow>
void ForBytes(int bits, TRow row) {
  switch (bits) {
    case 8:
      row.template operator()<1>();
      break;
    case 16:
      row.template operator()<2>();
      break;
    case 24:
      row.template operator()<3>();
      break;
    case 32:
      row.template operator()<4>();
      break;
    default:
      break;
  }
}

// Calls row.template operator()<Bits>() for the stored bit count of 1, 4 or 8 bits: the pixel
// reads and writes of graphics/dib_rows.h then know their depth at compile time.
template <class TRow>
void ForIndexed(int bits, TRow row) {
  switch (bits) {
    case 1:
      row.template operator()<1>();
      break;
    case 4:
      row.template operator()<4>();
      break;
    case 8:
      row.template operator()<8>();
      break;
    default:
      break;
  }
}

// The 4 x 4 ordered-dither matrix: dither pattern L (0..14) sets the cells whose value is at most
// L, so pattern L has L + 1 cells.
constexpr std::uint8_t kDither[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// Each byte of a 24-bit pixel, or blue, green and red of a 32-bit one, by the function.
template <class TByte>
std::uint32_t ByBytes(std::uint32_t d, std::uint32_t s, TByte byte) {
  std::uint32_t out = 0;
  for (int i = 0; i < 24; i += 8) out |= byte((d >> i) & 0xFF, (s >> i) & 0xFF) << i;
  return out;
}

// (d x (255 - w) + s x w) shr 8 for blue, green and red of 32-bit pixels, blue and red in one
// multiply of the pair: no channel's sum passes 16 bits, so none carries into the next. The
// fourth byte is 0.
std::uint32_t Blend32(std::uint32_t d, std::uint32_t s, std::uint32_t w) {
  const std::uint32_t inv = 255 - w;
  const std::uint32_t rb = (((d & 0xFF00FF) * inv + (s & 0xFF00FF) * w) >> 8) & 0xFF00FF;
  const std::uint32_t g = (((d & 0x00FF00) * inv + (s & 0x00FF00) * w) >> 8) & 0x00FF00;
  return rb | g;
}

}  // namespace

void TDIBSurface::DrawOpaque(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect) {
  if (!SameStorage(*this, source)) return;
  if (&source == this) {
    // Overlapping rows of one buffer: draw from a copy.
    TDIB copy;
    copy.Assign(source);
    DrawOpaque(x, y, copy, srcRect);
    return;
  }
  const std::optional<TBlitArea> area = ClipBlit(*this, x, y, source, srcRect);
  if (!area) return;
  const int bits = GetStorageBitCount();
  ForRows(*this, source, *area, [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t) {
    if (bits < 8) {
      for (std::int64_t j = 0; j < area->Width; ++j) {
        dibrows::Set(out, bits, area->Dx + j, dibrows::Get(in, bits, area->Left + j));
      }
    } else {
      const int bytes = bits / 8;
      std::memcpy(out + area->Dx * bytes, in + area->Left * bytes,
                  static_cast<std::size_t>(area->Width * bytes));
    }
  });
}

void TDIBSurface::CopyFrom(std::int32_t x, std::int32_t y, const TDIB& source) {
  DrawOpaque(x, y, source, source.GetBounds());
}

void TDIBSurface::DrawKeyed(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect,
                            std::int64_t key) {
  const int bits = GetStorageBitCount();
  // A key that no pixel of the format can hold skips nothing.
  if (key < 0 || key > MaxPixel(bits)) {
    DrawOpaque(x, y, source, srcRect);
    return;
  }
  if (!SameStorage(*this, source)) return;
  if (&source == this) {
    TDIB copy;
    copy.Assign(source);
    DrawKeyed(x, y, copy, srcRect, key);
    return;
  }
  const std::optional<TBlitArea> area = ClipBlit(*this, x, y, source, srcRect);
  if (!area) return;
  const auto k = static_cast<std::uint32_t>(key);
  if (bits < 8) {
    ForRows(*this, source, *area, [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t) {
      for (std::int64_t j = 0; j < area->Width; ++j) {
        const std::uint32_t v = dibrows::Get(in, bits, area->Left + j);
        if (v != k) dibrows::Set(out, bits, area->Dx + j, v);
      }
    });
    return;
  }
  ForBytes(bits, [&]<int Bytes>() {
    ForRows(*this, source, *area, [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t) {
      BlendRow<Bytes>(in + area->Left * Bytes, out + area->Dx * Bytes, area->Width, key,
                      [](std::uint32_t, std::uint32_t s) { return s; });
    });
  });
}

void TDIBSurface::DrawTranslucent(std::int32_t x, std::int32_t y, const TDIB& source, TRect srcRect,
                                  std::int64_t key, std::int32_t level) {
  if (level == 0) return;
  const int bits = GetStorageBitCount();
  const std::int32_t pattern = level / 16;
  if (level > 254 || level < 0 || (bits <= 8 && pattern > 14)) {
    DrawKeyed(x, y, source, srcRect, key);
    return;
  }
  if (!SameStorage(*this, source)) return;
  if (&source == this) {
    TDIB copy;
    copy.Assign(source);
    DrawTranslucent(x, y, copy, srcRect, key, level);
    return;
  }
  const std::optional<TBlitArea> area = ClipBlit(*this, x, y, source, srcRect);
  if (!area) return;
  if (key < 0) key = -1;

  if (bits <= 8) {
    // The dither cell follows destination coordinates.
    ForIndexed(bits, [&]<int Bits>() {
      ForRows(*this, source, *area,
              [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t dy) {
                const std::uint8_t* cells = kDither[dy & 3];
                for (std::int64_t j = 0; j < area->Width; ++j) {
                  const std::int64_t dx = area->Dx + j;
                  if (cells[dx & 3] > pattern) continue;
                  const std::uint32_t v = dibrows::Get(in, Bits, area->Left + j);
                  if (static_cast<std::int64_t>(v) != key) dibrows::Set(out, Bits, dx, v);
                }
              });
    });
    return;
  }

  const auto lv = static_cast<std::uint32_t>(level), inv = 255 - lv;
  const std::uint32_t masks[3] = {GetRedMask(), GetGreenMask(), GetBlueMask()};
  auto rows = [&]<int Bytes>(std::int64_t rowKey, auto blend) {
    ForRows(*this, source, *area, [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t) {
      BlendRow<Bytes>(in + area->Left * Bytes, out + area->Dx * Bytes, area->Width, rowKey, blend);
    });
  };
  switch (bits) {
    case 16:
      rows.operator()<2>(key, [&](std::uint32_t d, std::uint32_t s) {
        std::uint32_t out = 0;
        for (const std::uint32_t m : masks) out |= ((inv * (d & m) + lv * (s & m)) / 255) & m;
        return out;
      });
      break;
    case 24:
      // The key is compared byte by byte: only its low three bytes count.
      rows.operator()<3>(key < 0 ? -1 : key & 0xFFFFFF, [&](std::uint32_t d, std::uint32_t s) {
        return ByBytes(
            d, s, [&](std::uint32_t db, std::uint32_t sb) { return (inv * db + lv * sb) / 255; });
      });
      break;
    case 32:
      rows.operator()<4>(key, [&](std::uint32_t d, std::uint32_t s) { return Blend32(d, s, lv); });
      break;
    default:
      break;
  }
}

void TDIBSurface::DrawAlphaPlane(std::int32_t x, std::int32_t y, const TDIBSurface& source,
                                 TRect srcRect, std::int32_t level) {
  const TDIBSurface* plane = source.AlphaPlane();
  if (plane == nullptr) {
    DrawTranslucent(x, y, source, srcRect, -1, level);
    return;
  }
  // A plane that does not cover the source would be read past its rows.
  if (plane->GetStorageBitCount() != 8 || plane->GetWidth() != source.GetWidth() ||
      plane->GetHeight() != source.GetHeight()) {
    return;
  }
  if (!SameStorage(*this, source)) return;
  if (&source == this || plane == this) {
    TDIBSurface copy;
    copy.CopyWithAlpha(source);
    DrawAlphaPlane(x, y, copy, srcRect, level);
    return;
  }
  const std::optional<TBlitArea> area = ClipBlit(*this, x, y, source, srcRect);
  if (!area) return;
  const int bits = GetStorageBitCount();
  // A level outside 0..255 would give a weight outside it; a negative one is taken as opaque, as
  // DrawTranslucent takes it.
  const std::uint32_t lv = level < 0 ? 255 : static_cast<std::uint32_t>(level);

  auto planeRow = [&](std::int64_t dy) {
    return plane->GetScanLine(static_cast<std::int32_t>(area->Top + dy - area->Dy)) + area->Left;
  };
  if (bits <= 8) {
    ForIndexed(bits, [&]<int Bits>() {
      ForRows(*this, source, *area,
              [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t dy) {
                const std::uint8_t* alpha = planeRow(dy);
                for (std::int64_t j = 0; j < area->Width; ++j) {
                  if (alpha[j] < 128) continue;
                  dibrows::Set(out, Bits, area->Dx + j, dibrows::Get(in, Bits, area->Left + j));
                }
              });
    });
    return;
  }

  const std::uint32_t masks[3] = {GetRedMask(), GetGreenMask(), GetBlueMask()};
  auto rows = [&]<int Bytes>(auto blend) {
    ForRows(*this, source, *area, [&](const std::uint8_t* in, std::uint8_t* out, std::int64_t dy) {
      AlphaRow<Bytes>(in + area->Left * Bytes, planeRow(dy), out + area->Dx * Bytes, area->Width,
                      blend);
    });
  };
  switch (bits) {
    case 16:
      rows.operator()<2>([&](std::uint32_t d, std::uint32_t s, std::uint32_t a) {
        if (a == 255) return s;
        std::uint32_t out = 0;
        for (const std::uint32_t m : masks) out |= (((d & m) * (255 - a) + (s & m) * a) >> 8) & m;
        return out;
      });
      break;
    case 24:
      if (lv >= 255) {
        rows.operator()<3>([](std::uint32_t d, std::uint32_t s, std::uint32_t a) {
          if (a == 255) return s;
          return ByBytes(d, s, [a](std::uint32_t db, std::uint32_t sb) {
            return (sb * a + db * (255 - a)) >> 8;
          });
        });
      } else {
        // The level weighs the alpha; a weight of 255 still blends.
        rows.operator()<3>([lv](std::uint32_t d, std::uint32_t s, std::uint32_t a) {
          const std::uint32_t w = (a * lv) >> 8;
          if (w == 0) return d;
          return ByBytes(d, s, [w](std::uint32_t db, std::uint32_t sb) {
            return (db * (255 - w) + sb * w) >> 8;
          });
        });
      }
      break;
    case 32:
      rows.operator()<4>([](std::uint32_t d, std::uint32_t s, std::uint32_t a) {
        return a == 255 ? s : Blend32(d, s, a);
      });
      break;
    default:
      break;
  }
}

void TDIBSurface::DrawConverted(std::int32_t x, std::int32_t y, const TDIB& source,
                                std::int64_t key) {
  if (IsEmpty() || source.IsEmpty()) return;
  if (&source == this) {
    TDIB copy;
    copy.Assign(source);
    DrawConverted(x, y, copy, key);
    return;
  }
  const int bits = GetStorageBitCount(), sourceBits = source.GetStorageBitCount();
  const std::int32_t w = source.GetWidth(), h = source.GetHeight();
  if (key < 0 && (bits > 8 || sourceBits > 8)) {
    // The picture-to-picture draw converts by the same rule, and copies raw between pictures of
    // one stored bit count and masks.
    TDIBPresentTarget target(*this);
    target.StretchDIBits(x, y, w, h, 0, 0, w, h, source.GetBits(), source.GetInfo());
    return;
  }
  if (sourceBits <= 8 && bits == sourceBits &&
      std::equal(ColorTable.begin(), ColorTable.begin() + (1 << bits), source.ColorTable.begin())) {
    if (key < 0) {
      CopyFrom(x, y, source);
    } else {
      DrawKeyed(x, y, source, source.GetBounds(), key);
    }
    return;
  }

  // Pixel by pixel, each one that is not the key converted by its colour. Indexed sources take a
  // table of their colours; the nearest index of a wider source's colour is looked up once.
  std::vector<std::uint32_t> table;
  if (sourceBits <= 8) {
    table.resize(std::size_t{1} << sourceBits);
    for (std::size_t i = 0; i < table.size(); ++i) {
      const TColorEntry c = source.ColorTable[i];
      table[i] = RGB8ToPixel(c.R, c.G, c.B);
    }
  }
  std::unordered_map<std::uint32_t, std::uint32_t> seen;
  auto convert = [&](std::uint32_t pixel) {
    if (!table.empty()) return table[pixel];
    if (bits > 8) {
      const TColorEntry c = source.PixelToRGB8(pixel, TLowBits::Fill);
      return RGB8ToPixel(c.R, c.G, c.B);
    }
    const auto found = seen.find(pixel);
    if (found != seen.end()) return found->second;
    const TColorEntry c = source.PixelToRGB8(pixel, TLowBits::Fill);
    return seen.emplace(pixel, RGB8ToPixel(c.R, c.G, c.B)).first->second;
  };
  const std::int64_t j0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(x));
  const std::int64_t j1 = std::min<std::int64_t>(w, static_cast<std::int64_t>(GetWidth()) - x);
  const std::int64_t i0 = std::max<std::int64_t>(0, -static_cast<std::int64_t>(y));
  const std::int64_t i1 = std::min<std::int64_t>(h, static_cast<std::int64_t>(GetHeight()) - y);
  for (std::int64_t i = i0; i < i1; ++i) {
    const std::uint8_t* in = source.GetScanLine(static_cast<std::int32_t>(i));
    std::uint8_t* out = GetScanLine(static_cast<std::int32_t>(y + i));
    for (std::int64_t j = j0; j < j1; ++j) {
      const std::uint32_t pixel = dibrows::Get(in, sourceBits, j);
      if (static_cast<std::int64_t>(pixel) == key) continue;
      dibrows::Set(out, bits, x + j, convert(pixel));
    }
  }
}

}  // namespace orvi
