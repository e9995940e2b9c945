// Reads arbitrary bytes into a memory drawing surface through TCustomDIBX::LoadFromStream, the
// load of every picture a scene object shows: the three probes decide between the bitmap reader,
// the PNG decoder and the layered image reader, and the picture is converted into the surface's
// own format. Then holds the surface to what a load promises: its depth kept, and either its old
// size (nothing loaded, or an error) or a size whose pixels all lock.
//
// The first byte picks the surface's bit count (bits 0 to 2: 1, 4, 8, 15, 16, 24, 32, 32) and
// the identification code (bits 4 to 7, 0 = none). The rest is the picture.
//
// Conversion into a surface of 8 bits or fewer looks for the nearest colour-table entry of every
// pixel, so pictures are kept small here to keep every input fast: the layered image reader
// decodes at most 4 KiB, and a bitmap or PNG whose header claims more than 4096 pixels is
// skipped. Run with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"

namespace {

constexpr std::uint64_t kMaxPixels = 4096;

std::uint64_t Le32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
         std::uint32_t{p[3]} << 24;
}
std::uint64_t Be32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Whether a bitmap (the info header's or the core header's sizes) or a PNG (IHDR) claims more
// pixels than kMaxPixels. Heights may be negative in a bitmap.
bool TooLarge(const std::uint8_t* p, std::size_t n) {
  if (n >= 26 && p[0] == 'B' && p[1] == 'M') {
    if (Le32(p + 14) == 12) {
      return static_cast<std::uint64_t>(p[18] | p[19] << 8) *
                 static_cast<std::uint64_t>(p[20] | p[21] << 8) >
             kMaxPixels;
    }
    const auto w = static_cast<std::int32_t>(Le32(p + 18));
    const auto h = static_cast<std::int32_t>(Le32(p + 22));
    const std::uint64_t aw = w < 0 ? 0 - static_cast<std::uint64_t>(w) : w;
    const std::uint64_t ah = h < 0 ? 0 - static_cast<std::uint64_t>(h) : h;
    return aw * ah > kMaxPixels;
  }
  if (n >= 24 && p[1] == 'P' && p[2] == 'N' && p[3] == 'G') {
    return Be32(p + 16) * Be32(p + 20) > kMaxPixels;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || TooLarge(data + 1, size - 1)) return 0;
  orvi::TeskReadSettings().DecodedLimit = std::int64_t{4} << 10;
  orvi::TeskReadSettings().HeaderLimit = std::int64_t{1} << 20;
  static constexpr std::int32_t kBits[8] = {1, 4, 8, 15, 16, 24, 32, 32};
  const std::int32_t bits = kBits[data[0] & 7];
  orvi::TMemoryStream input;
  input.Write(data + 1, static_cast<std::int64_t>(size - 1));
  input.SetPosition(0);
  orvi::TDIBX surface;
  surface.SetSize(3, 2, bits);
  try {
    surface.LoadFromStream(input, data[0] >> 4);
  } catch (const orvi::EOrviError&) {
    if (surface.GetWidth() != 3 || surface.GetHeight() != 2) __builtin_trap();
  }
  if (surface.GetBitCount() != bits) __builtin_trap();
  if (surface.GetWidth() > 0) {
    const std::int32_t x = surface.GetWidth() - 1;
    const std::int32_t y = surface.GetHeight() - 1;
    if (surface.Lock(x, y) == nullptr) __builtin_trap();
    surface.Unlock();
    (void)surface.GetPixel(x, y);
  }
  return 0;
}
