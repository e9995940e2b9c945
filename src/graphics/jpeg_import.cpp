#include "graphics/jpeg_import.h"

// libjpeg's header needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <memory>

#include <jerror.h>
#include <jpeglib.h>

#include "core/errors.h"

namespace orvi::jpegimport {

namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours formats the
// message and jumps back to the setjmp of the step that called libjpeg. Everything that lives
// between that setjmp and the jump (the step's frame, libjpeg's C frames) is trivially
// destructible, so the jump skips no destructor.
struct TJpegError {
  jpeg_error_mgr Base;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
  auto* error = reinterpret_cast<TJpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, error->Message);
  std::longjmp(error->Jump, 1);
}

// Warnings (a truncated stream is padded and only warned of) would go to the terminal; they
// are dropped here and counted by libjpeg in num_warnings.
void OutputMessage(j_common_ptr) {}

}  // namespace

struct TJpegReader::TJob {
  jpeg_decompress_struct Info;
  TJpegError Error;
  const std::uint8_t* Data = nullptr;
  std::size_t Size = 0;
  bool Created = false;
};

namespace {

// Each step returns false with the job's message set when libjpeg failed.
bool Start(TJpegReader::TJob& job) {
  jpeg_decompress_struct& info = job.Info;
  info.err = jpeg_std_error(&job.Error.Base);
  job.Error.Base.error_exit = ErrorExit;
  job.Error.Base.output_message = OutputMessage;
  if (setjmp(job.Error.Jump) != 0) return false;
  jpeg_create_decompress(&info);
  job.Created = true;
  info.mem->max_memory_to_use = kJpegMemoryLimit;
  jpeg_mem_src(&info, job.Data, static_cast<unsigned long>(job.Size));
  jpeg_read_header(&info, TRUE);
  return true;
}

bool Run(TJpegReader::TJob& job, TDIB& dest) {
  jpeg_decompress_struct& info = job.Info;
  if (setjmp(job.Error.Jump) != 0) return false;
  // libjpeg-turbo writes the bytes in the picture's own order, blue first.
  info.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    JSAMPROW rows[1] = {dest.GetScanLine(static_cast<std::int32_t>(info.output_scanline))};
    jpeg_read_scanlines(&info, rows, 1);
  }
  jpeg_finish_decompress(&info);
  return true;
}

}  // namespace

TJpegReader::TJpegReader(const std::uint8_t* data, std::size_t size)
    : m_job(std::make_unique<TJob>()) {
  m_job->Data = data;
  m_job->Size = size;
}

TJpegReader::~TJpegReader() {
  if (m_job->Created) jpeg_destroy_decompress(&m_job->Info);
}

TJpegSize TJpegReader::ReadHeader() {
  if (!Start(*m_job)) throw EOrviError(m_job->Error.Message);
  return TJpegSize{static_cast<std::int32_t>(m_job->Info.image_width),
                   static_cast<std::int32_t>(m_job->Info.image_height)};
}

void TJpegReader::Decode(TDIB& dest) {
  // The output size is the header's: no scaling is asked for.
  dest.SetSize(static_cast<std::int32_t>(m_job->Info.image_width),
               static_cast<std::int32_t>(m_job->Info.image_height), 24);
  if (!Run(*m_job, dest)) throw EOrviError(m_job->Error.Message);
}

}  // namespace orvi::jpegimport
