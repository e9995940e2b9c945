#pragma once

// Test-side bitmap tools that share no code with the reader: a small writer of every header,
// depth and compression the reader knows, and a bridge to netpbm's bmptopnm, a decoder nobody
// here wrote.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/dib.h"

namespace orvi::test {

// A picture as the file holds it: raw file pixel values (indices, 16- or 32-bit words, or
// red shl 16 | green shl 8 | blue for 24 bits), top row first.
struct TBmpPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
  std::vector<TColorEntry> Palette;  // the entries written to the file
};

struct TBmpForm {
  int HeaderSize = 40;  // 12, 40, 52, 56, 108 or 124
  int Bits = 24;
  int Compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  bool TopDown = false;
  // Red, green, blue, alpha: after a 40-byte header for compression 3, inside longer headers
  // always.
  std::uint32_t Masks[4] = {0, 0, 0, 0};
  bool DeclareColors = true;  // the colour count field says the palette size (else 0)
};

// The whole file. Run-length rows are coded greedily with runs (alternating nibble pairs for
// 4 bits) and literal groups; every row ends with end-of-line and the file with end-of-picture.
std::vector<std::uint8_t> EncodeBmp(const TBmpPicture& picture, const TBmpForm& form);

// Deterministic pseudo-random values below `limit`, with stretches of repeats when `runs`.
std::vector<std::uint32_t> TestPixels(int count, std::uint64_t limit, std::uint32_t seed,
                                      bool runs);

struct TPnmImage {
  int Width = 0;
  int Height = 0;
  std::vector<TColorEntry> Pixels;  // top row first, scaled to 0..255
};

bool HaveBmptopnm();
// bmptopnm's decoding of the file; nullopt when it refuses it.
std::optional<TPnmImage> Bmptopnm(const std::string& fileName);
// The PBM, PGM or PPM picture a shell command writes to its standard output; nullopt when the
// command fails or writes something else.
std::optional<TPnmImage> PnmFromCommand(const std::string& command);

}  // namespace orvi::test
