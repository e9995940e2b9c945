/*
 * Puts a filter in front of Xlib's process-wide error handler and passes what it does not swallow
 * to the handler it displaced.
 */
#include "platform/x11_errors.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <mutex>

namespace orvi::platform {
namespace {

XErrorHandler g_previous = nullptr;

int OnXError(Display* display, XErrorEvent* error) {
  // Both tests are needed: a BadWindow from any other request still reaches the previous handler.
  if (error->error_code == BadWindow && error->request_code == X_SendEvent) return 0;
  return g_previous != nullptr ? g_previous(display, error) : 0;
}

}  // namespace

void TolerateLateWakeups() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous = XSetErrorHandler(OnXError); });
}

}  // namespace orvi::platform
