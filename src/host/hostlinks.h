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

// One display mode of the screen manager's table.
struct TDisplayMode {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t BitsPerPixel = 0;
  std::int32_t RefreshRate = 0;
};

// What the frame loop and the system variables use of the screen manager until it is built; each
// call's default answers as a screen without modes would.
class TScreenManagerLink {
 public:
  virtual ~TScreenManagerLink() = default;
  virtual bool IsFullScreen() const { return FullScreen != 0; }
  // Copies the back buffer to the window.
  virtual void Present() {}
  virtual std::int32_t ModeCount() const { return 0; }
  // Mode i; callers keep 0 <= i < ModeCount().
  virtual TDisplayMode GetMode(std::int32_t) const { return {}; }

  std::uint8_t FullScreen = 0;
  // The requested display-mode index; the main window applies it.
  std::int32_t DisplayModeIndex = -1;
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
