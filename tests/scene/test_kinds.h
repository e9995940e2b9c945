#pragma once

// Small object kinds the scene tests share.

#include <cstdint>

#include "scene/qitems/orviobject.h"

namespace orvi::test {

// Keeps only the integer ANGLE and ZOOMX, so the float views are the base pair's.
struct TTurning : TOrviComponent {
  std::int32_t GetAngle() const override { return Angle; }
  void SetAngle(std::int32_t v) override { Angle = v; }
  std::int32_t GetZoomX() const override { return ZoomX; }
  void SetZoomX(std::int32_t v) override { ZoomX = v; }
  std::int32_t Angle = 0, ZoomX = 256;
};

}  // namespace orvi::test
