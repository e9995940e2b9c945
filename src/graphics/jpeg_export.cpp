#include "graphics/jpeg_export.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dib_rows.h"

namespace orvi {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours formats the
// message and jumps back to the setjmp in Compress. Everything that lives between that setjmp and
// the jump (Compress's frame, libjpeg's C frames, the callbacks below) is trivially destructible,
// so the jump skips no destructor; the objects that own memory live in WriteJpeg, outside it.
struct TJpegError {
  jpeg_error_mgr Base;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// The coded bytes go to a growing buffer; libjpeg asks for more room when it has filled it.
struct TJpegDest {
  jpeg_destination_mgr Base;  // first, as above
  std::vector<std::uint8_t>* Out;
};

struct TJpegJob {
  jpeg_compress_struct Info;
  TJpegError Error;
  TJpegDest Dest;
};

constexpr std::size_t kFirstBufferSize = 64 * 1024;

void ErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->Message);
  std::longjmp(error->Jump, 1);
}

// Warnings and trace messages would go to the terminal: they are dropped.
void OutputMessage(j_common_ptr) {}

// Grows the buffer to `size` bytes; false when the memory cannot be had. No exception leaves it,
// since it runs inside libjpeg.
bool Grow(std::vector<std::uint8_t>& out, std::size_t size) noexcept {
  try {
    out.resize(size);
  } catch (...) {
    return false;
  }
  return true;
}

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  if (!Grow(*dest->Out, kFirstBufferSize)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  dest->Base.next_output_byte = dest->Out->data();
  dest->Base.free_in_buffer = dest->Out->size();
}

// Called when the whole buffer is full.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  const std::size_t used = dest->Out->size();
  if (!Grow(*dest->Out, used * 2)) ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  dest->Base.next_output_byte = dest->Out->data() + used;
  dest->Base.free_in_buffer = dest->Out->size() - used;
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<TJpegDest*>(cinfo->dest);
  dest->Out->resize(dest->Out->size() - dest->Base.free_in_buffer);
}

void FillRgbRow(const TDIB& dib, std::int32_t y, std::uint8_t* out) noexcept {
  const std::uint8_t* row = dib.GetScanLine(y);
  const int bits = dib.GetStorageBitCount();
  for (std::int32_t x = 0; x < dib.GetWidth(); ++x) {
    const TColorEntry c = dib.PixelToRGB8(dibrows::Get(row, bits, x), TLowBits::Fill);
    out[3 * x] = c.R;
    out[3 * x + 1] = c.G;
    out[3 * x + 2] = c.B;
  }
}

// Codes the picture; false with job.Error.Message set when libjpeg failed. `row` holds one row
// of RGB pixels.
bool Compress(TJpegJob& job, const TDIB& dib, int quality, std::uint8_t* row) {
  jpeg_compress_struct& info = job.Info;
  info.err = jpeg_std_error(&job.Error.Base);
  job.Error.Base.error_exit = ErrorExit;
  job.Error.Base.output_message = OutputMessage;
  if (setjmp(job.Error.Jump) != 0) {
    jpeg_destroy_compress(&info);  // safe on a half-made object: its memory pointer starts null
    return false;
  }
  jpeg_create_compress(&info);
  job.Dest.Base.init_destination = InitDestination;
  job.Dest.Base.empty_output_buffer = EmptyOutputBuffer;
  job.Dest.Base.term_destination = TermDestination;
  info.dest = &job.Dest.Base;
  info.image_width = static_cast<JDIMENSION>(dib.GetWidth());
  info.image_height = static_cast<JDIMENSION>(dib.GetHeight());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    FillRgbRow(dib, static_cast<std::int32_t>(info.next_scanline), row);
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

void WriteJpeg(TStream& stream, const TDIB& dib, int quality) {
  quality = quality < 0 ? 0 : quality > 100 ? 100 : quality;
  std::vector<std::uint8_t> out;
  // A row buffer only for widths the coder takes; for others it raises before it reads a row.
  const std::size_t rowBytes =
      dib.GetWidth() <= JPEG_MAX_DIMENSION ? 3 * static_cast<std::size_t>(dib.GetWidth()) : 0;
  std::vector<std::uint8_t> row(rowBytes + 1);
  TJpegJob job{};  // zeroed: libjpeg's teardown relies on null pointers in a half-made object
  job.Dest.Out = &out;
  if (!Compress(job, dib, quality, row.data())) throw EOrviError(job.Error.Message);
  stream.WriteBuffer(out.data(), static_cast<std::int64_t>(out.size()));
}

}  // namespace orvi
