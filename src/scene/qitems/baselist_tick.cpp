#include "scene/qitems/baselist.h"

namespace orvi {

// The frame tick over the registry and the deferred deletes, and the reset of the scene.

bool TOrviBaseList::Tick() {
  return false;
}
void TOrviBaseList::Reset() {}

}  // namespace orvi
