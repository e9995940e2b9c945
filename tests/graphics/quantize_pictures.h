#pragma once

// Pictures for the colour quantiser tests: made by a function, random, and photographs that
// Debian packages ship.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib.h"

namespace orvi::test {

struct TRgb {
  std::uint8_t R = 0, G = 0, B = 0;
  bool operator==(const TRgb&) const = default;
};

// A 24-bit picture whose pixel (x, y) is f(x, y).
std::unique_ptr<TDIB> MakePicture(int width, int height,
                                  const std::function<TRgb(int x, int y)>& f);
// A 24-bit picture of uniformly random channels.
std::unique_ptr<TDIB> RandomPicture(int width, int height, std::uint32_t seed);
TRgb PixelOf(const TDIB& picture, int x, int y);

struct TPhoto {
  std::string Name;
  std::unique_ptr<TDIB> Picture;
};
// The photographs found on this machine as 24-bit pictures (JPEG decoded by libjpeg, binary PPM);
// empty when their package is not installed.
std::vector<TPhoto> DebianPhotos();

// Every pixel's bytes of an 8-bit or 24-bit picture, top row first, for comparing results.
std::vector<std::uint8_t> PixelBytes(const TDIB& picture);

}  // namespace orvi::test
