// JPEG export against libjpeg itself: the same pixels coded straight through the library with the
// same settings must give the same bytes, and the library's fatal errors must come back as
// exceptions with its own messages.

#include <gtest/gtest.h>

// libjpeg's header needs FILE and size_t declared before it.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"
#include "support/error_of.h"

namespace {

using orvi::TDIBSurface;

// The pixels are taken by value because libjpeg's row pointers are not const. The standard error
// handler installed here ends the process on a fatal error, so this must be called with images
// that libjpeg accepts.
std::vector<std::uint8_t> ReferenceJpeg(int width, int height, std::vector<std::uint8_t> rgb,
                                        int quality) {
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager has to be in place before jpeg_create_compress, which may already report
  // errors through it.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // With a null buffer the library allocates the memory itself and may replace it as the data
  // grows. The pointer and size are final after jpeg_finish_compress, and the caller then frees
  // the buffer.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality comes after,
  // because the defaults would overwrite it.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  for (int y = 0; y < height; ++y) {
    JSAMPROW row = rgb.data() + 3 * width * y;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<std::uint8_t> out(buffer, buffer + size);
  std::free(buffer);
  return out;
}

// A 5- or 6-bit component as 8 bits with its low bits filled when it is not 0.
std::uint8_t Filled(std::uint32_t v, int bits) {
  // For 5 bits, 1 becomes 8 | 7 = 15 and 31 becomes 255; for 6 bits, 1 becomes 4 | 3 = 7. Zero
  // stays 0, so black remains black.
  const std::uint32_t high = v << (8 - bits);
  return static_cast<std::uint8_t>(v != 0 ? high | ((1u << (8 - bits)) - 1) : 0);
}

TEST(DibJpeg, SameBytesAsLibjpegWithTheSamePixels) {
  struct TCase {
    int BitCount, Width, Height, Quality, LibQuality;
  };
  // Qualities out of range must act like the nearest bound: -5 like 0 and 200 like 100. Most
  // widths leave padding at the end of a row, which must not reach the coder.
  const TCase cases[] = {
      {24, 16, 8, 75, 75}, {15, 9, 5, 100, 100}, {16, 7, 3, 30, 30}, {8, 5, 3, 50, 50},
      {1, 9, 2, 90, 90},   {4, 3, 3, 10, 10},    {32, 3, 3, -5, 0},  {24, 1, 1, 200, 100},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.BitCount << " bits, quality " << c.Quality);
    TDIBSurface s;
    s.SetSize(c.Width, c.Height, c.BitCount);
    for (int i = 0; i < 256; ++i) {
      s.ColorTable[i] = {static_cast<std::uint8_t>(i * 7), static_cast<std::uint8_t>(255 - i),
                         static_cast<std::uint8_t>(i * 3)};
    }
    std::vector<std::uint8_t> rgb;
    for (int y = 0; y < c.Height; ++y) {
      for (int x = 0; x < c.Width; ++x) {
        // The multiplication wraps in unsigned arithmetic and scatters neighbouring positions over
        // all 32 bits.
        const std::uint32_t v = static_cast<std::uint32_t>((x * 37 + y * 101) * 2654435761u);
        s.SetPixel(x, y, v);
        // The value is read back because a pixel keeps just the bits its depth has room for; the
        // reference must be built from what is stored.
        const std::uint32_t p = s.GetPixel(x, y);
        switch (c.BitCount) {
          case 15:
            rgb.insert(rgb.end(),
                       {Filled(p >> 10 & 31, 5), Filled(p >> 5 & 31, 5), Filled(p & 31, 5)});
            break;
          case 16:
            rgb.insert(rgb.end(),
                       {Filled(p >> 11 & 31, 5), Filled(p >> 5 & 63, 6), Filled(p & 31, 5)});
            break;
          case 24:
          case 32:
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                        static_cast<std::uint8_t>(p)});
            break;
          default:
            rgb.insert(rgb.end(), {s.ColorTable[p].R, s.ColorTable[p].G, s.ColorTable[p].B});
            break;
        }
      }
    }
    orvi::TMemoryStream out;
    out.WriteBuffer("xy", 2);  // written at the stream's position
    s.ExportToJPEG(out, c.Quality);
    // The two bytes written beforehand are skipped. An export that started at the beginning of the
    // stream would overwrite them and fail the comparison.
    const std::vector<std::uint8_t> got(out.Memory() + 2, out.Memory() + out.GetSize());
    EXPECT_EQ(got, ReferenceJpeg(c.Width, c.Height, rgb, c.LibQuality));
  }
}

TEST(DibJpeg, LibjpegErrorsRaiseAndWriteNothing) {
  struct TCase {
    const char* Name;
    int Width, Height;
    const char* Error;
  };
  const TCase cases[] = {
      {"empty", 0, 0, "Empty JPEG image (DNL not supported)"},
      {"too wide", 70000, 1, "Maximum supported image dimension is 65500 pixels"},
      {"too tall", 1, 65501, "Maximum supported image dimension is 65500 pixels"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDIBSurface s;
    s.SetSize(c.Width, c.Height, 8);
    orvi::TMemoryStream out;
    EXPECT_EQ(orvi::test::ErrorOf([&] { s.ExportToJPEG(out, 90); }), c.Error);
    // The stream must still be empty, so not even a JPEG header may get out before the error.
    EXPECT_EQ(out.GetSize(), 0);
  }
  // After an error the coder works as before.
  TDIBSurface s;
  s.SetSize(2, 2, 24);
  orvi::TMemoryStream out;
  s.ExportToJPEG(out, 90);
  ASSERT_GT(out.GetSize(), 4);
  // 0xFF 0xD8 is the start-of-image marker that opens a JPEG stream.
  EXPECT_EQ(out.Memory()[0], 0xFF);
  EXPECT_EQ(out.Memory()[1], 0xD8);
}

}  // namespace
