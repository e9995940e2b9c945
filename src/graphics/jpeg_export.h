#pragma once

// JPEG export of a picture through libjpeg.

#include "graphics/dib.h"

namespace orvi {

class TStream;

// Writes the picture as a baseline JPEG stream (three components, 8-bit RGB: each pixel's
// PixelToRGB8 with the low bits filled) at `quality`, clamped to 0..100, to the stream's
// position. The stream is written only when the whole picture has been coded. A fatal error of
// the coder (an empty picture, a side above 65500 pixels, memory) raises EOrviError with the
// coder's own message; the process is never ended and nothing is printed.
void WriteJpeg(TStream& stream, const TDIB& dib, int quality);

}  // namespace orvi
