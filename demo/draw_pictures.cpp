// draw_pictures FOLDER
//
// Draws the demo game's two pictures as 8-bit RGBA PNG files into FOLDER. Every pixel is either
// opaque or fully transparent, so that a frame of the game is the layer colour with the opaque
// pixels copied over it.

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/streams.h"
#include "demo/demo_game.h"
#include "graphics/png.h"
#include "platform/files.h"

namespace {

using namespace orvi::demo;

struct TPicture {
  std::int32_t Width, Height;
  std::vector<std::uint8_t> Rgba;
  void Set(std::int32_t x, std::int32_t y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    std::uint8_t* p = &Rgba[(static_cast<std::size_t>(y) * Width + x) * 4];
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 255;
  }
};

// An ellipse filling the picture, in bands of colour with a bright diagonal, and a hole: the
// colours change in every bit, so a lost low bit at 16 bits shows.
TPicture DrawLogo() {
  TPicture p{kLogoWidth, kLogoHeight, std::vector<std::uint8_t>(kLogoWidth * kLogoHeight * 4, 0)};
  const double cx = (kLogoWidth - 1) / 2.0, cy = (kLogoHeight - 1) / 2.0;
  for (std::int32_t y = 0; y < kLogoHeight; ++y) {
    for (std::int32_t x = 0; x < kLogoWidth; ++x) {
      const double dx = (x - cx) / (kLogoWidth / 2.0), dy = (y - cy) / (kLogoHeight / 2.0);
      const double d = dx * dx + dy * dy;
      if (d > 1.0 || d < 0.04) continue;
      if ((x + y) % 23 < 3) {
        p.Set(x, y, 250, 246, 233);
        continue;
      }
      const std::int32_t band = y / 12;
      p.Set(x, y, static_cast<std::uint8_t>(40 + band * 27),
            static_cast<std::uint8_t>(x * 255 / kLogoWidth),
            static_cast<std::uint8_t>(200 - band * 19));
    }
  }
  return p;
}

// Rings about the centre, every other one transparent.
TPicture DrawLogo2() {
  TPicture p{kLogo2Width, kLogo2Height,
             std::vector<std::uint8_t>(kLogo2Width * kLogo2Height * 4, 0)};
  const std::int32_t c = kLogo2Width / 2;
  for (std::int32_t y = 0; y < kLogo2Height; ++y) {
    for (std::int32_t x = 0; x < kLogo2Width; ++x) {
      const std::int32_t r2 = (x - c) * (x - c) + (y - c) * (y - c);
      if (r2 >= c * c) continue;
      std::int32_t ring = 0;
      while ((ring + 1) * (ring + 1) * 64 <= r2) ++ring;
      if (ring % 2 == 1) continue;
      p.Set(x, y, static_cast<std::uint8_t>(255 - ring * 29),
            static_cast<std::uint8_t>(90 + ring * 17), static_cast<std::uint8_t>(y * 2 + 1));
    }
  }
  return p;
}

void Write(const std::string& file, const TPicture& picture) {
  orvi::TMemoryStream stream;
  orvi::WritePng(stream, picture.Width, picture.Height, picture.Rgba);
  std::string error;
  if (!orvi::platform::AtomicWriteFile(file, stream.Memory(),
                                       static_cast<std::size_t>(stream.GetSize()), &error))
    throw std::runtime_error(file + ": cannot write: " + error);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: draw_pictures FOLDER\n");
    return 2;
  }
  try {
    const std::string folder = argv[1];
    Write(folder + "/" + kLogoPng, DrawLogo());
    Write(folder + "/" + kLogo2Png, DrawLogo2());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "draw_pictures: %s\n", e.what());
    return 1;
  }
  return 0;
}
