#pragma once

// The application shell over SDL2: one window, the event loop of the main thread, private
// messages as SDL user events, the work area from the usable bounds of the displays.

#include <memory>
#include <string>

#include "platform/shell.h"

namespace orvi::platform {

// Starts SDL's video; null when it cannot start (no display and no fallback driver), with the
// reason in `error` (CP932).
std::unique_ptr<TAppShell> CreateSdlShell(std::string& error);

}  // namespace orvi::platform
