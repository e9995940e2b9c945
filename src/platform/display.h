#pragma once

// What the system needs to know of the screens and asks of the display device: the virtual screen
// (all monitors), the primary screen's size and the task bar; the display modes, the desktop's
// mode and its channel masks, full-screen mode setting, and the window's picture that the screen
// manager copies its back buffer into. The host implements it over its window system; the null
// display stands for one 1920 x 1080 screen without a task bar and without a display device (no
// modes, no mode setting, no picture), which the screen manager takes for "no display layer".

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "graphics/present.h"

namespace orvi::platform {

struct TScreenRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// One display mode. Bits count bytes per pixel x 8: an 8-8-8 mode stored in 32-bit words is 32,
// a 5-5-5 mode 16.
struct TVideoMode {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 0;
  std::int32_t RefreshRate = 0;
  bool operator==(const TVideoMode&) const = default;
};

// The channel masks of a mode's pixels (0 for a palette mode).
struct TPixelMasks {
  std::uint32_t Red = 0, Green = 0, Blue = 0;
  bool IsRgb555() const { return Red == 0x7C00 && Green == 0x03E0 && Blue == 0x001F; }
};

class TDisplay {
 public:
  virtual ~TDisplay() = default;
  virtual TScreenRect VirtualScreen() const = 0;
  virtual std::int32_t PrimaryWidth() const = 0;
  virtual std::int32_t PrimaryHeight() const = 0;
  // The task bar's rectangle, when the desktop has one.
  virtual std::optional<TScreenRect> TaskBar() const = 0;

  // Whether the display layer is up: video started and the desktop's mode readable.
  virtual bool IsUp() const { return false; }
  // The primary screen's modes in the layer's order, one entry per refresh rate; false when they
  // cannot be read (an empty list is a valid answer).
  virtual bool GetModes(std::vector<TVideoMode>&) const { return false; }
  // The mode the primary screen shows now (the desktop's, or the full-screen mode set), with its
  // masks; false when it cannot be read.
  virtual bool GetCurrentMode(TVideoMode&, TPixelMasks&) const { return false; }
  // Shows the window full screen in that mode (one of GetModes'); false when it is refused, and
  // the window then stays as it was.
  virtual bool SetFullScreen(const TVideoMode&) { return false; }
  // Back to a window on the desktop's mode; false when it is refused.
  virtual bool SetWindowed() { return false; }

  // The window's picture for a back buffer of width x height at 15, 16 or 32 bits: a present
  // target that takes unscaled copies of such a buffer's rectangles at the same place, in the
  // buffer's own format. What is not copied keeps its pixels. Null without a picture (no device,
  // another bit count, a size of 0). Valid until the next call or ClosePicture.
  virtual TPresentTarget* OpenPicture(std::int32_t, std::int32_t, std::int32_t) { return nullptr; }
  virtual void ClosePicture() {}
  // Composes the window (the picture at (left, top) of the client area, then ComposeHook) and
  // shows it. Nothing without a picture.
  virtual void ShowPicture(std::int32_t, std::int32_t) {}
  // Drawn over the picture in each composition (the toolbar band, video overlays); unset draws
  // nothing.
  std::function<void()> ComposeHook;
};

class TNullDisplay : public TDisplay {
 public:
  TScreenRect VirtualScreen() const override { return {0, 0, 1920, 1080}; }
  std::int32_t PrimaryWidth() const override { return 1920; }
  std::int32_t PrimaryHeight() const override { return 1080; }
  std::optional<TScreenRect> TaskBar() const override { return std::nullopt; }
};

}  // namespace orvi::platform
