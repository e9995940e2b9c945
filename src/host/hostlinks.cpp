/*
 * One shared THostWindowCalls, built on first use and handed out by reference.
 */
#include "host/hostlinks.h"

namespace orvi {

THostWindowCalls& HostWindow() {
  static THostWindowCalls calls;
  return calls;
}

}  // namespace orvi
