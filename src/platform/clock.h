#pragma once

// The wall clock, for what the engine takes from it once (the random seed at start-up).

#include <cstdint>

namespace orvi::platform {

struct TTimeOfDay {
  std::int32_t Hour = 0;         // 0..23
  std::int32_t Minute = 0;       // 0..59
  std::int32_t Second = 0;       // 0..59 (60 in a leap second, when the system reports one)
  std::int32_t Millisecond = 0;  // 0..999
};

// The time of day now, in UTC. All zero when the system clock cannot be read.
TTimeOfDay UtcTimeOfDay();

}  // namespace orvi::platform
