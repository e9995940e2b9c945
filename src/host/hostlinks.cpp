#include "host/hostlinks.h"

#include "host/hostglobals.h"

namespace orvi {

namespace {

std::int64_t g_nowClock = -1;
platform::TLocalTime g_now;

}  // namespace

THostWindowCalls& HostWindow() {
  static THostWindowCalls calls;
  return calls;
}

std::function<platform::TLocalTime()>& CachedNowSource() {
  static std::function<platform::TLocalTime()> source;
  return source;
}

platform::TLocalTime CachedNow() {
  if (g_nowClock != GameClock) {
    const auto& source = CachedNowSource();
    g_now = source ? source() : platform::LocalNow();
    g_nowClock = GameClock;
  }
  return g_now;
}

void ResetCachedNow() {
  g_nowClock = -1;
  g_now = platform::TLocalTime{};
  CachedNowSource() = nullptr;
}

}  // namespace orvi
