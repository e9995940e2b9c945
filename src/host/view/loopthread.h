#pragma once

// The frame thread. Its worker keeps the pacing (TFramePacer) and hands each frame to the main
// thread as the private message WM_LOOPTICK; the main thread then advances the game clock by the
// measured interval and runs SyncTick, while the worker waits. So the game's globals are only
// ever touched on the main thread, a frame that is skipped still advances the clock, and no frame
// overlaps another.

#include <cstdint>
#include <functional>

#include "host/view/framepacer.h"
#include "platform/frame_thread.h"
#include "platform/shell.h"

namespace orvi {

// The frame thread's hand-off, a message of our own beside the window's private ones.
inline constexpr platform::TShellMessage WM_LOOPTICK = 0x6B2;

class TLoopThread {
 public:
  // Created suspended: no frame until Resume. The worker posts WM_LOOPTICK to `shell`.
  TLoopThread(platform::TAppShell& shell, platform::TMonotonicClock& clock);
  // Marks the thread terminated, resumes it, wakes it, drops a frame it is handing over and
  // waits for it to end.
  ~TLoopThread();
  TLoopThread(const TLoopThread&) = delete;
  TLoopThread& operator=(const TLoopThread&) = delete;

  // Starts the worker, or lets a suspended one go on.
  void Resume();
  // No frame runs until Resume; the pause is not taken off the clock, so the next frame's
  // interval spans it.
  void Suspend();
  bool Suspended() const { return m_suspended; }

  // Main thread, on WM_LOOPTICK: the clock step for the handed-over interval, then SyncTick.
  // Nothing when no frame is being handed over (the thread was stopped since it posted).
  void TakeHandOff();
  // Does nothing while FullScreenSwitching is set; otherwise runs OnTick.
  void SyncTick();

  // The window's FrameTick; unset, the clock still runs.
  std::function<void()> OnTick;

 private:
  TFramePacer m_pacer;  // the worker's alone
  platform::TFrameThread m_thread;
  bool m_suspended = true;
  bool m_started = false;
};

}  // namespace orvi
