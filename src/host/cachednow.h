#pragma once

// The local date and time for the date and time variables, read at most once per step of the game
// clock, so that they do not change within a frame. Main thread only.

#include <functional>

#include "platform/frame_thread.h"

namespace orvi {

// The date and time read when GameClock last differed from the clock of the previous read; the
// first call always reads. `clock` is where a read takes it from.
platform::TLocalTime CachedNow(platform::TWallClock& clock);
// The same, read from CachedNowSource when a test has set it, else from the system's wall clock.
platform::TLocalTime CachedNow();
// Where CachedNow() reads the time in tests; empty for the system's wall clock.
std::function<platform::TLocalTime()>& CachedNowSource();

// Forgets the remembered reading, so the next call reads (a fresh start, and between tests), and
// empties CachedNowSource.
void ResetCachedNow();

}  // namespace orvi
