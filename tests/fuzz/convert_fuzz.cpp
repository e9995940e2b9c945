// Changes the depth of an image surface made from the input, through every routing step of
// ConvertBitCount, and holds the result to what a conversion promises: the size and alpha plane
// kept, the target depth (8 bits from a quantiser), no more colours than MaxColors and the table
// allow, and a fourth byte of 255 at 32 bits.
//
// Bytes: source depth, target depth, method (0 to 3), dither, MaxColors (low and high byte),
// width (1 to 32), height (1 to 16), whether an alpha plane is made; then the colour table (256
// x 3 bytes, as far as the input goes) and the pixels' bytes row by row, missing bytes 0.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>

#include "core/errors.h"
#include "graphics/dibsfc.h"

namespace {

constexpr std::int32_t kDepths[] = {1, 4, 8, 15, 16, 24, 32};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const std::int32_t from = kDepths[data[0] % 7];
  const std::int32_t to = kDepths[data[1] % 7];
  const std::int32_t method = data[2] % 4;
  const orvi::TDither dither = (data[3] & 1) ? orvi::TDither::On : orvi::TDither::Off;
  const std::int32_t maxColors = data[4] | (data[5] << 8);
  const std::int32_t width = data[6] % 32 + 1;
  const std::int32_t height = data[7] % 16 + 1;
  const bool alpha = (data[8] & 1) != 0;
  std::size_t at = 9;
  const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };

  orvi::TDIBSurface s;
  s.SetSize(width, height, from);
  for (orvi::TColorEntry& e : s.ColorTable) e = orvi::TColorEntry{next(), next(), next()};
  for (std::int32_t y = 0; y < height; ++y) {
    std::uint8_t* row = s.GetScanLine(y);
    for (std::int32_t i = 0; i < s.GetWidthBytes(); ++i) row[i] = next();
  }
  if (alpha) {
    s.CreateAlpha();
    s.AlphaPlane()->SetPixel(0, 0, 0x5A);
  }
  try {
    s.ConvertBitCount(method, to, maxColors, dither);
  } catch (const orvi::EOrviError&) {
    __builtin_trap();  // every depth here is valid, and the pictures are small
  }
  if (s.GetWidth() != width || s.GetHeight() != height) __builtin_trap();
  const bool quantiser = method != 0 && to <= 8 && s.GetBitCount() == 8;
  if (s.GetBitCount() != to && !quantiser) __builtin_trap();
  if (alpha && (s.AlphaPlane() == nullptr || s.AlphaPlane()->GetPixel(0, 0) != 0x5A)) {
    __builtin_trap();
  }
  if (method == 0 && to <= 8) {
    const std::int32_t limit = std::max({std::min(maxColors, 1 << to), to == 1 ? 2 : 1});
    orvi::TDynamicRGBQuadArray used;
    s.GetUsedColors(used);
    std::set<std::uint32_t> colours;
    for (const orvi::TRGBQuad& q : used) colours.insert(q.Blue | (q.Green << 8) | (q.Red << 16));
    if (static_cast<std::int32_t>(colours.size()) > limit) __builtin_trap();
  }
  if (to == 32) {
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        if (s.GetScanLine(y)[4 * x + 3] != 255) __builtin_trap();
      }
    }
  }
  return 0;
}
