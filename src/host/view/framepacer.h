#pragma once

// The arithmetic of the frame thread, apart from any thread: each wait is 15 ms minus the interval
// between the two wakes before it, at least 1 ms, and the first is 1 ms; there is no catch-up, a
// wake makes at most one frame. The game clock gets the whole interval; the frame's length is the
// interval capped at kMaxFrameElapsed.

#include <cstdint>

namespace orvi {

inline constexpr std::int64_t kFramePeriod = 15;

class TFramePacer {
 public:
  // The first clock reading (milliseconds of a monotonic clock).
  void Start(std::uint64_t now);
  // The timeout of the next wait in milliseconds, at least 1.
  std::int64_t Wait() const;
  // A wake at `now`: the interval since the previous wake (or Start); the next wait follows from
  // it. A reading before the previous one counts as no time.
  std::uint64_t Wake(std::uint64_t now);

  // The main thread's step for a frame of `interval` ms: the clock advances by it, wrapping in 32
  // bits, and `frameElapsed` takes it capped at kMaxFrameElapsed.
  static void Advance(std::uint64_t interval, std::int32_t& gameClock, std::int32_t& frameElapsed);

 private:
  std::uint64_t m_last = 0;
  std::int64_t m_wait = 1;
};

}  // namespace orvi
