#include "scene/qitems/baselist.h"

#include "graphics/wipe.h"

namespace orvi {

// Painting, screen transitions and the surfaces of the scene.

void TOrviBaseList::Draw() {}
TCustomWipe* TOrviBaseList::StartFlip(std::int32_t, std::int32_t, bool, bool, std::int32_t,
                                      std::int32_t) {
  return nullptr;
}
std::int32_t TOrviBaseList::GetWipeDuration() const {
  return 0;
}
void TOrviBaseList::SetWipePosition(std::int32_t) {}
void TOrviBaseList::ReleaseSurfaces() {}
void TOrviBaseList::RestoreSurfaces() {}
bool TOrviBaseList::GetCGDither() const {
  return false;
}
void TOrviBaseList::SetCGDither(bool) {}
void TOrviBaseList::SetSoundOn(bool value) {
  m_soundOn = value;
}
void TOrviBaseList::AddWholeLayersToDirty() {}

}  // namespace orvi
