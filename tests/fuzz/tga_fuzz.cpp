// Reads arbitrary bytes as a TGA picture, with and without its alpha plane. Whatever reads must
// write back, raw and run-length coded, and read again to the same pixels, colour table and key.
//
// The reader refuses data that cannot cover the picture before it sizes anything, so memory stays
// bounded by the input (raw pixels) or by 128 pixels for every two data bytes (run-length). Run
// with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibsfc.h"

namespace {

// Pictures above this many pixels are read but not written back, to keep each input fast.
constexpr std::int64_t kMaxWorkPixels = 1 << 16;

void RoundTrip(const orvi::TDIBSurface& picture, std::int64_t key, bool compress) {
  orvi::TMemoryStream written;
  picture.WriteTgaFile(written, key, nullptr, compress);
  written.SetPosition(0);
  orvi::TDIBSurface back;
  orvi::TSaveOption options;
  std::int64_t backKey = -1;
  back.ReadTgaFile(written, backKey, false, options);  // our own output must read
  if (back.GetWidth() != picture.GetWidth() || back.GetHeight() != picture.GetHeight() ||
      back.GetBitCount() != picture.GetBitCount() || options.TgaCompressed != compress) {
    __builtin_trap();
  }
  for (std::int32_t y = 0; y < picture.GetHeight(); ++y) {
    if (std::memcmp(back.GetScanLine(y), picture.GetScanLine(y),
                    static_cast<std::size_t>(picture.GetWidthBytes())) != 0) {
      __builtin_trap();
    }
  }
  if (picture.GetBitCount() <= 8) {
    for (int i = 0; i < 256; ++i) {
      if (!(back.ColorTable[i] == picture.ColorTable[i])) __builtin_trap();
    }
    // An index key reads back as the first entry of its colour.
    if (key >= 0 && !(back.PixelToRGB(static_cast<std::uint32_t>(backKey)) ==
                      picture.PixelToRGB(static_cast<std::uint32_t>(key)))) {
      __builtin_trap();
    }
  } else if (backKey != key) {
    __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (const bool loadAlpha : {false, true}) {
    orvi::TMemoryStream input;
    input.Write(data, static_cast<std::int64_t>(size));
    input.SetPosition(0);
    orvi::TDIBSurface surface;
    std::int64_t key = -1;
    orvi::TSaveOption options;
    try {
      surface.ReadTgaFile(input, key, loadAlpha, options);
    } catch (const orvi::EOrviError&) {
      continue;
    }
    if (surface.IsEmpty()) continue;
    if (options.TgaAlpha != (surface.AlphaPlane() != nullptr)) __builtin_trap();
    if (static_cast<std::int64_t>(surface.GetWidth()) * surface.GetHeight() > kMaxWorkPixels) {
      continue;
    }
    // 5-6-5 pixels lose the low green bit in the file: only the other depths read back exactly.
    if (surface.GetBitCount() == 16) continue;
    // The file keeps a key's colour, not a 32-bit pixel's fourth byte.
    std::int64_t keyToWrite = -1;
    if (key >= 0) {
      keyToWrite = surface.GetPixel(0, 0);
      if (surface.GetBitCount() == 32) keyToWrite &= 0xFFFFFF;
    }
    RoundTrip(surface, keyToWrite, false);
    RoundTrip(surface, keyToWrite, true);
  }
  return 0;
}
