#pragma once

// The image surface's blits written the slow way, pixel by pixel through GetPixel and SetPixel,
// straight from their per-pixel rules: the reference that the row routines are held to by the
// unit tests and by the fuzz entry point. Clipping here is a per-pixel test of each source pixel
// of the (intersected) source rectangle against the destination, not a rectangle computation.

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>

#include "graphics/dibsfc.h"

namespace orvi::test {

enum class TImgBlit { Opaque, Keyed, Translucent, AlphaPlane };

inline const char* ImgBlitName(TImgBlit op) {
  switch (op) {
    case TImgBlit::Opaque:
      return "DrawOpaque";
    case TImgBlit::Keyed:
      return "DrawKeyed";
    case TImgBlit::Translucent:
      return "DrawTranslucent";
    default:
      return "DrawAlphaPlane";
  }
}

// The 4 x 4 ordered-dither matrix of the translucent draw up to 8 bits.
inline constexpr int kRefDither[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// One destination pixel d and source pixel s blended at `level` by the translucent rule.
inline std::uint32_t RefTranslucentPixel(const TDIB& dest, std::uint32_t d, std::uint32_t s,
                                         std::uint32_t level) {
  switch (dest.GetStorageBitCount()) {
    case 16: {
      std::uint32_t out = 0;
      for (std::uint32_t m : {dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()}) {
        out |= (((255 - level) * (d & m) + level * (s & m)) / 255) & m;
      }
      return out;
    }
    case 24: {
      std::uint32_t out = 0;
      for (int i = 0; i < 24; i += 8) {
        out |= (((255 - level) * ((d >> i) & 0xFF) + level * ((s >> i) & 0xFF)) / 255) << i;
      }
      return out;
    }
    default: {
      std::uint32_t out = 0;
      for (int i = 0; i < 24; i += 8) {
        out |= (((255 - level) * ((d >> i) & 0xFF) + level * ((s >> i) & 0xFF)) >> 8) << i;
      }
      return out;
    }
  }
}

// One pixel by the alpha-plane rule above 8 bits; `written` is false where it stays.
inline std::uint32_t RefAlphaPixel(const TDIB& dest, std::uint32_t d, std::uint32_t s,
                                   std::uint32_t a, std::int32_t level, bool& written) {
  written = true;
  const int bits = dest.GetStorageBitCount();
  auto channels = [](std::uint32_t dv, std::uint32_t sv, std::uint32_t w) {
    std::uint32_t out = 0;
    for (int i = 0; i < 24; i += 8) {
      out |= ((((dv >> i) & 0xFF) * (255 - w) + ((sv >> i) & 0xFF) * w) >> 8) << i;
    }
    return out;
  };
  if (bits == 24 && level >= 0 && level < 255) {
    const std::uint32_t w = (a * static_cast<std::uint32_t>(level)) >> 8;
    if (w == 0) {
      written = false;
      return d;
    }
    return channels(d, s, w);
  }
  if (a == 0) {
    written = false;
    return d;
  }
  if (a == 255) return s;
  if (bits == 16) {
    std::uint32_t out = 0;
    for (std::uint32_t m : {dest.GetRedMask(), dest.GetGreenMask(), dest.GetBlueMask()}) {
      out |= (((d & m) * (255 - a) + (s & m) * a) >> 8) & m;
    }
    return out;
  }
  return channels(d, s, a);
}

// The draw, pixel by pixel. Key and level are used by the operations that take them.
inline void RefImgBlit(TDIBSurface& dest, std::int32_t x, std::int32_t y, const TDIBSurface& source,
                       TRect srcRect, TImgBlit op, std::int64_t key, std::int32_t level) {
  const int bits = dest.GetStorageBitCount();
  if (source.GetStorageBitCount() != bits) return;
  const TDIB* plane = nullptr;
  if (op == TImgBlit::AlphaPlane) {
    plane = source.AlphaPlane();
    if (plane == nullptr) {
      op = TImgBlit::Translucent;
      key = -1;
    } else if (plane->GetStorageBitCount() != 8 || plane->GetWidth() != source.GetWidth() ||
               plane->GetHeight() != source.GetHeight()) {
      return;
    }
  }
  if (op == TImgBlit::Translucent) {
    if (level == 0) return;
    if (level > 254 || level < 0 || (bits <= 8 && level / 16 > 14)) op = TImgBlit::Keyed;
  }
  if (op == TImgBlit::Keyed && key < 0) op = TImgBlit::Opaque;
  // Read every source pixel before writing any, as a draw from a copy would.
  TDIB from, alpha;
  from.Assign(source);
  if (plane != nullptr) alpha.Assign(*plane);
  // Only the source's own pixels are visited; where they land follows the rectangle as given.
  const std::int64_t top = std::max<std::int64_t>(srcRect.Top, 0);
  const std::int64_t bottom = std::min<std::int64_t>(srcRect.Bottom, source.GetHeight());
  const std::int64_t left = std::max<std::int64_t>(srcRect.Left, 0);
  const std::int64_t right = std::min<std::int64_t>(srcRect.Right, source.GetWidth());
  for (std::int64_t sy = top; sy < bottom; ++sy) {
    for (std::int64_t sx = left; sx < right; ++sx) {
      const std::int64_t dx = x + (sx - srcRect.Left), dy = y + (sy - srcRect.Top);
      if (dx < 0 || dy < 0 || dx >= dest.GetWidth() || dy >= dest.GetHeight()) continue;
      const auto sx32 = static_cast<std::int32_t>(sx), sy32 = static_cast<std::int32_t>(sy);
      const auto dx32 = static_cast<std::int32_t>(dx), dy32 = static_cast<std::int32_t>(dy);
      const std::uint32_t s = from.GetPixel(sx32, sy32), d = dest.GetPixel(dx32, dy32);
      switch (op) {
        case TImgBlit::Opaque:
          dest.SetPixel(dx32, dy32, s);
          break;
        case TImgBlit::Keyed:
          if (static_cast<std::int64_t>(s) != key) dest.SetPixel(dx32, dy32, s);
          break;
        case TImgBlit::Translucent: {
          const bool isKey = key >= 0 && (bits == 24 ? s == (key & 0xFFFFFF)
                                                     : static_cast<std::int64_t>(s) == key);
          if (isKey) break;
          if (bits <= 8) {
            if (kRefDither[dy & 3][dx & 3] <= level / 16) dest.SetPixel(dx32, dy32, s);
          } else {
            dest.SetPixel(dx32, dy32,
                          RefTranslucentPixel(dest, d, s, static_cast<std::uint32_t>(level)));
          }
          break;
        }
        case TImgBlit::AlphaPlane: {
          const std::uint32_t a = alpha.GetPixel(sx32, sy32);
          if (bits <= 8) {
            if (a >= 128) dest.SetPixel(dx32, dy32, s);
          } else {
            bool written = false;
            const std::uint32_t v = RefAlphaPixel(dest, d, s, a, level, written);
            if (written) dest.SetPixel(dx32, dy32, v);
          }
          break;
        }
      }
    }
  }
}

// The cross-format draw, pixel by pixel: each source pixel that is not the key becomes the
// destination's RGB8ToPixel of the source's PixelToRGB8 with the low bits filled. Raw copies
// where the draw makes them: without a key between pictures of one stored bit count and masks
// above 8 bits, and up to 8 bits between pictures of one depth whose used colours agree.
inline void RefConverted(TDIB& dest, std::int32_t x, std::int32_t y, const TDIB& source,
                         std::int64_t key) {
  const int b = dest.GetStorageBitCount(), bs = source.GetStorageBitCount();
  const bool rawWide = b > 8 && key < 0 && b == bs && dest.GetRedMask() == source.GetRedMask() &&
                       dest.GetGreenMask() == source.GetGreenMask() &&
                       dest.GetBlueMask() == source.GetBlueMask();
  bool rawIndexed = bs <= 8 && b == bs;
  for (int i = 0; rawIndexed && i < (1 << b); ++i) {
    rawIndexed = dest.ColorTable[i] == source.ColorTable[i];
  }
  for (int i = 0; i < source.GetHeight(); ++i) {
    for (int j = 0; j < source.GetWidth(); ++j) {
      const std::uint32_t s = source.GetPixel(j, i);
      if (static_cast<std::int64_t>(s) == key) continue;
      std::uint32_t v = s;
      if (!rawWide && !rawIndexed) {
        const TColorEntry c = source.PixelToRGB8(s, TLowBits::Fill);
        v = dest.RGB8ToPixel(c.R, c.G, c.B);
      }
      dest.SetPixel(x + j, y + i, v);  // SetPixel leaves what falls outside
    }
  }
}

// Runs the draw on the surface.
inline void RunImgBlit(TDIBSurface& dest, std::int32_t x, std::int32_t y, const TDIBSurface& source,
                       TRect srcRect, TImgBlit op, std::int64_t key, std::int32_t level) {
  switch (op) {
    case TImgBlit::Opaque:
      dest.DrawOpaque(x, y, source, srcRect);
      break;
    case TImgBlit::Keyed:
      dest.DrawKeyed(x, y, source, srcRect, key);
      break;
    case TImgBlit::Translucent:
      dest.DrawTranslucent(x, y, source, srcRect, key, level);
      break;
    case TImgBlit::AlphaPlane:
      dest.DrawAlphaPlane(x, y, source, srcRect, level);
      break;
  }
}

// The raw pixel values of a picture, or of its plane, in one string for comparison; with the
// first difference from another when asked.
inline std::string FirstPixelDifference(const TDIB& got, const TDIB& want) {
  if (got.GetWidth() != want.GetWidth() || got.GetHeight() != want.GetHeight()) return "size";
  for (std::int32_t y = 0; y < got.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < got.GetWidth(); ++x) {
      if (got.GetPixel(x, y) != want.GetPixel(x, y)) {
        std::ostringstream out;
        out << "pixel (" << x << ", " << y << "): got 0x" << std::hex << got.GetPixel(x, y)
            << ", want 0x" << want.GetPixel(x, y);
        return out.str();
      }
    }
  }
  return "";
}

// A random raw pixel value of the depth: a few values repeat often, so that keys match.
inline std::uint32_t RandomPixel(std::mt19937& rng, int bitCount) {
  const std::uint32_t v = (rng() % 4 == 0) ? rng() % 3 : static_cast<std::uint32_t>(rng());
  switch (bitCount) {
    case 1:
      return v & 1;
    case 4:
      return v & 0x0F;
    case 8:
      return v & 0xFF;
    case 15:
      return v & 0x7FFF;
    case 16:
      return v & 0xFFFF;
    case 24:
      return v & 0xFFFFFF;
    default:
      return v;
  }
}

// Sizes the picture and fills it with random raw values; colour tables stay as they are.
inline void RandomPicture(TDIB& dib, std::mt19937& rng, std::int32_t width, std::int32_t height,
                          int bitCount) {
  dib.SetSize(width, height, bitCount);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) dib.SetPixel(x, y, RandomPixel(rng, bitCount));
  }
}

// Alpha values: 0, 255 and 127/128 often, as masks and edges have them, else any value.
inline std::uint8_t RandomAlpha(std::mt19937& rng) {
  switch (rng() % 6) {
    case 0:
      return 0;
    case 1:
      return 255;
    case 2:
      return static_cast<std::uint8_t>(127 + rng() % 2);
    default:
      return static_cast<std::uint8_t>(rng());
  }
}

}  // namespace orvi::test
