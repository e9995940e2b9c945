#pragma once

// The timer (QT_TIMER): an object outside the layer trees that posts its PR_ONNOTIFY handler once
// a period, measured on GameClock. With PR_AUTOSCRAP it is a one-shot delay: it posts once and is
// freed on the first tick after that handler has finished.
//
// A timer never has two events queued: periods that elapse while its event is queued or running
// are skipped, not accumulated. Each period starts where the last one was due (the start moves
// on by the delay, not to the frame's clock), so the period does not drift with frame timing;
// after a stall of several periods the timer therefore fires on every frame whose event has
// finished until it has caught up. GameClock sums and differences wrap in 32 bits, so a timer
// keeps its period across the clock's wrap. Main thread only.

#include <cstdint>
#include <string>

#include "scene/qitems/orviobject.h"

namespace orvi {

// The event id of the timer's handler (PR_ONNOTIFY).
constexpr std::uint8_t kEventNotify = 33;
// The save version from which the timer's record holds its auto-scrap and fired bytes.
constexpr std::int32_t kTimerFiredVersion = 104;

class TOrviTimer : public TOrviComponent {
 public:
  // Every field starts at zero or empty: no handler, delay 0, last time 0.
  TOrviTimer() = default;

  std::int32_t GetCompoType() const override;
  std::string GetOnNotify() const override { return m_handler; }
  // Stores the handler and restarts the period.
  void SetOnNotify(const std::string& value) override;
  // Milliseconds; 0 posts on every frame, a negative delay stops the timer.
  std::int32_t GetDelay() const override { return m_delay; }
  // Stores the delay and restarts the period, also when the value is unchanged.
  void SetDelay(std::int32_t value) override;
  bool GetPaused() const override { return m_paused; }
  // A change is stored and restarts the period; the same value changes nothing.
  void SetPaused(bool value) override;
  bool GetAutoScrap() const override { return m_autoScrap; }
  void SetAutoScrap(bool value) override { m_autoScrap = value; }

  // True (finished) only for a fired auto-scrap timer whose event is no longer queued, pending
  // or running.
  bool Tick() override;
  void SaveToStream(TStream& stream) const override;
  // The auto-scrap and fired bytes from version 104; the loaded timer starts a fresh period
  // at the current GameClock.
  void LoadFromStream(TStream& stream, std::int32_t version) override;

  // Whether the timer has posted its first event; the GameClock value at which the current period
  // started.
  bool GetFired() const { return m_fired; }
  std::int32_t GetLastTime() const { return m_lastTime; }
  void SetLastTime(std::int32_t value) { m_lastTime = value; }

 private:
  // Drops the timer's pending events (a running one finishes) and starts the period now.
  void Restart();

  std::string m_handler;
  std::int32_t m_delay = 0;
  bool m_paused = false;
  bool m_autoScrap = false;
  bool m_fired = false;
  std::int32_t m_lastTime = 0;
};

}  // namespace orvi
