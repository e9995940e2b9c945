#pragma once

// The PNG picture: every colour type and bit depth of the format, interlaced or not, decoded into
// an image surface (graphics/dibsfc.h):
//   palette of 1 bit         1 bit, the palette as colour table
//   palette of 2 or 4 bits   4 bits, the palette as colour table
//   palette of 8 bits        8 bits, the palette as colour table
//   grey of 1 to 16 bits     8 bits over the grey ramp (1, 2 and 4 bits scaled to 0..255)
//   RGB                      24 bits
//   grey with alpha, RGBA    8 or 24 bits and an alpha plane, 0 transparent
// Channels of 16 bits keep their high byte. Palette entries the file does not give stay grey.
//
// Transparency (tRNS) becomes a key where a key says exactly what the file says, else an alpha
// plane:
//   a palette whose only transparent entry is fully transparent, all others opaque: the key is
//     that index
//   any other palette transparency: the picture is made 8 bits (indices and table kept) with an
//     alpha plane
//   a grey or RGB colour at up to 8 bits a channel: the key is that colour's pixel value
//   a grey or RGB colour at 16 bits: an alpha plane from the exact 16-bit comparison, since the
//     high bytes of other colours can equal the key's and a key would hide them too
// Gamma, colour-space and text chunks are not applied.
//
// Before allocating the picture, the reader checks the header against what the data holds: width
// and height 1..kBmpMaxDimension, and image data (the sum of its IDAT chunks) that could inflate
// to the rows the header claims. Every error raises EOrviError whose message starts with
// kPngErrorPrefix and says what is wrong; the picture is then left as it was.

#include <cstdint>
#include <vector>

#include "graphics/dibsfc.h"

namespace orvi {

class TStream;

inline constexpr const char* kPngErrorPrefix = "PNG image: ";

// The transparent colour a PNG names, when it becomes a key: Colour is the pixel value of the
// decoded picture (a palette index, a grey level or red shl 16 or green shl 8 or blue), RGB the
// Windows colour (red in the low byte). Both -1 without one.
struct TPngKey {
  std::int32_t Color = -1;
  std::int32_t RGB = -1;
};

// Reads a PNG file from the stream's position to its end into `picture`, which gets the PNG's
// size and depth and, when the file carries alpha, an alpha plane (freed otherwise).
void ReadPng(TStream& stream, TDIBSurface& picture, TPngKey& key);

// Writes an 8-bit RGBA PNG (no interlace, no ancillary chunks) of width x height pixels, given
// as red, green, blue, alpha bytes, rows top first, to the stream's position; nothing is written
// unless the whole file was coded. With `channels` 3 the pixels are red, green, blue bytes and
// the file is 8-bit RGB. A size outside 1..kBmpMaxDimension, pixels that do not fit it, another
// channel count and errors of libpng raise EOrviError starting with kPngErrorPrefix.
void WritePng(TStream& stream, std::int32_t width, std::int32_t height,
              const std::vector<std::uint8_t>& rgba, std::int32_t channels = 4);

}  // namespace orvi
