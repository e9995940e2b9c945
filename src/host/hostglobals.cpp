/*
 * Defines the shared host variables and one reset to their start values.
 */
#include "host/hostglobals.h"

#include "host/hostlinks.h"

namespace orvi {

std::uint8_t StopFlag = 0;
std::uint8_t FatalFlag = 0;
std::int32_t GameClock = 0;
std::int32_t FrameElapsed = 0;
std::int32_t UpdateCount = 0;
std::function<void(const std::string& line)> OrviLogWrite;

void ResetHostGlobals() {
  StopFlag = 0;
  FatalFlag = 0;
  GameClock = 0;
  FrameElapsed = 0;
  UpdateCount = 0;
  OrviLogWrite = nullptr;
  // GameClock is 0 again, so a time cached at clock 0 would otherwise be reused.
  ResetCachedNow();
}

}  // namespace orvi
