// Reads arbitrary bytes into a memory drawing surface through TCustomDIBX::LoadFromStream, the
// load of every picture a scene object shows: the three probes decide between the bitmap reader,
// the PNG decoder and the layered image reader, and the picture is converted into the surface's
// own format. Then holds the surface to what a load promises: its depth kept, and either its old
// size (nothing loaded, or an error) or a size whose pixels all lock.
//
// The first byte picks the surface's bit count (bits 0 to 2: 1, 4, 8, 15, 16, 24, 32, 32) and
// the identification code (bits 4 to 7, 0 = none). The rest is the picture.
//
// The layered image reader's decoded bytes are capped at 1 MiB here so that every input stays
// fast; run with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  orvi::TeskReadSettings().DecodedLimit = std::int64_t{1} << 20;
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
