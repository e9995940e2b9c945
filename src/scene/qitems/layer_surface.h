#pragma once

// The drawing surfaces of the scene: the class by display mode and the depth they are made at.

#include <cstdint>
#include <memory>

namespace orvi {

class TCustomDIBX;

// The largest surface a scene makes for its back buffer and its layers: no real game's screen is
// larger, and a size from a script or a saved game may ask for any int32.
constexpr std::int32_t kMaxSurfaceSide = 8192;
constexpr std::int64_t kMaxSurfacePixels = std::int64_t{16} * 1024 * 1024;
inline bool IsSurfaceSize(std::int32_t width, std::int32_t height) {
  return width >= 0 && width <= kMaxSurfaceSide && height >= 0 && height <= kMaxSurfaceSide &&
         std::int64_t{width} * height <= kMaxSurfacePixels;
}

// The depth every object surface is made at: the display's (the screen manager's Depth), 32
// without one.
std::int32_t DisplayDepth();
// A new empty surface of the class the display calls for: a system-memory TDIBX when there is no
// display or its surfaces are system surfaces (SystemSurfaces); otherwise the device's class.
// Every object's surface maker calls it.
std::unique_ptr<TCustomDIBX> MakeLayerSurface();

}  // namespace orvi
