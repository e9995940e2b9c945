#pragma once

// Test-side bridges to decoders nobody here wrote, for the TGA and icon tests: ImageMagick's
// convert (RGBA bytes), netpbm's tgatoppm (through the PNM reader of bmp_oracle.h) and icoutils'
// icotool, plus the pictures of Debian packages they are checked on.

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "graphics/dibsfc.h"

namespace orvi::test {

inline constexpr const char* kWxImages = "/usr/share/doc/wx3.2-examples/examples/samples/image";
inline constexpr const char* kPixbufImages = "/usr/libexec/installed-tests/gdk-pixbuf/test-images";

inline bool HaveTool(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// What a shell command writes to its standard output; nullopt when it fails.
inline std::optional<std::vector<std::uint8_t>> CommandOutput(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::vector<std::uint8_t> data;
  std::uint8_t buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    data.insert(data.end(), buffer, buffer + n);
  }
  if (pclose(pipe) != 0) return std::nullopt;
  return data;
}

// ImageMagick's decoding of a file as 8-bit red, green, blue, alpha, top row first; nullopt when
// it fails or gives another number of pixels.
inline std::optional<std::vector<std::uint8_t>> ConvertRgba(const std::string& file,
                                                            std::int64_t pixels) {
  auto data = CommandOutput("convert '" + file + "' -auto-orient -depth 8 rgba:- 2>/dev/null");
  if (!data || static_cast<std::int64_t>(data->size()) != 4 * pixels) return std::nullopt;
  return data;
}

// The colour of a surface pixel at 8 bits (5- and 6-bit components with their low bits 0).
inline TColorEntry ColorAt(const TDIB& dib, std::int32_t x, std::int32_t y) {
  return dib.PixelToRGB8(dib.GetPixel(x, y), TLowBits::Zero);
}

}  // namespace orvi::test
