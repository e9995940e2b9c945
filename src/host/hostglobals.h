#pragma once

// What the frame loop shares with the engine: the stop flags, the game clock and frame counters,
// and the optional log sink. The frame loop writes the clock and counters between frames; the
// engine reads them on the main thread, so within one frame they stay constant.

#include <cstdint>
#include <functional>
#include <string>

namespace orvi {

// Set to stop running the game: a fatal script error, the exit page, Terminate, the disc prompt
// given up.
extern std::uint8_t StopFlag;
// Set with StopFlag when start-up, a game load or a script step failed: shutdown then skips the
// exit page and the status save.
extern std::uint8_t FatalFlag;
// Milliseconds of the game clock.
extern std::int32_t GameClock;
// Milliseconds of the current frame, at most kMaxFrameElapsed.
extern std::int32_t FrameElapsed;
// Frames stepped so far.
extern std::int32_t UpdateCount;

constexpr std::int32_t kMaxFrameElapsed = 160;
// The paint runs on every FrameDivisor-th frame (1: every frame; values below 1 count as 1).
extern std::int32_t FrameDivisor;
// Set while the display mode changes: wakes still advance the clock but run no frame.
extern bool FullScreenSwitching;

// The log sink: one line for each newly reached command and each dispatched event while it is
// set. Unset (the default), nothing is formatted.
extern std::function<void(const std::string& line)> OrviLogWrite;

// Clears the flags and counters and unsets the log (a fresh start, and between tests).
void ResetHostGlobals();

}  // namespace orvi
