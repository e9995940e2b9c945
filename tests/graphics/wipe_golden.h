#pragma once

// The two pictures the transition goldens run between, and the CRC-32 of a surface's pixels that
// the goldens hold.

#include <zlib.h>

#include <cmath>
#include <cstdint>

#include "graphics/dibx_memory.h"

namespace orvi::test {

// Two 64 x 48 pictures with shapes to follow by eye: a diagonal gradient with a grid, and rings.
inline void GoldenPicture(TDIBX& s, int bitCount, bool rings) {
  s.SetSize(64, 48, 32);
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 64; ++x) {
      std::uint32_t r, g, b;
      if (!rings) {
        r = static_cast<std::uint32_t>(x * 4);
        g = static_cast<std::uint32_t>(y * 5);
        b = (x % 8 == 0 || y % 8 == 0) ? 255u : 40u;
      } else {
        const int d2 = (x - 32) * (x - 32) + (y - 24) * (y - 24);
        const bool ring = (static_cast<int>(std::sqrt(static_cast<double>(d2))) / 4) % 2 == 0;
        r = ring ? 250u : 30u;
        g = ring ? 200u : 60u;
        b = static_cast<std::uint32_t>(255 - x * 3);
      }
      s.SetPixel(x, y, b | g << 8 | r << 16);
    }
  }
  s.SetBitCount(bitCount);
}

// CRC-32 of the pixels row by row, each pixel its stored bytes, lowest first.
inline std::uint32_t PixelCrc(const TDIBX& s) {
  uLong crc = crc32(0, nullptr, 0);
  for (int y = 0; y < s.GetHeight(); ++y) {
    for (int x = 0; x < s.GetWidth(); ++x) {
      const std::uint32_t v = s.GetPixel(x, y);
      const Bytef bytes[4] = {static_cast<Bytef>(v), static_cast<Bytef>(v >> 8),
                              static_cast<Bytef>(v >> 16), static_cast<Bytef>(v >> 24)};
      crc = crc32(crc, bytes, s.GetStorageBitCount() / 8);
    }
  }
  return static_cast<std::uint32_t>(crc);
}

}  // namespace orvi::test
