/*
 * Reads and writes single pixels in a packed row that the caller has already located, as
 * TDIB::GetPixel and SetPixel do after their bounds checks. Get and Set share one layout, so a
 * change to either must be matched in the other. Wider pixels are handled byte by byte, which
 * makes the result independent of the host's byte order and alignment.
 */
#pragma once

// Raw pixel values inside one row of a picture, by stored bit count (1, 4, 8, 16, 24, 32). The
// caller keeps x inside the row; nothing here checks it.

#include <cstddef>
#include <cstdint>

namespace orvi::dibrows {

inline std::uint32_t Get(const std::uint8_t* row, int bitCount, std::int64_t x) {
  switch (bitCount) {
    case 1:
      // The leftmost pixel is the highest bit: x = 10 reads byte 1, shifted right by 5.
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 4:
      return (x & 1) ? row[x >> 1] & 0x0F : row[x >> 1] >> 4;
    case 8:
      return row[x];
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    // Every count not listed lands here as four bytes, so a 15-bit picture must pass its stored
    // count, 16.
    default: {
      const std::uint8_t* p = row + 4 * x;
      return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    }
  }
}

// Writes the value cut to the pixel's width.
inline void Set(std::uint8_t* row, int bitCount, std::int64_t x, std::uint32_t value) {
  switch (bitCount) {
    case 1: {
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>((value & 1) ? row[x >> 3] | bit : row[x >> 3] & ~bit);
      break;
    }
    case 4: {
      std::uint8_t& b = row[x >> 1];
      // The neighbour's half is kept: 0xAB at odd x with value 0x1C becomes 0xAC.
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (value & 0x0F))
                  : static_cast<std::uint8_t>((b & 0x0F) | ((value & 0x0F) << 4));
      break;
    }
    case 8:
      row[x] = static_cast<std::uint8_t>(value);
      break;
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(value);
      row[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<std::uint8_t>(value);
      row[3 * x + 1] = static_cast<std::uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(value >> 16);
      break;
    default: {
      std::uint8_t* p = row + 4 * x;
      for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
      break;
    }
  }
}

}  // namespace orvi::dibrows
