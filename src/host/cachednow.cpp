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

void ResetCachedNow() {
  g_readAt.reset();
  g_read = {};
}

}  // namespace orvi
