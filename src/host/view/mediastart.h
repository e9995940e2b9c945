#pragma once

// What the start-up and the frame loop use of the media start-up and the screen manager:
// MediaInit makes the media managers and, for a screen above 0 x 0, the screen manager
// (ScreenMan); MediaFinal frees it first. The interim start-up has no media managers and makes
// the screen manager only through ScreenManagerMaker (MakeScreenManager unless a test replaces
// it).

#include <cstdint>
#include <functional>
#include <memory>

#include "host/hostlinks.h"
#include "platform/shell.h"

namespace orvi {

class TBasePanel;

// TScreenManagerLink and ScreenMan: host/hostlinks.h.

struct TScreenRequest {
  platform::TAppShell* Window = nullptr;
  TBasePanel* Panel = nullptr;
  std::int32_t Width = 0, Height = 0;          // the project's screen
  std::int32_t FullWidth = 0, FullHeight = 0;  // its preferred full-screen mode
};

class TMediaStartup {
 public:
  virtual ~TMediaStartup() = default;
  // May raise (the screen manager cannot make its device); the start-up then stops the game.
  virtual void MediaInit(const TScreenRequest& request) = 0;
  // Frees what MediaInit made; ScreenMan is null after it. Safe without a MediaInit.
  virtual void MediaFinal() = 0;
  // Around a display change: the media let go of the device, then take it up again.
  virtual void MediaSuspend() {}
  virtual void MediaResume() {}
};

// A windowed screen manager (host/dshows/screenman.h) on the window's display device (the null
// display without a window). May raise.
std::unique_ptr<TScreenManagerLink> MakeScreenManager(const TScreenRequest& request);
// Makes a windowed screen manager: MakeScreenManager at first; unset, no screen manager is made.
extern std::function<std::unique_ptr<TScreenManagerLink>(const TScreenRequest&)> ScreenManagerMaker;

class TInterimMediaStartup : public TMediaStartup {
 public:
  ~TInterimMediaStartup() override { MediaFinal(); }
  void MediaInit(const TScreenRequest& request) override;
  void MediaFinal() override;

 private:
  std::unique_ptr<TScreenManagerLink> m_screen;
};

}  // namespace orvi
