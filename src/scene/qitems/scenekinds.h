#pragma once

// Installs the makers of the object kinds that this library builds into the factory's kind table.
// Called from scene set-up (and by tests that build kinds through CreateByType); a static
// initialiser would be dropped with its object file by the static library's link. Calling it
// again installs the same makers again.

namespace orvi {

void RegisterSceneKinds();

}  // namespace orvi
