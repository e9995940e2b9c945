/*
 * Paces frames on a worker thread and hands them to the main thread one at a time. Execute waits,
 * asks the Wake hook for a value, stores it with m_pending set and posts; RunHandOff takes the
 * value, runs the frame and clears m_pending, which lets the worker go on. m_mutex guards the
 * flags and m_changed signals their changes. The Start, Wait and Wake hooks run with the mutex
 * held, so they must not call methods of the thread that lock it.
 */
#include "platform/frame_thread.h"

#include <time.h>

#include <algorithm>

namespace orvi::platform {
namespace {

class TSystemMonotonicClock : public TMonotonicClock {
 public:
  std::uint64_t Milliseconds() override {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
           static_cast<std::uint64_t>(now.tv_nsec / 1000000);
  }
};

class TSystemWallClock : public TWallClock {
 public:
  // The qualified name is needed: a plain LocalNow() would call this method again without end.
  TLocalTime LocalNow() override { return platform::LocalNow(); }
};

}  // namespace

TMonotonicClock& SystemMonotonicClock() {
  static TSystemMonotonicClock clock;
  return clock;
}

TWallClock& SystemWallClock() {
  static TSystemWallClock clock;
  return clock;
}

TFrameThread::TFrameThread(TMonotonicClock& clock, THooks hooks)
    : m_clock(clock), m_hooks(std::move(hooks)) {}

TFrameThread::~TFrameThread() {
  Stop();
}

void TFrameThread::Start() {
  std::lock_guard<std::mutex> hold(m_mutex);
  if (m_worker.joinable() || m_terminated) return;
  m_worker = std::thread([this] { Execute(); });
}

void TFrameThread::SetPaused(bool paused) {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_paused = paused;
  }
  m_changed.notify_all();
}

bool TFrameThread::Paused() const {
  std::lock_guard<std::mutex> hold(m_mutex);
  return m_paused;
}

void TFrameThread::Execute() {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (m_hooks.Start) m_hooks.Start(m_clock.Milliseconds());
  while (!m_terminated) {
    const std::int64_t wait = m_hooks.Wait ? std::max<std::int64_t>(1, m_hooks.Wait()) : 1;
    // Only Stop wakes the wait early, and that ends the loop.
    if (m_changed.wait_for(lock, std::chrono::milliseconds(wait), [this] { return m_terminated; }))
      break;
    m_changed.wait(lock, [this] { return m_terminated || !m_paused; });
    if (m_terminated) break;
    const std::optional<std::uint64_t> value =
        m_hooks.Wake ? m_hooks.Wake(m_clock.Milliseconds()) : std::nullopt;
    if (!value) continue;
    m_value = *value;
    m_pending = true;
    // Post runs unlocked, so that RunHandOff can take the mutex at once; m_pending is already set,
    // so it finds the frame.
    lock.unlock();
    if (m_hooks.Post) m_hooks.Post();
    lock.lock();
    m_changed.wait(lock, [this] { return m_terminated || !m_pending; });
  }
}

bool TFrameThread::RunHandOff(const std::function<void(std::uint64_t value)>& frame) {
  std::uint64_t value = 0;
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    if (!m_pending || m_inFrame) return false;
    m_inFrame = true;
    value = m_value;
  }
  // Releasing in a destructor frees the worker even when the frame throws.
  struct TRelease {
    TFrameThread& Thread;
    ~TRelease() {
      {
        std::lock_guard<std::mutex> hold(Thread.m_mutex);
        Thread.m_inFrame = false;
        Thread.m_pending = false;
      }
      Thread.m_changed.notify_all();
    }
  } release{*this};
  if (frame) frame(value);
  return true;
}

void TFrameThread::Stop() {
  {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_terminated = true;
    m_pending = false;
  }
  m_changed.notify_all();
  // A thread cannot join itself: called from the Post hook, Stop only sets the flags, and the loop
  // ends once the hook returns.
  if (m_worker.joinable() && m_worker.get_id() != std::this_thread::get_id()) m_worker.join();
}

}  // namespace orvi::platform
