#include "scene/qitems/layer_surface.h"

#include "graphics/dibx_memory.h"
#include "scene/scene_display.h"

namespace orvi {

TSceneDisplay* SceneDisplay = nullptr;

std::int32_t DisplayDepth() {
  return SceneDisplay != nullptr ? SceneDisplay->GetDepth() : 32;
}

std::unique_ptr<TCustomDIBX> MakeLayerSurface() {
  if (SceneDisplay == nullptr || SceneDisplay->GetSystemSurfaces())
    return std::make_unique<TDIBX>();
  // FIXME: the device surface classes are made here once their back ends are built; until then a
  // device without system surfaces still gets memory ones.
  return std::make_unique<TDIBX>();
}

}  // namespace orvi
