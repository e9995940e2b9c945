#include "platform/clock.h"

#include <time.h>

namespace orvi::platform {

TTimeOfDay UtcTimeOfDay() {
  TTimeOfDay t;
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return t;
  tm parts{};
  if (::gmtime_r(&now.tv_sec, &parts) == nullptr) return t;
  t.Hour = parts.tm_hour;
  t.Minute = parts.tm_min;
  t.Second = parts.tm_sec;
  t.Millisecond = static_cast<std::int32_t>(now.tv_nsec / 1000000);
  return t;
}

}  // namespace orvi::platform
