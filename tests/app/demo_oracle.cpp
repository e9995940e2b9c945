/*
 * Builds the frames the demo should show without the player's drawing, runs the player headless,
 * and compares pictures. ComposeFrame fills a scene with the layer colour and copies a picture,
 * decoded through Read, onto it; ToDepth can then reduce such a frame by the rules of TDIB, and
 * FrameDifference turns a mismatch into text a test can print. RunDemo writes the input file,
 * calls run::Main in the same process and reads the JSON files back once it returns.
 */
#include "app/demo_oracle.h"

#include <png.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "demo/demo_game.h"
#include "graphics/dib.h"
#include "support/temp_dir.h"
#include "tools/orvirun/runner.h"

namespace orvi::test {
namespace {

// `channels` must be the bytes a pixel takes in `format`, as it sizes the buffer libpng fills: a
// 2x2 RGBA picture needs 2 * 2 * 4 = 16 bytes.
TRgbFrame Read(const std::string& file, png_uint_32 format, std::int32_t channels) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  // The begin call has put the file's own format here; replacing it before the finish call makes
  // libpng convert to the wanted one.
  image.format = format;
  TRgbFrame frame;
  frame.Width = static_cast<std::int32_t>(image.width);
  frame.Height = static_cast<std::int32_t>(image.height);
  frame.Rgb.resize(static_cast<std::size_t>(frame.Width) * frame.Height * channels);
  // A row stride of 0 means rows packed without padding, top first, which the index arithmetic of
  // ComposeFrame and FrameDifference relies on.
  if (!png_image_finish_read(&image, nullptr, frame.Rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  return frame;
}

}  // namespace

TRgbFrame ReadPngRgb(const std::string& file) {
  return Read(file, PNG_FORMAT_RGB, 3);
}

TRgbFrame ReadPngRgba(const std::string& file) {
  return Read(file, PNG_FORMAT_RGBA, 4);
}

TRgbFrame ComposeFrame(const std::string& picturePng, std::int32_t left, std::int32_t top,
                       std::uint32_t layerColor) {
  TRgbFrame frame{demo::kSceneWidth, demo::kSceneHeight, {}};
  frame.Rgb.resize(static_cast<std::size_t>(frame.Width) * frame.Height * 3);
  for (std::size_t i = 0; i < frame.Rgb.size(); i += 3) {
    // Red is the low byte: 0x00FF8000 gives R 0x00, G 0x80, B 0xFF.
    frame.Rgb[i] = layerColor & 0xFF;
    frame.Rgb[i + 1] = (layerColor >> 8) & 0xFF;
    frame.Rgb[i + 2] = (layerColor >> 16) & 0xFF;
  }
  const TRgbFrame picture = ReadPngRgba(picturePng);
  // Without its picture the oracle would be the bare layer colour and prove nothing.
  if (picture.Width == 0 || picture.Height == 0) return {};
  for (std::int32_t y = 0; y < picture.Height; ++y) {
    for (std::int32_t x = 0; x < picture.Width; ++x) {
      const std::uint8_t* p = &picture.Rgb[(static_cast<std::size_t>(y) * picture.Width + x) * 4];
      const std::int32_t fx = left + x, fy = top + y;
      // An alpha other than 0 copies the pixel whole, with no blending. Pixels beyond the scene's
      // edges are dropped, so `left` and `top` may be negative.
      if (p[3] == 0 || fx < 0 || fy < 0 || fx >= frame.Width || fy >= frame.Height) continue;
      std::uint8_t* q = &frame.Rgb[(static_cast<std::size_t>(fy) * frame.Width + fx) * 3];
      q[0] = p[0];
      q[1] = p[1];
      q[2] = p[2];
    }
  }
  return frame;
}

TRgbFrame ToDepth(const TRgbFrame& frame, std::int32_t bits) {
  // This one-pixel picture is never drawn on; it only supplies the pixel format of `bits` bits for
  // the two conversions below.
  TDIB format;
  format.SetSize(1, 1, bits);
  TRgbFrame out = frame;
  for (std::size_t i = 0; i + 2 < out.Rgb.size(); i += 3) {
    const TColorEntry c = format.PixelToRGB8(
        format.RGB8ToPixel(out.Rgb[i], out.Rgb[i + 1], out.Rgb[i + 2]), TLowBits::Fill);
    out.Rgb[i] = c.R;
    out.Rgb[i + 1] = c.G;
    out.Rgb[i + 2] = c.B;
  }
  return out;
}

std::string FrameDifference(const TRgbFrame& expected, const TRgbFrame& actual) {
  // The sizes have to match before the loop, which walks both buffers with one index and takes 3
  // bytes a pixel in each.
  if (expected.Width != actual.Width || expected.Height != actual.Height) {
    return "size " + std::to_string(actual.Width) + "x" + std::to_string(actual.Height) +
           ", expected " + std::to_string(expected.Width) + "x" + std::to_string(expected.Height);
  }
  std::size_t count = 0;
  std::string first;
  for (std::size_t i = 0; i + 2 < expected.Rgb.size(); i += 3) {
    if (expected.Rgb[i] == actual.Rgb[i] && expected.Rgb[i + 1] == actual.Rgb[i + 1] &&
        expected.Rgb[i + 2] == actual.Rgb[i + 2])
      continue;
    if (count++ == 0) {
      char text[128];
      // In a frame 640 wide, byte 1929 belongs to pixel 643, which is (3, 1).
      const std::size_t pixel = i / 3;
      std::snprintf(text, sizeof text, "first at (%zu, %zu): %02x%02x%02x, expected %02x%02x%02x",
                    pixel % expected.Width, pixel / expected.Width, actual.Rgb[i],
                    actual.Rgb[i + 1], actual.Rgb[i + 2], expected.Rgb[i], expected.Rgb[i + 1],
                    expected.Rgb[i + 2]);
      first = text;
    }
  }
  return count == 0 ? "" : std::to_string(count) + " pixels differ, " + first;
}

std::string DemoFolder() {
  return ORVI_DEMO_DIR;
}

bool DemoFontReady() {
  const char* conf = std::getenv("FONTCONFIG_FILE");
  // The null test on `conf` must come before exists(), since a path cannot be built from a null
  // pointer.
  return *ORVI_TEST_IPAG_FILE != '\0' && std::filesystem::exists(ORVI_TEST_IPAG_FILE) &&
         conf != nullptr && std::filesystem::exists(conf);
}

std::string DemoFile(const std::string& name) {
  return DemoFolder() + "/" + name;
}

TDemoRun RunDemo(const std::string& folder, const std::string& input,
                 const std::vector<std::string>& options, const std::string& game) {
  const auto file = [&](const char* name) {
    return (std::filesystem::path(folder) / name).string();
  };
  WriteFileBytes(file("input.txt"), std::vector<std::uint8_t>(input.begin(), input.end()));
  std::vector<std::string> args = {game.empty() ? DemoFolder() : game,
                                   "--input",
                                   file("input.txt"),
                                   "--dump-vars",
                                   file("vars.json"),
                                   "--trace",
                                   file("trace.json"),
                                   "--png",
                                   file("out.png")};
  // With --png already given above, callers can pass --png-at, which needs a name for its
  // pictures.
  args.insert(args.end(), options.begin(), options.end());
  std::ostringstream out, err;
  TDemoRun run;
  run.Code = run::Main(args, out, err);
  run.Err = err.str();
  const auto text = [](const std::string& name) {
    const std::vector<std::uint8_t> bytes = ReadFileBytes(name);
    return std::string(bytes.begin(), bytes.end());
  };
  // The file names are the same for each run, so the texts are taken into the result before
  // another run in this folder can replace them.
  run.Variables = text(file("vars.json"));
  run.Trace = text(file("trace.json"));
  return run;
}

}  // namespace orvi::test
