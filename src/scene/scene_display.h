#pragma once

// What the scene asks of the display: the back buffer the global scene paints into, the colour
// depth its surfaces are made at and whether they are system-memory surfaces. The screen manager
// answers; without one (before it exists, or in a headless run) the scene keeps its own back
// buffer at 32 bits and makes system-memory surfaces.

#include <cstdint>

namespace orvi {

class TCustomDIBX;

class TSceneDisplay {
 public:
  virtual ~TSceneDisplay() = default;
  // The surface the global scene paints into, or null.
  virtual TCustomDIBX* GetBackBuffer() = 0;
  virtual std::int32_t GetDepth() const = 0;
  // True while object surfaces are system-memory surfaces (TDIBX); false only while a device
  // back end is up whose surfaces live on the device.
  virtual bool GetSystemSurfaces() const { return true; }
};

// The installed display (not owned), or null.
extern TSceneDisplay* SceneDisplay;

}  // namespace orvi
