#pragma once

// What the scene asks of the display: the back buffer the global scene paints into and the colour
// depth its surfaces are made at. The screen manager answers; without one (before it exists, or
// in a headless run) the scene keeps its own back buffer at 32 bits.

#include <cstdint>

namespace orvi {

class TCustomDIBX;

class TSceneDisplay {
 public:
  virtual ~TSceneDisplay() = default;
  // The surface the global scene paints into, or null.
  virtual TCustomDIBX* GetBackBuffer() = 0;
  virtual std::int32_t GetDepth() const = 0;
};

// The installed display (not owned), or null.
extern TSceneDisplay* SceneDisplay;

}  // namespace orvi
