#pragma once

// JPEG decoding of a picture held in memory, through libjpeg.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "graphics/dib.h"

namespace orvi {

// What ReadJpeg learns from the stream's header before it decodes anything.
struct TJpegSize {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// Decodes the JPEG stream in data[0 .. size) into dest as a 24-bit picture of the stream's size
// (rows blue, green, red; greyscale and colour streams alike). `accept` is called with the
// size from the header, before any pixel is decoded or dest changed; it may raise to refuse the
// picture, which then reaches the caller. A fatal error of the decoder (damaged or truncated
// data, an unsupported colour space, memory beyond kJpegMemoryLimit) raises EOrviError with the
// decoder's own message; the process is never ended and nothing is printed. Dest changes only
// once the header is read and accepted; on a later error its pixels are undefined.
template <class F>
void ReadJpeg(const std::uint8_t* data, std::size_t size, TDIB& dest, F&& accept);

// The most working memory the decoder may take for one picture (coefficient buffers of
// progressive streams): enough for every picture of 16384 x 16384 read in one pass.
inline constexpr long kJpegMemoryLimit = 512L * 1024 * 1024;

namespace jpegimport {

// The decoder's state, kept out of the header's callers.
class TJpegReader {
 public:
  struct TJob;
  TJpegReader(const std::uint8_t* data, std::size_t size);
  TJpegReader(const TJpegReader&) = delete;
  TJpegReader& operator=(const TJpegReader&) = delete;
  ~TJpegReader();
  // Reads the header; raises the decoder's error.
  TJpegSize ReadHeader();
  // Decodes the picture into dest, which is sized to the header's size at 24 bits first.
  void Decode(TDIB& dest);

 private:
  std::unique_ptr<TJob> m_job;
};

}  // namespace jpegimport

template <class F>
void ReadJpeg(const std::uint8_t* data, std::size_t size, TDIB& dest, F&& accept) {
  jpegimport::TJpegReader reader(data, size);
  const TJpegSize header = reader.ReadHeader();
  accept(header);
  reader.Decode(dest);
}

}  // namespace orvi
