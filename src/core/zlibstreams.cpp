#include "core/zlibstreams.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace orvi {
namespace {

// The output piece of an inflate into a stream that is not memory.
constexpr std::size_t kPiece = 65536;

// zlib's own text for the failure: the stream's message when it has one ("incorrect header
// check"), else the text of the code ("buffer error").
[[noreturn]] void RaiseZlib(const z_stream& z, int code) {
  throw EOrviError(z.msg != nullptr ? z.msg : zError(code));
}

[[noreturn]] void RaiseLimit() {
  throw EOrviError("decompressed data exceeds the limit");
}

// Runs inflate over all of `in`; `room(z)` gives the output space before each step (it sets
// next_out and avail_out, never to 0 bytes) and `took(n)` is told how many bytes a step made.
template <class Room, class Took>
void InflateSteps(const std::uint8_t* in, std::int64_t size, Room room, Took took) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) RaiseZlib(z, Z_MEM_ERROR);
  std::int64_t left = size;
  z.next_in = const_cast<Bytef*>(in);
  int r = Z_OK;
  try {
    while (r != Z_STREAM_END) {
      if (z.avail_in == 0 && left > 0) {
        z.avail_in =
            static_cast<uInt>(std::min<std::int64_t>(left, std::numeric_limits<uInt>::max()));
        left -= z.avail_in;
      }
      room(z);
      const uInt before = z.avail_out;
      r = inflate(&z, Z_NO_FLUSH);
      if (r == Z_NEED_DICT) r = Z_DATA_ERROR;
      if (r != Z_OK && r != Z_STREAM_END && r != Z_BUF_ERROR) RaiseZlib(z, r);
      const std::size_t n = before - z.avail_out;
      if (r == Z_BUF_ERROR && n == 0 && z.avail_in == 0 && left == 0) {
        RaiseZlib(z, Z_BUF_ERROR);  // the input ended before zlib's end mark
      }
      took(n);
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
}

// Inflates all of `in` into the memory of `out`, which holds exactly the result afterwards. The
// output is written in place, with room that starts at four times the input (at least 64 KiB)
// and doubles as needed, never beyond one byte past `limit`: a small hostile input gets no
// more memory than the output it really makes.
void InflateToMemory(const std::uint8_t* in, std::int64_t size, TMemoryStream& out,
                     std::int64_t limit) {
  std::int64_t room = std::min(std::max<std::int64_t>(size, 16384) * 4, limit + 1);
  std::int64_t produced = 0;
  out.SetSize(room);
  InflateSteps(
      in, size,
      [&](z_stream& z) {
        if (produced == room) {
          if (room > limit) RaiseLimit();
          room = std::min(room * 2, limit + 1);
          out.SetSize(room);
        }
        z.next_out = out.Memory() + produced;
        z.avail_out = static_cast<uInt>(
            std::min<std::int64_t>(room - produced, std::numeric_limits<uInt>::max()));
      },
      [&](std::size_t n) { produced += static_cast<std::int64_t>(n); });
  if (produced > limit) RaiseLimit();
  out.SetSize(produced);
}

// Inflates all of `in` into `target` at its position, piece by piece.
void InflateToStream(const std::uint8_t* in, std::int64_t size, TStream& target) {
  std::vector<std::uint8_t> piece(kPiece);
  std::int64_t produced = 0;
  InflateSteps(
      in, size,
      [&](z_stream& z) {
        z.next_out = piece.data();
        z.avail_out = static_cast<uInt>(piece.size());
      },
      [&](std::size_t n) {
        produced += static_cast<std::int64_t>(n);
        if (produced > ZlibSettings().DecompressLimit) RaiseLimit();
        target.WriteBuffer(piece.data(), static_cast<std::int64_t>(n));
      });
}

}  // namespace

TZlibSettings& ZlibSettings() {
  static TZlibSettings settings;
  return settings;
}

void CompressStream(TMemoryStream& stream, int level) {
  static constexpr int kLevels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION,
                                    Z_BEST_COMPRESSION};
  const int zlevel = (level >= 0 && level <= 3) ? kLevels[level] : Z_DEFAULT_COMPRESSION;
  z_stream z{};
  if (deflateInit(&z, zlevel) != Z_OK) RaiseZlib(z, Z_MEM_ERROR);
  // One output block of the bound's size, fed as zlib's own compress2 feeds it: stored blocks at
  // level 0 depend on how output space is offered, and the bytes must be the library's.
  const std::int64_t size = stream.GetSize();
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(size)));
  constexpr std::int64_t kMax = std::numeric_limits<uInt>::max();
  std::int64_t inLeft = size;
  std::int64_t outLeft = static_cast<std::int64_t>(out.size());
  z.next_in = stream.Memory();
  z.next_out = out.data();
  int r;
  do {
    if (z.avail_out == 0) {
      z.avail_out = static_cast<uInt>(std::min(outLeft, kMax));
      outLeft -= z.avail_out;
    }
    if (z.avail_in == 0) {
      z.avail_in = static_cast<uInt>(std::min(inLeft, kMax));
      inLeft -= z.avail_in;
    }
    r = deflate(&z, inLeft > 0 ? Z_NO_FLUSH : Z_FINISH);
  } while (r == Z_OK);
  const std::int64_t written = static_cast<std::int64_t>(z.total_out);
  deflateEnd(&z);
  if (r != Z_STREAM_END) throw EOrviError(zError(r));
  stream.SetSize(0);
  stream.WriteBuffer(out.data(), written);
}

void DecompressStream(TMemoryStream& stream) {
  DecompressStreamBounded(stream, ZlibSettings().DecompressLimit);
}

void DecompressStreamBounded(TMemoryStream& stream, std::int64_t limit) {
  TMemoryStream work;
  InflateToMemory(stream.Memory(), stream.GetSize(), work, std::max<std::int64_t>(limit, 0));
  // The inflated memory itself becomes the stream's: no copy.
  static_cast<TMemoryStream&>(stream) = std::move(work);
  stream.SetPosition(0);
}

void DecompressToStream(TMemoryStream& source, TStream& target) {
  InflateToStream(source.Memory(), source.GetSize(), target);
}

}  // namespace orvi
