/*
 * Builds the pictures the quantiser tests run on and reads pixels back out of them. Every picture,
 * whether computed, random or loaded from a JPEG or PPM file, is written by MakePicture as 24-bit
 * rows with blue first; the file readers reach it through FromRgbRows. PixelOf undoes that byte
 * order, while PixelBytes copies raw rows at whatever depth the picture has, so it also serves for
 * palette indices.
 */
#include "quantize_pictures.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <jpeglib.h>

namespace orvi::test {

namespace {

// File names are appended directly, so the closing slash is needed.
const char* const kSamples = "/usr/share/doc/wx3.2-examples/examples/samples/image/";

// The rows must be packed without padding: at width 10, pixel (2, 1) starts at byte 36. The buffer
// is read only during the call.
std::unique_ptr<TDIB> FromRgbRows(int width, int height, const std::uint8_t* rgb) {
  return MakePicture(width, height, [&](int x, int y) {
    const std::uint8_t* p = rgb + (static_cast<std::size_t>(y) * width + x) * 3;
    return TRgb{p[0], p[1], p[2]};
  });
}

// Null means the file could not be opened. libjpeg's standard error handler exits the program on a
// fatal error.
std::unique_ptr<TDIB> ReadJpeg(const std::string& name) {
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (!file) return nullptr;
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  // The error manager goes in before jpeg_create_decompress, which may already report through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  // Set after the header, which fills in the defaults, and before the start, which fixes the
  // output format; the buffer below counts on 3 bytes a pixel.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  const int width = static_cast<int>(info.output_width);
  const int height = static_cast<int>(info.output_height);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = rgb.data() + static_cast<std::size_t>(info.output_scanline) * width * 3;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  std::fclose(file);
  return FromRgbRows(width, height, rgb.data());
}

// A binary PPM of 8-bit samples: "P6", width, height, maximum, each after white space and
// comments, then one white-space byte and the samples.
std::unique_ptr<TDIB> ReadPpm(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return nullptr;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  // Returns 0 when no digit follows, which the checks on width, height and maximum turn away.
  const auto next = [&]() -> long {
    for (;;) {
      while (at < data.size() && std::isspace(static_cast<unsigned char>(data[at]))) ++at;
      if (at < data.size() && data[at] == '#') {
        while (at < data.size() && data[at] != '\n') ++at;
        continue;
      }
      break;
    }
    long v = 0;
    while (at < data.size() && std::isdigit(static_cast<unsigned char>(data[at]))) {
      v = v * 10 + (data[at++] - '0');
    }
    return v;
  };
  if (data.compare(0, 2, "P6") != 0) return nullptr;
  at = 2;
  const long width = next(), height = next(), maximum = next();
  // Exactly one byte is skipped, since the first sample may itself have the value of a white-space
  // character.
  ++at;
  if (maximum != 255 || width <= 0 || height <= 0 ||
      data.size() - at < static_cast<std::size_t>(width * height * 3)) {
    return nullptr;
  }
  return FromRgbRows(static_cast<int>(width), static_cast<int>(height),
                     reinterpret_cast<const std::uint8_t*>(data.data() + at));
}

}  // namespace

// Calls f once for each pixel, row by row from y = 0 and left to right. RandomPicture relies on
// that order to give the same picture for the same seed.
std::unique_ptr<TDIB> MakePicture(int width, int height,
                                  const std::function<TRgb(int x, int y)>& f) {
  auto picture = std::make_unique<TDIB>();
  picture->SetSize(width, height, 24);
  for (int y = 0; y < picture->GetHeight(); ++y) {
    std::uint8_t* row = picture->GetScanLine(y);
    for (int x = 0; x < width; ++x) {
      const TRgb c = f(x, y);
      row[3 * x] = c.B;
      row[3 * x + 1] = c.G;
      row[3 * x + 2] = c.R;
    }
  }
  return picture;
}

std::unique_ptr<TDIB> RandomPicture(int width, int height, std::uint32_t seed) {
  std::mt19937 random(seed);
  return MakePicture(width, height, [&](int, int) {
    // One draw makes one pixel: 0x12345678 gives R 0x78, G 0x56 and B 0x34, and the top byte is
    // unused.
    const std::uint32_t v = random();
    return TRgb{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                static_cast<std::uint8_t>(v >> 16)};
  });
}

// For 24-bit pictures only; x and y must lie inside.
TRgb PixelOf(const TDIB& picture, int x, int y) {
  const std::uint8_t* p = picture.GetScanLine(y) + 3 * x;
  return TRgb{p[2], p[1], p[0]};
}

// A photo that cannot be read is left out, so the list may be empty.
std::vector<TPhoto> DebianPhotos() {
  std::vector<TPhoto> photos;
  const std::string base = kSamples;
  if (auto p = ReadJpeg(base + "horse.jpg")) photos.push_back({"horse.jpg", std::move(p)});
  if (auto p = ReadPpm(base + "horse.pnm")) photos.push_back({"horse.pnm", std::move(p)});
  return photos;
}

std::vector<std::uint8_t> PixelBytes(const TDIB& picture) {
  std::vector<std::uint8_t> bytes;
  // Counts only the bytes that hold pixels, 39 for 13 pixels at 24 bits, so row padding never
  // enters a comparison.
  const std::size_t rowBytes =
      static_cast<std::size_t>(picture.GetWidth()) * picture.GetStorageBitCount() / 8;
  for (int y = 0; y < picture.GetHeight(); ++y) {
    const std::uint8_t* row = picture.GetScanLine(y);
    bytes.insert(bytes.end(), row, row + rowBytes);
  }
  return bytes;
}

}  // namespace orvi::test
