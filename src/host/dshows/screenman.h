#pragma once

// The screen manager (ScreenMan): the table of full-screen display modes, the back buffer the
// scene paints into every frame, and the device that shows it. The display layer
// (platform::TDisplay) lists and sets the modes and holds the window's picture; the back buffer is
// always a system-memory TDIBX, whose painted rectangles Present copies into that picture. A
// display that is not up (the null display: no video) leaves the table empty and the manager
// GDI only: a 16-bit back buffer and no full screen. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/hostlinks.h"
#include "platform/display.h"
#include "scene/scene_display.h"

namespace orvi {

class TBasePanel;
class TDIBX;

// Raised by Create when the display layer is up but its modes cannot be read.
inline constexpr const char* kDirectDrawInitError = "DirectDrawを初期化できません";

class TScreenManager : public TScreenManagerLink, public TSceneDisplay {
 public:
  // Builds the mode table for a scene of width x height (the modes at least that large and of 16
  // bits or more, in the display's order, through AddMode), then SetIndex(-1). Raises
  // kDirectDrawInitError when the display is up but its current mode or its modes cannot be
  // read. Becomes the scene's display (SceneDisplay) for its life. `display` and `panel` (which
  // may be null: no panel offset, no expose paint) must outlive the manager.
  TScreenManager(platform::TDisplay& display, TBasePanel* panel, std::int32_t width,
                 std::int32_t height, std::int32_t preferredWidth, std::int32_t preferredHeight);
  // Frees the back buffer and closes the window's picture; stops being the scene's display.
  ~TScreenManager() override;
  TScreenManager(const TScreenManager&) = delete;
  TScreenManager& operator=(const TScreenManager&) = delete;

  std::int32_t ModeCount() const override { return static_cast<std::int32_t>(Modes.size()); }
  // A copy of mode i; a zeroed mode outside the table (a script may ask for any index).
  TDisplayMode GetMode(std::int32_t i) const override;
  // The first index with that width, height and bits, or -1.
  std::int32_t FindMode(std::int32_t width, std::int32_t height, std::int32_t bits) const;
  // Appends a mode (its library record zeroed) and returns its index.
  std::int32_t AppendMode(std::int32_t width, std::int32_t height, std::int32_t refresh,
                          std::int32_t bits);
  // Appends, then applies the best-mode rule: the new mode becomes BestIndex when there is none
  // yet, or when it has the preferred size and the best has not, or it has DesktopDepth bits and
  // the best has not, or both have DesktopDepth bits and the new one a lower refresh rate.
  std::int32_t AddMode(std::int32_t width, std::int32_t height, std::int32_t refresh,
                       std::int32_t bits);

  // Windowed (-1) or full screen in mode i. Nothing when i is the current index. A full-screen
  // mode the display refuses, and any index outside -1 .. ModeCount - 1, ends windowed (Index
  // -1), which the caller sees by comparing Index with what it asked for.
  void SetIndex(std::int32_t i) override;
  std::int32_t CurrentIndex() const override { return Index; }
  // Releases the window's picture, frees the back buffer; Index -2. FullScreen keeps its value
  // until the next device.
  void FreeDX() override;
  // The window's picture as a present target (cached until ReleaseScreenDC), or null without a
  // back buffer or a picture.
  TPresentTarget* GetScreenDC();
  void ReleaseScreenDC();

  // While a screen transition runs, the scene's update rectangle, else each rectangle of the
  // active layer's dirty list, each cut to the back buffer, is copied from the back buffer to the
  // same place of the window's picture, and the window is shown; then both layers' dirty lists
  // are emptied. Without the global scene or a back buffer nothing is copied.
  void Present() override;
  // The panel's paint of the whole back buffer into the window's picture, then the window shown.
  void Expose() override;

  // The scene's display.
  TCustomDIBX* GetBackBuffer() override;
  std::int32_t GetDepth() const override { return Depth; }
  bool GetSystemSurfaces() const override { return SystemSurfaces; }

  std::vector<TDisplayMode> Modes;
  // -1 windowed, 0 or more the full-screen mode of that index, -2 no device (after FreeDX, and
  // during creation).
  std::int32_t Index = -2;
  TBasePanel* Panel = nullptr;
  std::int32_t Width = 0, Height = 0;
  std::unique_ptr<TDIBX> BackBuffer;
  // FullScreen (the link's) is set while the device is in full-screen mode.
  // The bits of every object surface: 15, 16 or 32.
  std::int32_t Depth = 32;
  bool SystemSurfaces = false;
  // The display's bits per pixel after the mode was set.
  std::int32_t DisplayDepth = 0;
  // BestIndex: the link's.
  std::int32_t PreferredWidth = 0, PreferredHeight = 0;
  std::int32_t DesktopDepth = 24;

 private:
  // Builds the back buffer for the current Index; m_device tells whether the display came up.
  void CreateDevice();
  // The GDI-only screen: a 16-bit back buffer and no device.
  void MakeGdiBuffer();
  void MakeBackBuffer(std::int32_t bits);
  // Copies one rectangle of the back buffer, cut to it, into `target`.
  void CopyRect(TPresentTarget& target, const TRect& rect);

  platform::TDisplay& m_display;
  bool m_device = false;
  TPresentTarget* m_screenDC = nullptr;
};

}  // namespace orvi
