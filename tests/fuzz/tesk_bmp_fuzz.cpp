// Reads arbitrary bytes as a Windows bitmap through the layered image's loader, the way the picture
// cache loads a ".bmp" file, then takes the frame out as the cache does: an alpha plane from the
// transparent colour, trimming, and copies into a drawing surface and a mask.
//
// Memory stays bounded by the reader's own limits: rows the data holds, or for run-length data a
// picture of at most 16384 x 16384 at 8 bits. Run with -rss_limit_mb=2048 as the guard.

#include <cstddef>
#include <cstdint>

#include "core/errors.h"
#include "core/streams.h"
#include "graphics/dibx_memory.h"
#include "graphics/tesk/frame_list.h"

namespace {

// Pictures above this many pixels are read but not worked on further, to keep each input fast.
constexpr std::int64_t kMaxWorkPixels = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TMemoryStream input;
  input.Write(data, static_cast<std::int64_t>(size));
  input.SetPosition(0);
  orvi::TTeskFrameList list;
  try {
    list.LoadBmp(input);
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
  // A bitmap names no transparent colour, and a composite of 32 bits became 24 with a plane.
  if (frame.TransColor != 0 || frame.TransRGB != -1 || c.GetBitCount() == 32) __builtin_trap();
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
