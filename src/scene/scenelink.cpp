#include "scene/scenelink.h"

namespace orvi {

TSceneLink* Bases = nullptr;

}  // namespace orvi
