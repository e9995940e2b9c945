// Reads arbitrary bytes as a layered image through the reader the picture cache uses
// (TTeskFrameList::LoadFromStream), so both generations, every plane coding and the blocks are
// reached; then holds the frames to what a load promises.
//
// The first byte picks the load flags and the identification code: bit 0 FirstFrameOnly, bit 1
// KeepLayers, bit 2 Convert, bits 4 to 7 an identification code of 0 to 15 (0: none). The rest
// is the file.
//
// The decoded bytes of one load are capped at 1 MiB here (a setting of the reader) so that every
// input stays fast; run with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/tesk/frame_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  orvi::TeskReadSettings().DecodedLimit = std::int64_t{1} << 20;
  orvi::TeskReadSettings().HeaderLimit = std::int64_t{1} << 20;
  const std::uint8_t flags = data[0];
  orvi::TTeskLoadOptions options;
  options.FirstFrameOnly = (flags & 1) != 0;
  options.KeepLayers = (flags & 2) != 0;
  options.Convert = (flags & 4) != 0;
  orvi::TMemoryStream input;
  input.Write(data + 1, static_cast<std::int64_t>(size - 1));
  input.SetPosition(0);
  orvi::TTeskFrameList list(flags >> 4);
  try {
    list.LoadFromStream(input, options);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  for (std::int32_t i = 0; i < list.Count(); ++i) {
    const orvi::TTeskFrame& frame = list.GetFrame(i);
    const orvi::TDIBSurface& c = frame.Composite;
    if (c.IsEmpty()) __builtin_trap();
    if (frame.HasAlpha() && (c.AlphaPlane()->GetWidth() != c.GetWidth() ||
                             c.AlphaPlane()->GetHeight() != c.GetHeight())) {
      __builtin_trap();
    }
    if (!options.KeepLayers && frame.Count() != 0) __builtin_trap();
    for (std::int32_t j = 0; j < frame.Count(); ++j) {
      const orvi::TDIBSurface& s = frame.GetLayer(j).Surface;
      if (s.GetWidth() != c.GetWidth() || s.GetHeight() != c.GetHeight()) __builtin_trap();
      if (s.AlphaPlane() != nullptr && s.AlphaPlane()->GetWidth() != s.GetWidth()) __builtin_trap();
    }
  }
  return 0;
}
