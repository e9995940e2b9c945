#pragma once

// The demo game's frames as an oracle composes them, apart from the player: the layer colour,
// and over it each opaque pixel of a picture copied from libpng's decoding of the PNG beside the
// game (the pictures' alpha is 0 or 255 only). Pictures are 8-bit RGB, rows top first.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace orvi::test {

struct TRgbFrame {
  std::int32_t Width = 0, Height = 0;
  std::vector<std::uint8_t> Rgb;
  bool operator==(const TRgbFrame&) const = default;
};

// A PNG file decoded by libpng to 8-bit RGB or RGBA; an empty picture when it cannot be read.
TRgbFrame ReadPngRgb(const std::string& file);
TRgbFrame ReadPngRgba(const std::string& file);  // Rgb holds 4 bytes a pixel here

// The scene filled with the layer colour (0x00BBGGRR), with the picture's opaque pixels at
// (left, top); an empty frame, which matches no frame of the player, when libpng cannot read the
// picture.
TRgbFrame ComposeFrame(const std::string& picturePng, std::int32_t left, std::int32_t top,
                       std::uint32_t layerColor);

// Each pixel taken to a picture of `bits` bits (16: 5-6-5, 15: 5-5-5) and back by the player's
// colour rules (RGB8ToPixel, then PixelToRGB8 with the low bits filled): what a back buffer of
// that depth can show of it.
TRgbFrame ToDepth(const TRgbFrame& frame, std::int32_t bits);

// Empty when the two are equal; else the count of differing pixels and the first of them.
std::string FrameDifference(const TRgbFrame& expected, const TRgbFrame& actual);

// Whether the demo's message font can be had: IPAGothic, which serves "ＭＳ ゴシック", and the
// fonts.conf of the test (FONTCONFIG_FILE) that lists its folder.
bool DemoFontReady();

// A test that shows the demo's message skips without its font on a developer's machine and
// fails in CI.
#define ORVI_REQUIRE_DEMO_FONT()                                                          \
  do {                                                                                    \
    if (!::orvi::test::DemoFontReady()) {                                                 \
      const char* ci = std::getenv("CI");                                                 \
      if (ci != nullptr && std::strcmp(ci, "true") == 0)                                  \
        FAIL() << "IPAGothic (fonts-ipafont-gothic) or the test's fonts.conf is missing"; \
      GTEST_SKIP() << "IPAGothic (fonts-ipafont-gothic) is not installed";                \
    }                                                                                     \
  } while (false)

// What a headless run of orvirun gave: its exit code, its error output, and the JSON of its
// variables and of its trace.
struct TDemoRun {
  int Code = -1;
  std::string Err, Variables, Trace;
};

// orvirun over `game` (the demo when empty) with this input and the options given after the
// outputs; they go to `folder` as "vars.json", "trace.json", "out.png" and "out.K.png".
TDemoRun RunDemo(const std::string& folder, const std::string& input,
                 const std::vector<std::string>& options, const std::string& game = "");

// The demo game's folder (its "game.dat") and its pictures' PNG files.
std::string DemoFolder();
std::string DemoFile(const std::string& name);

}  // namespace orvi::test
