#pragma once

// Icon and cursor files: a 6-byte directory header (reserved 0, type 1 icon or 2 cursor, image
// count), one 16-byte entry per image (width, height, colour count, reserved, planes or hot-spot
// x, bit count or hot-spot y, data size, data offset), and each image as a 40-byte bitmap
// information header of twice the image's height, its colour masks (bit-field images only), its
// colour table, the XOR pixels and a 1-bit AND mask whose rows are padded to 4 bytes, both
// bottom-up.
//
// The reader (TDIBSurface::ReadIconFile, ReadIconImage) rebuilds the chosen image as a bitmap
// file and reads it through the BMP reader (graphics/bmp.h), then turns the AND mask into an
// alpha plane or a colour key. Before anything is sized it checks the image count (at least 1),
// every entry's offset and size against the file, the image's header, colour count and the
// whole of its XOR pixels and AND mask against the entry; a damaged file raises EOrviError
// kDamagedData. An image stored as PNG data raises kIconPngImage.
//
// Animated cursors (".ani", a RIFF "ACON" container) are read by their first frame.

#include <cstdint>

#include "core/rects.h"

namespace orvi {

class TStream;
class TMemoryStream;
class TDIBSurface;

// The colour transparent icon pixels get when they become a colour key and no colour is given:
// magenta (red in the low byte), which pictures rarely use.
inline constexpr std::int64_t kIconKeyColor = 0xFF00FF;

// Copies the first icon frame of an animated cursor (from the stream's position to its end) into
// `frame`; false when the data is not a RIFF "ACON" container or holds no frame inside its
// bounds.
bool UnwrapAniFrame(TStream& stream, TMemoryStream& frame);

// What the host's cursor layer needs of a cursor file: the picture as 24-bit pixels with an alpha
// plane, and the hot spot (0, 0 for an icon file). Reads ".cur" and ".ico" data, and ".ani" data
// by its first frame; damaged data raises EOrviError and leaves `pixels` empty.
void ReadCursorPicture(TStream& stream, TDIBSurface& pixels, TPoint& hotSpot);

}  // namespace orvi
