#pragma once

// The clocks of the frame loop and the worker that paces it. The monotonic clock times the
// frames; the wall clock gives the local date and time for the date variables. Both are
// interfaces, so tests replace them. The frame thread waits, measures and hands one frame at a
// time to the main thread, which runs it while the worker blocks.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/clock.h"

namespace orvi::platform {

class TMonotonicClock {
 public:
  virtual ~TMonotonicClock() = default;
  // Milliseconds since an arbitrary start; never goes back. Any thread may read it.
  virtual std::uint64_t Milliseconds() = 0;
};

// The system's monotonic clock.
TMonotonicClock& SystemMonotonicClock();

class TWallClock {
 public:
  virtual ~TWallClock() = default;
  // The local date and time now; all zero when the system clock cannot be read.
  virtual TLocalTime LocalNow() = 0;
};

// The system's wall clock in the local time zone.
TWallClock& SystemWallClock();

// A worker thread that paces frames. Its loop: wait the time `Wait` answers (or until stopped),
// stay put while paused, then ask `Wake` with the clock's reading whether a frame is due; a due
// frame is announced by `Post` (which must make the main thread call RunHandOff) and the worker
// blocks until the main thread has run it or the thread is stopped. The hooks run on the worker,
// never two at once.
class TFrameThread {
 public:
  struct THooks {
    std::function<void(std::uint64_t now)> Start;  // once, before the first wait
    std::function<std::int64_t()> Wait;            // milliseconds of the next wait, at least 1
    // The frame's value to hand over, or none to go on waiting.
    std::function<std::optional<std::uint64_t>(std::uint64_t now)> Wake;
    std::function<void()> Post;
  };

  // Not started yet.
  TFrameThread(TMonotonicClock& clock, THooks hooks);
  // Stops.
  ~TFrameThread();
  TFrameThread(const TFrameThread&) = delete;
  TFrameThread& operator=(const TFrameThread&) = delete;

  // Starts the worker; later calls do nothing.
  void Start();
  // A paused worker makes no frame: a wait that ends while paused is taken up after the pause,
  // so the first frame then spans the whole pause.
  void SetPaused(bool paused);
  bool Paused() const;
  // Main thread: runs `frame` with the handed-over value when a frame is waiting, and then
  // releases the worker. False when none waits (it was dropped by Stop, or this is a nested
  // call from inside a frame).
  bool RunHandOff(const std::function<void(std::uint64_t value)>& frame);
  // Ends the worker: a pending frame is dropped (its message may still arrive; RunHandOff then
  // does nothing) and the worker is joined. Not from inside a frame. Later calls do nothing.
  void Stop();

 private:
  void Execute();

  TMonotonicClock& m_clock;
  THooks m_hooks;
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_terminated = false;
  bool m_paused = false;
  bool m_pending = false;
  bool m_inFrame = false;
  std::uint64_t m_value = 0;
  std::thread m_worker;
};

}  // namespace orvi::platform
