#pragma once

// A display device whose modes, desktop and answers are set by hand: for tests and headless runs
// (5-5-5 and 8-bit desktops exist only here). Its picture is memory: the raw pixels of the last
// opened size and bit count, top row first, that ShowPicture counts as shown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/display.h"

namespace orvi::platform {

class TFakeDisplay : public TNullDisplay {
 public:
  // A 32-bit desktop of 1024 x 768 with no further modes, up.
  TFakeDisplay();

  bool IsUp() const override { return Up; }
  bool GetModes(std::vector<TVideoMode>& modes) const override;
  bool GetCurrentMode(TVideoMode& mode, TPixelMasks& masks) const override;
  bool SetFullScreen(const TVideoMode& mode) override;
  bool SetWindowed() override;
  TPresentTarget* OpenPicture(std::int32_t width, std::int32_t height,
                              std::int32_t bitCount) override;
  void ClosePicture() override;
  void ShowPicture(std::int32_t left, std::int32_t top) override;

  // Sets Desktop to a mode of that many bits (8, 15, 16, 24 or 32) with its usual masks.
  void SetDesktopBits(std::int32_t bits);

  bool Up = true;
  bool ModesReadable = true;
  bool RefuseFullScreen = false;
  bool RefuseWindowed = false;
  std::vector<TVideoMode> Modes;
  TVideoMode Desktop;
  TPixelMasks DesktopMasks;
  // The full-screen mode set, while one is, and the masks it reports (by default the usual ones of
  // its depth: 5-6-5 at 16 bits).
  std::optional<TVideoMode> FullScreenMode;
  std::optional<TPixelMasks> FullScreenMasks;
  // Every call of the mode setting, in order: "full WxHxB@R", "windowed".
  std::vector<std::string> Calls;

  // The picture: its size and bit count (0 while none is open), its bytes (2 or 4 a pixel, top
  // row first), the shows and where the last one placed it.
  std::int32_t PictureWidth = 0, PictureHeight = 0, PictureBits = 0;
  std::vector<std::uint8_t> Pixels;
  int Shows = 0;
  std::int32_t ShownLeft = 0, ShownTop = 0;
  // The pixel (x, y) of the picture as stored; 0 outside it.
  std::uint32_t Pixel(std::int32_t x, std::int32_t y) const;

 private:
  class TPicture : public TPresentTarget {
   public:
    explicit TPicture(TFakeDisplay& owner) : m_owner(owner) {}
    void StretchDIBits(std::int32_t xDest, std::int32_t yDest, std::int32_t destWidth,
                       std::int32_t destHeight, std::int32_t xSrc, std::int32_t ySrc,
                       std::int32_t srcWidth, std::int32_t srcHeight, const std::uint8_t* bits,
                       const TDIBInfo& info) override;

   private:
    TFakeDisplay& m_owner;
  };
  TPicture m_picture{*this};
};

// Whether a picture's pixels are those of a display picture of that bit count, copied as they
// are: 32 bits, 16 bits with 5-6-5 masks, 15 (16 stored) with 5-5-5 masks.
bool MatchesPictureFormat(std::int32_t bitCount, const TDIBInfo& info);

// Copies the source rectangle (xSrc, ySrc, width, height) of a bottom-up picture `bits`, ySrc
// counting rows from its bottom as a present target's does, unscaled to (xDest, yDest) of `dest`
// (top row first, `destPitch` bytes a row, `bytesPerPixel` a pixel, destWidth x destHeight), cut
// to both. Nothing when the picture's stored bit count is not bytesPerPixel x 8. Shared by the
// display pictures.
void CopyPictureRect(std::uint8_t* dest, std::int32_t destPitch, std::int32_t destWidth,
                     std::int32_t destHeight, std::int32_t bytesPerPixel, std::int32_t xDest,
                     std::int32_t yDest, std::int32_t xSrc, std::int32_t ySrc, std::int32_t width,
                     std::int32_t height, const std::uint8_t* bits, const TDIBInfo& info);

}  // namespace orvi::platform
