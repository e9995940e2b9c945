#pragma once

// In-place zlib compression of memory streams (RFC 1950: zlib's own header and Adler-32), the
// form of compressed archive members, and so of "save.dat", and of layered image data.

#include <cstdint>

#include "core/streams.h"

namespace orvi {

struct TZlibSettings {
  // The most bytes one inflate may produce: a small damaged or hostile member must not grow
  // without bound. Raises "decompressed data exceeds the limit" beyond it.
  std::int64_t DecompressLimit = std::int64_t{1} << 30;
};
TZlibSettings& ZlibSettings();

// Compression levels by index: none, fastest, default (zlib's 6), best.
constexpr int clNone = 0;
constexpr int clFastest = 1;
constexpr int clDefault = 2;
constexpr int clMax = 3;

// Replaces the whole content (from position 0) by its compressed form; the position is left at
// the end. An index outside 0..3 counts as clDefault.
void CompressStream(TMemoryStream& stream, int level = clDefault);

// Replaces the whole content (from position 0) by its inflated form, inflated in place into new
// memory that then becomes the stream's, and rewinds. Raises zlib's error text for damaged data,
// "buffer error" for a stream that ends before zlib's end mark, and the limit's text past the
// limit; the content is then unchanged.
void DecompressStream(TMemoryStream& stream);

// DecompressStream with a bound of the caller's instead of the settings' limit (a negative bound
// counts as 0): for a format whose own counts say how long the inflated data can be, so that a
// damaged count or stream never gets more memory than the format allows. Output past the bound
// raises the limit's text.
void DecompressStreamBounded(TMemoryStream& stream, std::int64_t limit);

// Inflates `source` (from position 0) and appends the result to `target` at its position.
void DecompressToStream(TMemoryStream& source, TStream& target);

}  // namespace orvi
