#pragma once

// Whole-picture filters of the transitions: the box blur of the blurring kinds and the negative
// of a reversed rule image. Both work on a picture in place, in its own format.

#include <cstdint>

#include "graphics/dib.h"

namespace orvi {

// Every pixel becomes the average of the square of side 2 radius + 1 around it, the square cut at
// the picture's edges: per channel, the exact sum of the pixels in the cut square divided by
// their number, truncated. The channels are those of the stored format: the 5-5-5 or 5-6-5
// fields of a 16-bit picture, every byte of a pixel at 8, 24 and 32 bits (the fourth byte of a
// 32-bit pixel included). Sliding sums make it O(1) a pixel whatever the radius. A radius below 1,
// an empty picture and 1- and 4-bit pictures change nothing.
void BlurPicture(TDIB& picture, std::int32_t radius);

// Every bit of the pixel data is inverted, so each channel becomes its maximum less its value;
// pictures of 8 bits or fewer invert their colour table entries instead.
void NegativePicture(TDIB& picture);

}  // namespace orvi
