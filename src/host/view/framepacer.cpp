#include "host/view/framepacer.h"

#include <algorithm>

#include "host/hostglobals.h"

namespace orvi {

void TFramePacer::Start(std::uint64_t now) {
  m_last = now;
  m_wait = 1;
}

std::int64_t TFramePacer::Wait() const {
  return std::max<std::int64_t>(1, m_wait);
}

std::uint64_t TFramePacer::Wake(std::uint64_t now) {
  const std::uint64_t e = now > m_last ? now - m_last : 0;
  // Held in 64 bits, so a stall of any length gives a wait of 1 and no overflow.
  m_wait = e >= static_cast<std::uint64_t>(kFramePeriod)
               ? 1
               : kFramePeriod - static_cast<std::int64_t>(e);
  m_last = now;
  return e;
}

void TFramePacer::Advance(std::uint64_t interval, std::int32_t& gameClock,
                          std::int32_t& frameElapsed) {
  // Unsigned, so the clock wraps past 2^31 - 1 without undefined behaviour.
  gameClock = static_cast<std::int32_t>(static_cast<std::uint32_t>(gameClock) +
                                        static_cast<std::uint32_t>(interval));
  frameElapsed = static_cast<std::int32_t>(
      std::min<std::uint64_t>(interval, static_cast<std::uint64_t>(kMaxFrameElapsed)));
}

}  // namespace orvi
