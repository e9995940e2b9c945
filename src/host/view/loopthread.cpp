/*
 * Wires the pacer into the frame thread's callbacks and runs each frame when the main thread takes
 * the hand-off. The worker measures and posts; the clock and the tick callback are handled in the
 * hand-off.
 */
#include "host/view/loopthread.h"

#include "host/hostglobals.h"

namespace orvi {

TLoopThread::TLoopThread(platform::TAppShell& shell, platform::TMonotonicClock& clock)
    : m_thread(clock, {
                          [this](std::uint64_t now) { m_pacer.Start(now); },
                          [this] { return m_pacer.Wait(); },
                          [this](std::uint64_t now) -> std::optional<std::uint64_t> {
                            return m_pacer.Wake(now);
                          },
                          [&shell] { shell.Post(WM_LOOPTICK); },
                      }) {}

TLoopThread::~TLoopThread() {
  m_thread.SetPaused(false);
  m_thread.Stop();
}

void TLoopThread::Resume() {
  m_suspended = false;
  m_thread.SetPaused(false);
  // The worker is started once; later calls only lift the pause.
  if (!m_started) {
    m_started = true;
    m_thread.Start();
  }
}

void TLoopThread::Suspend() {
  m_suspended = true;
  m_thread.SetPaused(true);
}

void TLoopThread::TakeHandOff() {
  m_thread.RunHandOff([this](std::uint64_t interval) {
    // The clock moves before SyncTick, which may return early: a 40 ms interval still adds 40
    // during a full-screen switch.
    TFramePacer::Advance(interval, GameClock, FrameElapsed);
    SyncTick();
  });
}

void TLoopThread::SyncTick() {
  if (FullScreenSwitching) return;
  if (OnTick) OnTick();
}

}  // namespace orvi
