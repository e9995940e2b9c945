#pragma once

// What the engine uses of the screen manager, the MIDI manager and the main window before they
// exist here. Each is a link the host installs; absent (null, or an unset call) the engine reads
// the defaults noted and its writes do nothing, so scripts run headless.

#include <cstdint>
#include <functional>
#include <string>

#include "host/cachednow.h"
#include "platform/clock.h"

namespace orvi {

// The media library's record of a display mode, kept beside each mode of the table; zero outside
// its Direct3D device.
struct TD3DScreenMode {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t Format = 0;  // the library's own, handed back unchanged
  std::int32_t BitsPerPixel = 0;
  std::int32_t RefreshRate = 0;
  std::int32_t Usable = 0;
  std::int32_t FirstPreference = 0;
  std::int32_t SecondPreference = 0;
};

// One entry of the screen manager's table of full-screen modes (48 bytes).
struct TDisplayMode {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 0;
  std::int32_t RefreshRate = 0;
  TD3DScreenMode Library;
};
static_assert(sizeof(TD3DScreenMode) == 32 && sizeof(TDisplayMode) == 48);

// What the frame loop, the main window and the system variables use of the screen manager
// (host/dshows/screenman.h); each call's default answers as a screen without modes would.
class TScreenManagerLink {
 public:
  virtual ~TScreenManagerLink() = default;
  virtual bool IsFullScreen() const { return FullScreen != 0; }
  // Copies the painted frame to the window.
  virtual void Present() {}
  // The window was uncovered: the whole back buffer shown again.
  virtual void Expose() {}
  virtual std::int32_t ModeCount() const { return 0; }
  // Mode i; a zeroed mode outside the table.
  virtual TDisplayMode GetMode(std::int32_t) const { return {}; }

  std::uint8_t FullScreen = 0;
  // The best full-screen mode ("@DisplayModeIndex"), -1 for none; a script may set any value,
  // and the main window then applies it.
  std::int32_t BestIndex = -1;
};

// The screen manager while one exists (owned by the media start-up), else null.
inline TScreenManagerLink* ScreenMan = nullptr;

class TMidiManagerLink {
 public:
  virtual ~TMidiManagerLink() = default;
  // Output ports, the mapper first.
  virtual std::int32_t PortCount() const = 0;
  // The port's name; the mapper's for an index out of range.
  virtual std::string PortName(std::int32_t index) const = 0;
  virtual std::string CurrentPortName() const = 0;
  // Selects the port of that name, the first port when none has it.
  virtual void SelectPortByName(const std::string& name) = 0;
};

// The MIDI manager while one exists (not owned), else null.
inline TMidiManagerLink* MidiMan = nullptr;

// The main window's calls the engine makes; each unset does nothing.
struct THostWindowCalls {
  // Moves the system cursor to panel x (or y); the other coordinate stays.
  std::function<void(std::int32_t)> SetMouseX;
  std::function<void(std::int32_t)> SetMouseY;
  std::function<void(bool)> SetFullScreen;
  // Applies the screen manager's requested display mode.
  std::function<void()> ApplyDisplayMode;
};
THostWindowCalls& HostWindow();

}  // namespace orvi
