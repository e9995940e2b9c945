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

namespace orvi::platform {

// A local date and time, broken down.
struct TLocalTime {
  std::int32_t Year = 0;         // e.g. 2026
  std::int32_t Month = 0;        // 1..12
  std::int32_t Day = 0;          // 1..31
  std::int32_t Hour = 0;         // 0..23
  std::int32_t Minute = 0;       // 0..59
  std::int32_t Second = 0;       // 0..60
  std::int32_t Millisecond = 0;  // 0..999
  std::int32_t DayOfWeek = 0;    // 0 Sunday .. 6 Saturday
  bool operator==(const TLocalTime&) const = default;
};

// The instant `unixSeconds` (seconds since 1970-01-01 UTC) in the local time zone; all zero when
// it cannot be converted.
TLocalTime LocalTimeOf(std::int64_t unixSeconds);
// The local date and time now.
TLocalTime LocalNow();

// Milliseconds of a monotonic clock (never goes back; its start is arbitrary).
std::uint64_t MonotonicMilliseconds();

}  // namespace orvi::platform
