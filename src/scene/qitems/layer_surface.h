#pragma once

// The drawing surfaces of the scene: the class by display mode and the depth they are made at.

#include <cstdint>
#include <memory>

namespace orvi {

class TCustomDIBX;

// The display's colour depth (32 without one).
std::int32_t DisplayDepth();
// A new empty surface of the class the display mode calls for. Only the system-memory class
// exists so far; the device classes join it with their back ends.
std::unique_ptr<TCustomDIBX> MakeLayerSurface();

}  // namespace orvi
