/*
 * Holds the scene root pointer and the default save and load, which raise for a scene without a
 * record.
 */
#include "scene/scenelink.h"

#include "core/errors.h"

namespace orvi {

TSceneLink* Bases = nullptr;

namespace {

constexpr const char* kNoSceneRecord = "this scene keeps no save record";

}  // namespace

void TSceneLink::SaveToStream(TStream&) const {
  throw EOrviError(kNoSceneRecord);
}

void TSceneLink::LoadFromStream(TStream&, std::int32_t) {
  throw EOrviError(kNoSceneRecord);
}

}  // namespace orvi
