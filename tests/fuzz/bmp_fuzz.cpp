// Reads arbitrary bytes as a bitmap file. Whatever reads must write and read back to the same
// pixels and colour table, and the surface operations must run over it without fault.
//
// Every input reaches the reader, whatever size its header claims: the reader itself must refuse
// rows the data does not hold before it sizes anything, so that memory stays bounded by the input
// (uncompressed) or by the largest dimensions at 8 bits (run-length data, 256 MiB). Run with
// -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"

namespace {

// Pictures above this many pixels are read but not worked on further, to keep each input fast.
constexpr std::int64_t kMaxWorkPixels = 1 << 16;

void RoundTrip(const orvi::TDIB& picture) {
  orvi::TMemoryStream written;
  picture.SaveToStream(written);
  written.SetPosition(0);
  orvi::TDIB back;
  back.LoadFromStream(written);  // our own output must read
  if (back.GetWidth() != picture.GetWidth() || back.GetHeight() != picture.GetHeight() ||
      back.GetBitCount() != picture.GetBitCount() ||
      back.GetImageSize() != picture.GetImageSize() ||
      std::memcmp(back.GetBits(), picture.GetBits(), picture.GetImageSize()) != 0) {
    __builtin_trap();
  }
  if (picture.GetBitCount() <= 8) {
    for (int i = 0; i < 1 << picture.GetBitCount(); ++i) {
      if (!(back.ColorTable[i] == picture.ColorTable[i])) __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream input;
  input.Write(data, static_cast<std::int64_t>(size));
  input.SetPosition(0);
  orvi::TDIBSurface surface;
  try {
    surface.LoadFromStream(input);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  if (surface.IsEmpty()) __builtin_trap();  // the reader never makes an empty picture
  if (static_cast<std::int64_t>(surface.GetWidth()) * surface.GetHeight() > kMaxWorkPixels) {
    return 0;
  }
  RoundTrip(surface);

  const std::uint32_t key = surface.GetPixel(0, 0);
  surface.AlphaFromKey(key);
  surface.Mirror();
  surface.Flip();
  const orvi::TRect r = surface.Trim(key);
  if (surface.GetWidth() != r.Right - r.Left || surface.GetHeight() != r.Bottom - r.Top ||
      surface.AlphaPlane() == nullptr || surface.AlphaPlane()->GetWidth() != surface.GetWidth()) {
    __builtin_trap();
  }
  surface.SetBitCount(surface.GetBitCount() <= 8 ? 24 : 8);
  RoundTrip(surface);
  return 0;
}
