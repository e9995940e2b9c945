/*
 * Runs frames for tests by calling the configured steps in a fixed order and moving the host's
 * global clock and counters. Since GameClock, FrameElapsed, StopFlag and UpdateCount are globals,
 * their values carry over from one driver to the next.
 */
#include "support/frame_driver.h"

#include <algorithm>

#include "host/hostglobals.h"
#include "script/project/project.h"

namespace orvi::test {

// Both callbacks hold the project by reference, so it must outlive the driver.
FrameDriver::FrameDriver(TProject& project) {
  m_steps.Interpreter = [&project] { project.Tick(); };
  m_requests = [&project] { project.ProcessRequests(); };
}

void FrameDriver::Step(std::int32_t milliseconds) {
  // The clock wraps in 32 bits, as the host's does.
  GameClock = static_cast<std::int32_t>(static_cast<std::uint32_t>(GameClock) +
                                        static_cast<std::uint32_t>(milliseconds));
  FrameElapsed = std::min(milliseconds, kMaxFrameElapsed);
  if (m_steps.Input) m_steps.Input();
  if (m_steps.Interpreter) m_steps.Interpreter();
  if (StopFlag != 0) return;
  if (m_steps.SceneTick) m_steps.SceneTick();
  // StopFlag is tested again because the scene tick may have set it; then just the requests are
  // skipped, while the counter, paint and present still run.
  if (m_requests && StopFlag == 0) m_requests();
  ++UpdateCount;
  if (m_steps.Paint) m_steps.Paint();
  if (m_steps.Present) m_steps.Present();
}

void FrameDriver::Run(int count, std::int32_t milliseconds) {
  for (int i = 0; i < count; ++i) Step(milliseconds);
}

}  // namespace orvi::test
