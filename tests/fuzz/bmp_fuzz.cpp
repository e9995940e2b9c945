// Reads arbitrary bytes as a bitmap file. Whatever reads must write and read back to the same
// pixels and colour table, and the surface operations must run over it without fault.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"

namespace {

// Pictures above this many pixels are read but not worked on further, to keep each input fast.
constexpr std::int64_t kMaxWorkPixels = 1 << 16;

// Run-length data of a few bytes may describe a picture of up to 16384 x 16384 pixels, which the
// reader rightly allocates; inputs whose header claims more than this many pixels are not read, so
// that the fuzzer spends its time on the decoding and not on clearing memory. The reader's size
// checks themselves are covered by the unit tests.
constexpr std::int64_t kMaxReadPixels = 1 << 22;

std::int64_t ClaimedPixels(const std::uint8_t* data, std::size_t size) {
  auto u16 = [&](std::size_t at) {
    return std::int64_t{data[at]} | (std::int64_t{data[at + 1]} << 8);
  };
  auto i32 = [&](std::size_t at) {
    return static_cast<std::int64_t>(
        static_cast<std::int32_t>(data[at] | (data[at + 1] << 8) | (data[at + 2] << 16) |
                                  (static_cast<std::uint32_t>(data[at + 3]) << 24)));
  };
  if (size < 26) return 0;
  if (i32(14) == 12) return u16(18) * u16(20);
  const std::int64_t width = i32(18), height = i32(22);
  return (width < 0 ? -width : width) * (height < 0 ? -height : height);
}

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
  if (ClaimedPixels(data, size) > kMaxReadPixels) return 0;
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
