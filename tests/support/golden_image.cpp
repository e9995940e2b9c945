/*
 * Compares a rendered picture with a stored PNG and leaves image files behind when they differ.
 * PictureOf turns a surface into RGBA, and MatchesGolden loads the golden, checks the size and
 * then walks all pixels. In update mode it writes the golden and returns before reading anything.
 * Results come back as assertion results, so the calling test decides how to report them.
 */
#include "support/golden_image.h"

#include <stb/stb_image.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>

#include "core/streams.h"
#include "graphics/dibx.h"
#include "graphics/png.h"
#include "support/temp_dir.h"

namespace orvi::test {

namespace {

void WritePicture(const std::string& file, const TRgbaPicture& picture) {
  TMemoryStream stream;
  WritePng(stream, picture.Width, picture.Height, picture.Rgba);
  const std::uint8_t* bytes = stream.Memory();
  WriteFileBytes(file, std::vector<std::uint8_t>(bytes, bytes + stream.GetSize()));
}

// Only the exact value "1" switches updating on; an empty value or "true" still compares.
bool Updating() {
  const char* update = std::getenv("ORVI_UPDATE_GOLDENS");
  return update != nullptr && std::string(update) == "1";
}

}  // namespace

testing::AssertionResult MatchesGolden(const std::string& goldenFile, const TRgbaPicture& actual) {
  if (Updating()) {
    WritePicture(goldenFile, actual);
    return testing::AssertionSuccess() << "updated " << goldenFile;
  }
  int w = 0;
  int h = 0;
  int channels = 0;
  // Asking for 4 channels makes stb_image expand any PNG to RGBA, so the 4-byte steps below hold
  // whatever the file stores. The pointer frees the pixels on each return path.
  const std::unique_ptr<stbi_uc, void (*)(void*)> golden(
      stbi_load(goldenFile.c_str(), &w, &h, &channels, 4), stbi_image_free);
  if (!golden) {
    return testing::AssertionFailure()
           << "cannot read " << goldenFile << " (ORVI_UPDATE_GOLDENS=1 writes it)";
  }
  const std::string stem = std::filesystem::path(goldenFile).stem().string();
  // With different sizes there is no pixel-to-pixel match, so the actual picture is written
  // without a diff.
  if (w != actual.Width || h != actual.Height) {
    WritePicture(stem + ".actual.png", actual);
    return testing::AssertionFailure() << goldenFile << " is " << w << "x" << h << ", the picture "
                                       << actual.Width << "x" << actual.Height;
  }
  TRgbaPicture diff{w, h, std::vector<std::uint8_t>(actual.Rgba.size())};
  int differing = 0;
  std::ostringstream first;
  for (int i = 0; i < w * h; ++i) {
    const std::uint8_t* g = golden.get() + 4 * i;
    const std::uint8_t* a = actual.Rgba.data() + 4 * i;
    std::uint8_t* d = diff.Rgba.data() + 4 * i;
    const bool same = g[0] == a[0] && g[1] == a[1] && g[2] == a[2] && g[3] == a[3];
    if (same) {
      d[0] = g[0] / 4;
      d[1] = g[1] / 4;
      d[2] = g[2] / 4;
    } else {
      d[0] = 255;
      // Counts each differing pixel but describes just the first one, in row order from the top;
      // for i = 25 in a picture 10 wide that is (5, 2).
      if (differing++ == 0) {
        first << " first at (" << i % w << ", " << i / w << "): golden " << int{g[0]} << ","
              << int{g[1]} << "," << int{g[2]} << "," << int{g[3]} << " actual " << int{a[0]} << ","
              << int{a[1]} << "," << int{a[2]} << "," << int{a[3]};
      }
    }
    // The diff is opaque throughout, so a pixel that differs in alpha alone still shows as red.
    d[3] = 255;
  }
  if (differing == 0) return testing::AssertionSuccess();
  WritePicture(stem + ".actual.png", actual);
  WritePicture(stem + ".diff.png", diff);
  return testing::AssertionFailure() << differing << " pixels differ from " << goldenFile
                                     << first.str() << "; see " << stem << ".diff.png";
}

TRgbaPicture PictureOf(const TCustomDIBX& s) {
  TRgbaPicture picture{s.GetWidth(), s.GetHeight(), {}};
  // Shifts the channel down to bit 0 and scales by its own maximum, so a full channel gives 255 at
  // any width. With mask 0xF800 a value of 16 becomes 16 * 255 / 31 = 131, rounded down. The mask
  // must have at least one bit set, as both the shift and the divisor come from it.
  const auto channel = [](std::uint32_t p, std::uint32_t mask) {
    const std::uint32_t v = (p & mask) >> std::countr_zero(mask);
    return static_cast<std::uint8_t>(v * 255 / (mask >> std::countr_zero(mask)));
  };
  for (std::int32_t y = 0; y < s.GetHeight(); ++y) {
    for (std::int32_t x = 0; x < s.GetWidth(); ++x) {
      const std::uint32_t p = s.GetPixel(x, y);
      picture.Rgba.push_back(channel(p, s.GetRedMask()));
      picture.Rgba.push_back(channel(p, s.GetGreenMask()));
      picture.Rgba.push_back(channel(p, s.GetBlueMask()));
      picture.Rgba.push_back(255);
    }
  }
  return picture;
}

}  // namespace orvi::test
