#pragma once

// Exact golden-image checks: a picture (8-bit RGBA, rows top first) is compared pixel for pixel
// with a PNG file in the source tree, read back by stb_image rather than by our own reader. On a
// mismatch the actual picture and a diff (red where pixels differ, the golden dimmed elsewhere)
// are written as PNG files into the working folder, named after the golden. With the
// environment variable ORVI_UPDATE_GOLDENS=1 the golden file is (re)written instead and the
// check passes.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvi {
class TCustomDIBX;
}

namespace orvi::test {

struct TRgbaPicture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::vector<std::uint8_t> Rgba;  // Width x Height x 4
};

testing::AssertionResult MatchesGolden(const std::string& goldenFile, const TRgbaPicture& actual);

// A surface's pixels as opaque RGBA, each channel scaled from its own bits to 0..255.
TRgbaPicture PictureOf(const TCustomDIBX& surface);

}  // namespace orvi::test
