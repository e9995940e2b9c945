#include "scene/qitems/layer_surface.h"

#include "graphics/dibx_memory.h"
#include "graphics/graphics_settings.h"

namespace orvi {

std::int32_t DisplayDepth() {
  return GraphicsSettings.ScreenDepth;
}

std::unique_ptr<TCustomDIBX> MakeLayerSurface() {
  return std::make_unique<TDIBX>();
}

}  // namespace orvi
