#pragma once

namespace orvi::platform {

// Keeps one harmless X error from ending the process: another thread's wake-up of the event
// loop, sent over its own connection, can reach the server just after the window has closed
// and then fails with BadWindow, which Xlib's default handler answers by exiting. Every other
// error goes on to the handler that was in place. Installed once; harmless without X.
void TolerateLateWakeups();

}  // namespace orvi::platform
