#include <algorithm>
#include <cstdint>

#include "graphics/dibx.h"
#include "graphics/wipe.h"
#include "graphics/wipe_factory.h"
#include "scene/qitemex/teskman.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/scene_display.h"
#include "scene/scene_ports.h"

namespace orvi {

// Painting, screen transitions and the surfaces of the scene.

namespace {

// The update rectangle a wipe's last Step reported (its parameters 2 to 5).
TRect WipeUpdateRect(const TCustomWipe& wipe) {
  return Rect(wipe.GetParam(2), wipe.GetParam(3), wipe.GetParam(4), wipe.GetParam(5));
}

}  // namespace

void TOrviBaseList::Draw() {
  m_updateRect = TRect{};
  // The GPU back end paints differently (the wipe renders into its back buffer, or the active
  // layer repaints whole, between the device's begin and end of update); it comes with that
  // back end.
  m_layers[0]->Draw();
  m_layers[1]->Draw();
  if (m_transitionKind != 0 && m_wipe != nullptr) {
    // The present copies this rectangle. Taking only the area of the previous step would show
    // what this step changes outside it one frame late, so it is the union of the area before
    // and after the step.
    const TRect before = WipeUpdateRect(*m_wipe);
    m_wipe->Step();
    m_updateRect = UniteRects(before, WipeUpdateRect(*m_wipe));
  }
}

TCustomWipe* TOrviBaseList::StartFlip(std::int32_t layerIndex, std::int32_t wipeKind, bool reverse,
                                      bool restart, std::int32_t position, std::int32_t duration) {
  // The kind is a byte, as the transition kind is kept: 256 is no transition.
  const auto kind = static_cast<std::uint8_t>(wipeKind);
  TCustomWipe* created = nullptr;
  SetActiveIndex(layerIndex);
  if (restart || (kind != 0 && m_wipe == nullptr)) {
    m_wipe.reset();
    AddWholeLayersToDirty();
    if (kind != 0) {
      // The wipe composes the layer being left (the active one) into the layer being shown, each
      // from its own surface, into the surface the scene is presented from. With the GPU back end
      // the target is its back buffer.
      m_wipe = CreateWipe(kind, GetSurface(), GetActiveLayer()->GetLayerSurface(),
                          GetBackLayer()->GetLayerSurface());
      if (m_wipe != nullptr) {
        m_wipe->Duration = duration;
        m_wipe->SetReverse(reverse);
        created = m_wipe.get();
      }
    }
    TOrviControl* focus = m_focus.Get();
    if (focus == nullptr || OwnerLayerOf(*focus) != GetActiveLayer()) {
      m_focus = nullptr;
      m_focusDirty = true;
    }
  }
  m_transitionKind = kind;
  if (m_wipe != nullptr) m_wipe->Position = position;
  return created;
}

std::int32_t TOrviBaseList::GetWipeDuration() const {
  return m_wipe != nullptr ? m_wipe->Duration : 0;
}

void TOrviBaseList::SetWipePosition(std::int32_t milliseconds) {
  if (m_wipe != nullptr) m_wipe->Position = milliseconds;
}

TCustomDIBX* TOrviBaseList::GetSurface() const {
  // The global scene paints into the display's back buffer; a cinema's scene into its own.
  if (static_cast<const TSceneLink*>(this) == Bases && SceneDisplay != nullptr) {
    if (TCustomDIBX* surface = SceneDisplay->GetBackBuffer()) return surface;
  }
  return m_backBuffer.get();
}

// The registry is walked by index and re-read each step: an object's surfaces may come and go
// with objects of its own.
void TOrviBaseList::ReleaseSurfaces() {
  // A system-memory back buffer holds no device resources; a device surface's release comes with
  // its class.
  for (auto& layer : m_layers) layer->ReleaseSurfaces();
  for (std::int32_t i = 0; i < GetObjectCount(); ++i) GetObject(i)->ReleaseSurfaces();
  if (TeskMan != nullptr) TeskMan->ReleaseSurfaces();
  m_wipe.reset();
}

void TOrviBaseList::RestoreSurfaces() {
  m_backBuffer->SetSize(m_width, m_height, DisplayDepth());
  const bool global = static_cast<const TSceneLink*>(this) == Bases;
  if (global && TeskMan != nullptr) TeskMan->RestoreSurfaces();
  for (auto& layer : m_layers) layer->RestoreSurfaces();
  for (std::int32_t i = 0; i < GetObjectCount(); ++i) GetObject(i)->RestoreSurfaces();
  if (global) AddWholeLayersToDirty();
}

bool TOrviBaseList::GetCGDither() const {
  return TeskMan != nullptr && TeskMan->GetDither();
}

void TOrviBaseList::SetCGDither(bool value) {
  // Without a picture cache there is no flag to change and nothing to reload.
  if (TeskMan == nullptr || value == TeskMan->GetDither()) return;
  TeskMan->SetDither(value);
  AddWholeLayersToDirty();
}

void TOrviBaseList::SetSoundOn(bool value) {
  if (value == m_soundOn) return;
  m_soundOn = value;
  if (SoundOnSink != nullptr) SoundOnSink->SetSoundOn(value);
}

void TOrviBaseList::AddWholeLayersToDirty() {
  for (auto& layer : m_layers) {
    layer->AddDirtyRect(Rect(0, 0, layer->GetWidth(), layer->GetHeight()));
  }
}

}  // namespace orvi
