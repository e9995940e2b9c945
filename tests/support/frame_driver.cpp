#include "support/frame_driver.h"

#include <algorithm>

#include "host/hostglobals.h"
#include "script/project/project.h"

namespace orvi::test {

void FrameDriver::Step(std::int32_t milliseconds) {
  GameClock += milliseconds;
  FrameElapsed = std::min(milliseconds, kMaxFrameElapsed);
  ++UpdateCount;
  m_project.Tick();
}

void FrameDriver::Run(int count, std::int32_t milliseconds) {
  for (int i = 0; i < count; ++i) Step(milliseconds);
}

}  // namespace orvi::test
