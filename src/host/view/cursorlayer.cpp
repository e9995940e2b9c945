/*
 * Turns the bytes of a cursor file into a 32-bit image and hands it to the window's shell.
 * Decoding finishes before the shell is called, so bytes that fail to decode lead to the arrow.
 * The custom flag is set right after each shell call and so follows the last cursor chosen.
 */
#include "host/view/cursorlayer.h"

#include <exception>

#include "core/streams.h"
#include "graphics/dibsfc.h"
#include "graphics/icon.h"

namespace orvi {

bool DecodeCursorFile(const std::string& data, platform::TCursorImage& image) {
  if (data.empty()) return false;
  TDIBSurface surface;
  TPoint hotSpot;
  try {
    TMemoryStream stream;
    stream.Write(data.data(), static_cast<std::int64_t>(data.size()));
    stream.SetPosition(0);
    ReadCursorPicture(stream, surface, hotSpot);
  } catch (const std::exception&) {
    return false;
  }
  const std::int32_t w = surface.GetWidth();
  const std::int32_t h = surface.GetHeight();
  // The image is first written below this check, so a false return leaves the caller's image as it
  // was.
  if (w <= 0 || h <= 0 || w > kMaxCursorSide || h > kMaxCursorSide) return false;
  const TDIBSurface* alpha = surface.AlphaPlane();
  image.Width = w;
  image.Height = h;
  image.Pixels.assign(static_cast<std::size_t>(w) * h, 0);
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const TColorEntry c = surface.PixelToRGB8(surface.GetPixel(x, y), TLowBits::Fill);
      const std::uint32_t a = alpha != nullptr ? alpha->GetPixel(x, y) & 0xFF : 0xFF;
      // Alpha 0x80 with red 0xFF, green 0x40 and blue 0 packs to 0x80FF4000.
      image.Pixels[static_cast<std::size_t>(y) * w + x] =
          a << 24 | std::uint32_t{c.R} << 16 | std::uint32_t{c.G} << 8 | c.B;
    }
  }
  image.HotX = hotSpot.X;
  image.HotY = hotSpot.Y;
  return true;
}

void TWindowCursorPort::ShowCursorFile(const std::string&, const std::string& data) {
  platform::TCursorImage image;
  if (!DecodeCursorFile(data, image)) {
    ShowArrow();
    return;
  }
  m_shell.SetCursorImage(&image);
  m_custom = true;
}

void TWindowCursorPort::ShowArrow() {
  m_shell.SetCursorImage(nullptr);
  m_custom = false;
}

}  // namespace orvi
