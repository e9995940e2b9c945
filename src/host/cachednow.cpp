#include "host/cachednow.h"

#include <cstdint>
#include <optional>

#include "host/hostglobals.h"

namespace orvi {
namespace {

// The clock of the last read, none before any: unlike a remembered -1, this also reads when the
// clock itself is -1 at the first call.
std::optional<std::int32_t> g_readAt;
platform::TLocalTime g_read;

}  // namespace

platform::TLocalTime CachedNow(platform::TWallClock& clock) {
  if (g_readAt != GameClock) {
    g_read = clock.LocalNow();
    g_readAt = GameClock;
  }
  return g_read;
}

std::function<platform::TLocalTime()>& CachedNowSource() {
  static std::function<platform::TLocalTime()> source;
  return source;
}

platform::TLocalTime CachedNow() {
  class TSourceClock : public platform::TWallClock {
   public:
    platform::TLocalTime LocalNow() override { return CachedNowSource()(); }
  };
  if (!CachedNowSource()) return CachedNow(platform::SystemWallClock());
  TSourceClock clock;
  return CachedNow(clock);
}

void ResetCachedNow() {
  g_readAt.reset();
  g_read = {};
  CachedNowSource() = nullptr;
}

}  // namespace orvi
