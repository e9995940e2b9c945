#include "scene/qitems/layer_surface.h"

#include "graphics/dibx_memory.h"
#include "scene/scene_display.h"

namespace orvi {

TSceneDisplay* SceneDisplay = nullptr;

std::int32_t DisplayDepth() {
  return SceneDisplay != nullptr ? SceneDisplay->GetDepth() : 32;
}

std::unique_ptr<TCustomDIBX> MakeLayerSurface() {
  return std::make_unique<TDIBX>();
}

}  // namespace orvi
