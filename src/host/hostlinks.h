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
  // The mode index shown now: -1 windowed, -2 without a device.
  virtual std::int32_t CurrentIndex() const { return -1; }
  // Windowed (-1) or full screen in mode i; may raise when the device cannot be made.
  virtual void SetIndex(std::int32_t) {}
  // Releases the device before a mode change.
  virtual void FreeDX() {}

  std::uint8_t FullScreen = 0;
  // The best full-screen mode ("@DisplayModeIndex"), -1 for none; a script may set any value,
  // and the main window then applies it.
  std::int32_t BestIndex = -1;
};

// The screen manager while one exists (owned by the media start-up), else null.
inline TScreenManagerLink* ScreenMan = nullptr;

// The MIDI manager's player, as the main window closes and reopens its output around a display
// change.
class TMidiPlayerLink {
 public:
  virtual ~TMidiPlayerLink() = default;
  virtual bool OutputOpen() const = 0;
  virtual bool Playing() const = 0;
  virtual std::int32_t PositionMs() const = 0;
  virtual void Stop() = 0;
  virtual void CloseOutput() = 0;
  // Opens the output on the manager's selected port.
  virtual void OpenOutput() = 0;
  virtual void SendGMSystemOn() = 0;
  virtual void SeekMs(std::int32_t ms) = 0;
};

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
  // What the main window's activation uses; a manager without them is never active.
  virtual bool IsActive() const { return false; }
  virtual void SuspendAll() {}
  virtual void ResumeAll() {}
  // The player, or null.
  virtual TMidiPlayerLink* Player() { return nullptr; }
};

// The MIDI manager while one exists (not owned), else null.
inline TMidiManagerLink* MidiMan = nullptr;

// A media manager (video, Windows Media, Ogg, CD audio) as the main window pauses and resumes it
// with the application's focus.
class TMediaManagerLink {
 public:
  virtual ~TMediaManagerLink() = default;
  // Whether it has an item to pause (a manager that is not active is left alone).
  virtual bool IsActive() const { return false; }
  // Pauses the playing items and remembers them; ResumeAll resumes exactly those.
  virtual void SuspendAll() {}
  virtual void ResumeAll() {}
  // The sound device was lost and restored.
  virtual void Restore() {}
};

class TCdAudioManagerLink : public TMediaManagerLink {
 public:
  // Gives the line volume its saved value back (the desktop's own, while the game is away).
  virtual void RestoreVolume() {}
  // Saves the line volume (and sets the game's again).
  virtual void SaveVolume() {}
};

// The managers while they exist (owned by the media start-up), else null.
inline TMediaManagerLink* VideoMan = nullptr;
inline TMediaManagerLink* WmpMan = nullptr;
inline TMediaManagerLink* OggMan = nullptr;
inline TCdAudioManagerLink* CdAudioMan = nullptr;

// The record of a window message the media library takes: four 32-bit fields in this order.
struct TWindowMessageRecord {
  std::uint32_t Window = 0;
  std::uint32_t Message = 0;
  std::uint32_t WParam = 0;
  std::uint32_t LParam = 0;
};
static_assert(sizeof(TWindowMessageRecord) == 16);

// The media library's event entries, null until the library is bound.
struct TMediaEventCalls {
  void (*WmpmanProcessEvent)(const TWindowMessageRecord* record) = nullptr;
  void (*VidmanProcessEvent)(const TWindowMessageRecord* record) = nullptr;
};
inline TMediaEventCalls MediaEvents;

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
