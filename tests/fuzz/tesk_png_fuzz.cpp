// Reads arbitrary bytes as a PNG picture through the layered image's loader, the way the picture
// cache loads a ".png" file, then takes the frame out as the cache does: an alpha plane from the
// transparent colour, trimming, and copies into a drawing surface and a mask.
//
// Every chunk's CRC is made right before the input is read: mutated chunks then reach the
// decoding rather than stopping at the CRC check, which the graphics tests cover.
//
// Memory stays bounded by the reader's limits (16384 x 16384, image data that can inflate to
// the rows): run with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <zlib.h>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"

namespace {

// Pictures above this many pixels are read but not worked on further, to keep each input fast.
constexpr std::int64_t kMaxWorkPixels = 1 << 16;

// Rewrites the CRC of every whole chunk after the 8-byte signature.
void FixChunkCrcs(std::vector<std::uint8_t>& png) {
  std::size_t pos = 8;
  while (pos <= png.size() && png.size() - pos >= 12) {
    const std::size_t length = (std::size_t{png[pos]} << 24) | (std::size_t{png[pos + 1]} << 16) |
                               (std::size_t{png[pos + 2]} << 8) | png[pos + 3];
    if (length > png.size() - pos - 12) break;
    const uLong crc = crc32(0, png.data() + pos + 4, static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i) {
      png[pos + 8 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    pos += 12 + length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> png(data, data + size);
  FixChunkCrcs(png);
  orvi::TMemoryStream input;
  input.Write(png.data(), static_cast<std::int64_t>(png.size()));
  input.SetPosition(0);
  orvi::TTeskFrameList list;
  try {
    list.LoadPng(input);
  } catch (const orvi::EOrviError&) {
    if (list.Count() > 1) __builtin_trap();  // a failed load leaves at most the frame it added
    return 0;
  }
  if (list.Count() != 1) __builtin_trap();
  orvi::TTeskFrame& frame = list.GetFrame(0);
  const orvi::TDIBSurface& c = frame.Composite;
  if (c.IsEmpty()) __builtin_trap();
  if (frame.HasAlpha() && (c.AlphaPlane()->GetWidth() != c.GetWidth() ||
                           c.AlphaPlane()->GetHeight() != c.GetHeight())) {
    __builtin_trap();
  }
  // The two transparency fields agree: both set or both as a new frame has them.
  if ((frame.TransRGB < 0) != (frame.TransColor == 0 && frame.TransRGB == -1)) __builtin_trap();
  if (static_cast<std::int64_t>(c.GetWidth()) * c.GetHeight() > kMaxWorkPixels) return 0;

  orvi::TDIBX surface;
  surface.SetBitCount(32);
  frame.CopyToSurface(surface);
  if (surface.GetWidth() != c.GetWidth() || surface.GetBitCount() != 32) __builtin_trap();
  list.TransColorToAlpha(orvi::TTeskFrame::lyDrop);
  const orvi::TRect r = frame.Trim();
  if (c.GetWidth() != r.Right - r.Left || c.GetHeight() != r.Bottom - r.Top) __builtin_trap();
  orvi::TDIBX mask;
  frame.CopyAlphaToSurface(mask);
  if (mask.GetBitCount() != 8 || mask.GetWidth() != c.GetWidth()) __builtin_trap();
  surface.SetBitCount(16);
  frame.CopyToSurface(surface);
  return 0;
}
