/*
 * Simulates a display device in memory, steered and inspected through its public fields. Mode
 * calls are logged and then accepted or refused by the flags, and GetCurrentMode reports the
 * full-screen mode while one is set, else the desktop. OpenPicture sizes Pixels and hands out the
 * one m_picture, whose StretchDIBits checks the format and copies through CopyPictureRect into its
 * owner's pixels. ShowPicture draws nothing itself: it counts, records the position and runs
 * ComposeHook.
 */
#include "platform/fake_display.h"

#include <algorithm>
#include <cstring>

namespace orvi::platform {

bool MatchesPictureFormat(std::int32_t bitCount, const TDIBInfo& info) {
  switch (bitCount) {
    case 32:
      return info.BitCount == 32;
    // Depths 15 and 16 are both stored in 16 bits, so the green mask tells them apart: six bits in
    // 0x07E0, five in 0x03E0.
    case 16:
      return info.BitCount == 16 && info.GreenMask == 0x07E0;
    case 15:
      return info.BitCount == 16 && info.GreenMask == 0x03E0;
    default:
      return false;
  }
}

void CopyPictureRect(std::uint8_t* dest, std::int32_t destPitch, std::int32_t destWidth,
                     std::int32_t destHeight, std::int32_t bytesPerPixel, std::int32_t xDest,
                     std::int32_t yDest, std::int32_t xSrc, std::int32_t ySrc, std::int32_t width,
                     std::int32_t height, const std::uint8_t* bits, const TDIBInfo& info) {
  // Pixels are copied byte for byte with no conversion, so both sides must store them in the same
  // size.
  if (dest == nullptr || bits == nullptr || info.BitCount != bytesPerPixel * 8) return;
  // In rows counted from the top of the picture, all in 64 bits so no sum overflows.
  std::int64_t sx = xSrc, sy = std::int64_t{info.Height} - ySrc - height;
  std::int64_t dx = xDest, dy = yDest, w = width, h = height;
  // Moves both starts by the larger overhang, so source and destination stay aligned. With sx =
  // -5, dx = -2 and w = 20 the shift is 5, leaving sx = 0, dx = 3 and w = 15.
  const auto cutStart = [](std::int64_t& a, std::int64_t& b, std::int64_t& size) {
    const std::int64_t shift = std::max<std::int64_t>({0, -a, -b});
    a += shift;
    b += shift;
    size -= shift;
  };
  cutStart(sx, dx, w);
  cutStart(sy, dy, h);
  // The ends can be cut only now, since the room left depends on the shifted starts. A rectangle
  // wholly outside, or one of negative size, ends up at 0 or less and copies nothing.
  w = std::min({w, std::int64_t{info.Width} - sx, std::int64_t{destWidth} - dx});
  h = std::min({h, std::int64_t{info.Height} - sy, std::int64_t{destHeight} - dy});
  if (w <= 0 || h <= 0) return;
  const std::size_t rowBytes = static_cast<std::size_t>(w) * bytesPerPixel;
  for (std::int64_t row = 0; row < h; ++row) {
    // Turns the top-down row back into a stored one. With Height 100, ySrc 10 and height 20, sy is
    // 70, so row 0 reads stored row 29 and row 19 reads stored row 10.
    const std::int64_t fromBottom = info.Height - 1 - (sy + row);
    const std::uint8_t* from = bits + fromBottom * info.WidthBytes + sx * bytesPerPixel;
    std::uint8_t* to = dest + (dy + row) * destPitch + dx * bytesPerPixel;
    std::memcpy(to, from, rowBytes);
  }
}

TFakeDisplay::TFakeDisplay() {
  Desktop = {1024, 768, 32, 60};
  // Fills in DesktopMasks, which the assignment above does not touch.
  SetDesktopBits(32);
}

void TFakeDisplay::SetDesktopBits(std::int32_t bits) {
  switch (bits) {
    case 15:
      // A 15-bit desktop reports 16 bits per pixel, so only its masks set it apart from 5-6-5.
      Desktop.BitsPerPixel = 16;
      DesktopMasks = {0x7C00, 0x03E0, 0x001F};
      break;
    case 16:
      Desktop.BitsPerPixel = 16;
      DesktopMasks = {0xF800, 0x07E0, 0x001F};
      break;
    case 24:
    case 32:
      Desktop.BitsPerPixel = bits;
      DesktopMasks = {0xFF0000, 0x00FF00, 0x0000FF};
      break;
    default:
      Desktop.BitsPerPixel = bits;
      DesktopMasks = {};
      break;
  }
}

bool TFakeDisplay::GetModes(std::vector<TVideoMode>& modes) const {
  // On failure the caller's list keeps its old content; an empty Modes is still a success.
  if (!Up || !ModesReadable) return false;
  modes = Modes;
  return true;
}

bool TFakeDisplay::GetCurrentMode(TVideoMode& mode, TPixelMasks& masks) const {
  if (!Up) return false;
  if (FullScreenMode) {
    mode = *FullScreenMode;
    // A full-screen mode has the usual masks of its depth; 16 bits is 5-6-5.
    if (FullScreenMasks) {
      masks = *FullScreenMasks;
    } else if (mode.BitsPerPixel == 16) {
      masks = {0xF800, 0x07E0, 0x001F};
    } else if (mode.BitsPerPixel >= 24) {
      masks = {0xFF0000, 0x00FF00, 0x0000FF};
    } else {
      masks = {};
    }
    return true;
  }
  mode = Desktop;
  masks = DesktopMasks;
  return true;
}

bool TFakeDisplay::SetFullScreen(const TVideoMode& mode) {
  // Logged before the checks, so refused attempts appear in Calls as well, for example "full
  // 640x480x16@60".
  Calls.push_back("full " + std::to_string(mode.Width) + "x" + std::to_string(mode.Height) + "x" +
                  std::to_string(mode.BitsPerPixel) + "@" + std::to_string(mode.RefreshRate));
  if (!Up || RefuseFullScreen) return false;
  // The mode is not looked up in Modes; any mode is accepted.
  FullScreenMode = mode;
  return true;
}

bool TFakeDisplay::SetWindowed() {
  Calls.push_back("windowed");
  if (!Up || RefuseWindowed) return false;
  FullScreenMode.reset();
  return true;
}

TPresentTarget* TFakeDisplay::OpenPicture(std::int32_t width, std::int32_t height,
                                          std::int32_t bitCount) {
  if (!Up || width <= 0 || height <= 0 || (bitCount != 15 && bitCount != 16 && bitCount != 32)) {
    return nullptr;
  }
  // Reopening with the same size and depth keeps the pixels; any change starts again from zeros,
  // 640 x 480 x 2 = 614400 bytes at 16 bits.
  if (width != PictureWidth || height != PictureHeight || bitCount != PictureBits) {
    PictureWidth = width;
    PictureHeight = height;
    PictureBits = bitCount;
    Pixels.assign(static_cast<std::size_t>(width) * height * (bitCount == 32 ? 4 : 2), 0);
  }
  return &m_picture;
}

void TFakeDisplay::ClosePicture() {
  // A depth of 0 matches no format, so copies through a target still held are ignored, and the
  // next OpenPicture allocates afresh.
  PictureWidth = PictureHeight = PictureBits = 0;
  Pixels.clear();
}

void TFakeDisplay::ShowPicture(std::int32_t left, std::int32_t top) {
  if (PictureBits == 0) return;
  ++Shows;
  ShownLeft = left;
  ShownTop = top;
  // Runs last, so the hook already sees the new count and position.
  if (ComposeHook) ComposeHook();
}

std::uint32_t TFakeDisplay::Pixel(std::int32_t x, std::int32_t y) const {
  if (x < 0 || y < 0 || x >= PictureWidth || y >= PictureHeight) return 0;
  const std::size_t bpp = PictureBits == 32 ? 4 : 2;
  const std::uint8_t* p = Pixels.data() + (static_cast<std::size_t>(y) * PictureWidth + x) * bpp;
  std::uint32_t value = 0;
  // Only bpp bytes are written over the zero, so on a little-endian machine a 16-bit pixel is
  // returned in the low half.
  std::memcpy(&value, p, bpp);
  return value;
}

void TFakeDisplay::TPicture::StretchDIBits(std::int32_t xDest, std::int32_t yDest,
                                           std::int32_t destWidth, std::int32_t destHeight,
                                           std::int32_t xSrc, std::int32_t ySrc,
                                           std::int32_t srcWidth, std::int32_t srcHeight,
                                           const std::uint8_t* bits, const TDIBInfo& info) {
  TFakeDisplay& d = m_owner;
  // Only unscaled copies are taken.
  if (destWidth != srcWidth || destHeight != srcHeight ||
      !MatchesPictureFormat(d.PictureBits, info)) {
    return;
  }
  const std::int32_t bpp = d.PictureBits == 32 ? 4 : 2;
  // Rows are packed without padding, as OpenPicture allocates them, so the pitch is just width
  // times bpp.
  CopyPictureRect(d.Pixels.data(), d.PictureWidth * bpp, d.PictureWidth, d.PictureHeight, bpp,
                  xDest, yDest, xSrc, ySrc, srcWidth, srcHeight, bits, info);
}

}  // namespace orvi::platform
