/*
 * Reads the system's real-time and monotonic clocks and breaks wall time into fields; LocalNow
 * takes its date from LocalTimeOf and adds the milliseconds, and a clock that cannot be read gives
 * zeroes.
 */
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

namespace orvi::platform {

TLocalTime LocalTimeOf(std::int64_t unixSeconds) {
  TLocalTime t;
  const time_t seconds = static_cast<time_t>(unixSeconds);
  tm parts{};
  if (::localtime_r(&seconds, &parts) == nullptr) return t;
  // `tm` counts years from 1900 and months from 0: 126 and 0 become 2026 and 1.
  t.Year = parts.tm_year + 1900;
  t.Month = parts.tm_mon + 1;
  t.Day = parts.tm_mday;
  t.DayOfWeek = parts.tm_wday;
  t.Hour = parts.tm_hour;
  t.Minute = parts.tm_min;
  t.Second = parts.tm_sec;
  return t;
}

TLocalTime LocalNow() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return TLocalTime{};
  TLocalTime t = LocalTimeOf(now.tv_sec);
  // LocalTimeOf sees whole seconds only, so the fraction comes from the same reading: 987654321 ns
  // gives 987.
  t.Millisecond = static_cast<std::int32_t>(now.tv_nsec / 1000000);
  return t;
}

std::uint64_t MonotonicMilliseconds() {
  timespec now{};
  if (::clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

}  // namespace orvi::platform
