// The PNG writer: 8-bit RGBA pictures through libpng, for the tools and the golden-image tests
// (the player itself never writes PNG).

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/bmp.h"
#include "graphics/png.h"

namespace orvi {

namespace {

// What lives across libpng's setjmp: plain data and a pointer to the output, which the write
// callback grows (a failure to grow becomes a libpng error, never an exception through C).
struct TPngWriteState {
  // The two libpng structs start null, so the teardown in WritePng can take whatever was created
  // before a failure.
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  std::vector<std::uint8_t>* Out = nullptr;
  // A copy of the error text, because the jump abandons the stack frames the original may live in.
  // It stays empty when a failure never reached PngWriteError.
  char Message[192] = {};
};

// Appends each piece of coded data to the vector behind the io pointer, so the whole file builds
// up in memory first.
void PngWriteData(png_structp png, png_bytep data, std::size_t count) {
  auto* s = static_cast<TPngWriteState*>(png_get_io_ptr(png));
  bool grown = true;
  try {
    s->Out->insert(s->Out->end(), data, data + count);
  } catch (const std::bad_alloc&) {
    grown = false;
  }
  // Raised after the handler has ended: a jump out of the catch block would skip the cleanup of
  // the caught exception.
  if (!grown) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

// libpng does not allow an error handler to return, so this one stores the text, cut to 191
// characters, and jumps back into WriteAll.
void PngWriteError(png_structp png, png_const_charp message) {
  auto* s = static_cast<TPngWriteState*>(png_get_error_ptr(png));
  std::snprintf(s->Message, sizeof s->Message, "%s", message != nullptr ? message : "error");
  png_longjmp(png, 1);
}

void PngWriteWarning(png_structp, png_const_charp) {}

// Has no locals with destructors, since a jump would skip them; the vectors live in WritePng and
// are destroyed normally.
bool WriteAll(TPngWriteState& s, std::int32_t width, std::int32_t height, int colorType,
              png_bytepp rows) {
  // Returns 0 when set and 1 after png_longjmp. It has to come before the calls below, as each of
  // them can raise an error.
  if (setjmp(png_jmpbuf(s.Png))) return false;
  png_set_write_fn(s.Png, &s, PngWriteData, PngFlush);
  png_set_IHDR(s.Png, s.Info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(s.Png, s.Info);
  png_write_image(s.Png, rows);
  png_write_end(s.Png, nullptr);
  return true;
}

}  // namespace

void WritePng(TStream& stream, std::int32_t width, std::int32_t height,
              const std::vector<std::uint8_t>& rgba, std::int32_t channels) {
  if (width < 1 || height < 1 || width > kBmpMaxDimension || height > kBmpMaxDimension) {
    throw EOrviError(std::string(kPngErrorPrefix) + "no picture to write");
  }
  if (channels != 3 && channels != 4) {
    throw EOrviError(std::string(kPngErrorPrefix) + "3 or 4 channels only");
  }
  // Rows are packed without padding: 5 pixels of 3 channels take 15 bytes, so a height of 2 needs
  // exactly 30.
  const std::size_t rowBytes = static_cast<std::size_t>(channels) * static_cast<std::size_t>(width);
  if (rgba.size() != rowBytes * static_cast<std::size_t>(height)) {
    throw EOrviError(std::string(kPngErrorPrefix) + "the pixels do not fit the size");
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    // The cast only suits libpng's row type; writing reads the rows and does not change them.
    rows[y] = const_cast<png_bytep>(rgba.data() + y * rowBytes);
  }
  std::vector<std::uint8_t> out;
  TPngWriteState s;
  s.Out = &out;
  s.Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s, PngWriteError, PngWriteWarning);
  if (s.Png == nullptr) throw EOrviError(std::string(kPngErrorPrefix) + "out of memory");
  s.Info = png_create_info_struct(s.Png);
  const bool ok =
      s.Info != nullptr &&
      WriteAll(s, width, height, channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
               rows.data());
  // Runs before the throw below, so both outcomes free the structs.
  png_destroy_write_struct(&s.Png, &s.Info);
  if (!ok)
    throw EOrviError(std::string(kPngErrorPrefix) + (s.Message[0] ? s.Message : "out of memory"));
  stream.Write(out.data(), static_cast<std::int64_t>(out.size()));
}

}  // namespace orvi
