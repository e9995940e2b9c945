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

// The display's colour depth (32 without one).
std::int32_t DisplayDepth();
// A new empty surface of the class the display mode calls for. Only the system-memory class
// exists so far; the device classes join it with their back ends.
std::unique_ptr<TCustomDIBX> MakeLayerSurface();

}  // namespace orvi
