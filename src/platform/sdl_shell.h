#pragma once

// The application shell over SDL2: one window, the event loop of the main thread, private
// messages as SDL user events, the work area from the usable bounds of the displays.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/shell.h"

namespace orvi::platform {

// Starts SDL's video; null when it cannot start (no display and no fallback driver), with the
// reason in `error` (CP932).
std::unique_ptr<TAppShell> CreateSdlShell(std::string& error);

// The composed window of an SDL shell as the renderer last drew it, XRGB8888 rows top first;
// false for another shell or when it cannot be read. For tests.
bool ReadShellPicture(TAppShell& shell, std::int32_t& width, std::int32_t& height,
                      std::vector<std::uint32_t>& pixels);

}  // namespace orvi::platform
