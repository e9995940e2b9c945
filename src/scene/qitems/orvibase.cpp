#include "scene/qitems/orvibase.h"

#include <string>

#include "core/streams.h"
#include "core/vrfiles/filemanager.h"
#include "graphics/dibx.h"
#include "graphics/graphics_settings.h"
#include "scene/cursorport.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/orvilist.h"
#include "script/params/vartable.h"

namespace orvi {

TOrviBase::TOrviBase() = default;
TOrviBase::~TOrviBase() = default;

void TOrviBase::Create(TOrviBaseList* scene) {
  TOrviControl::Create(scene);
  m_surface = MakeLayerSurface();
  m_dirty.Clear();
}

bool TOrviBase::IsActive() const {
  const TOrviBaseList* scene = GetScene();
  return scene != nullptr && scene->GetActiveLayer() == this;
}

TCustomDIBX* TOrviBase::GetSurface() const {
  const TOrviBaseList* scene = GetScene();
  if (scene == nullptr) return m_surface.get();
  const bool transition = scene->GetTransitionKind() != 0;
  const bool shared =
      GraphicsSettings.UseD3D ? !m_redrawAll && !transition : IsActive() && !transition;
  return shared ? scene->GetSurface() : m_surface.get();
}

// A size beyond any screen's (a script may set a layer's size to any int32) keeps the surface
// it has, rather than taking gigabytes: drawing clips to the surface.
void TOrviBase::ResizeSurface() {
  if (m_surface == nullptr || GetWidth() <= 0 || GetHeight() <= 0) return;
  if (!IsSurfaceSize(GetWidth(), GetHeight())) return;
  m_surface->SetSize(GetWidth(), GetHeight(), DisplayDepth());
}

void TOrviBase::SetWidth(std::int32_t value) {
  TOrviControl::SetWidth(value);
  ResizeSurface();
}

void TOrviBase::SetHeight(std::int32_t value) {
  TOrviControl::SetHeight(value);
  ResizeSurface();
}

void TOrviBase::AddDirtyRect(const TRect& rect) {
  const TRect cut = orvi::IntersectRects(rect, Rect(0, 0, GetWidth(), GetHeight()));
  if (!RectIsEmpty(cut)) m_dirty.AddRect(cut);
}

void TOrviBase::Draw() {
  if (!GetVisible() || m_surface == nullptr || m_surface->IsEmpty()) return;
  TCustomDIBX* target = GetTargetSurface();
  if (target == nullptr) return;
  const TRect whole = Rect(0, 0, GetWidth(), GetHeight());
  for (int i = 0; i < m_dirty.Count(); ++i) {
    target->ResetClip();
    target->AddClip(m_dirty.GetRect(i));
    if (GetColor() != -1) {
      TRect fill = whole;
      const TRect clip = GetClipRect();
      // A layer clip narrows the fill; a clip that misses the layer fills nothing.
      if (RectIsEmpty(clip) || IntersectRects(fill, clip)) {
        target->FillRect(fill, target->ColorToPixel(GetColor()));
      }
    }
    TOrviControl::Draw();
  }
}

void TOrviBase::RedrawAll() {
  TOrviBaseList* scene = GetScene();
  m_redrawAll = true;
  AddDirtyRect(Rect(0, 0, GetWidth(), GetHeight()));
  if (scene != nullptr) {
    const std::int32_t saved = scene->GetActiveIndex();
    scene->SetActiveIndex(scene->GetLayer(1) == this ? 1 : 0);
    Draw();
    scene->SetActiveIndex(saved);
  } else {
    Draw();
  }
  m_redrawAll = false;
}

// A system-memory surface has no device resources to give back; a device surface's own release
// comes with it.
void TOrviBase::ReleaseSurfaces() {}

void TOrviBase::RestoreSurfaces() {
  ResizeSurface();
}

void TOrviBase::SetMousePos(TPoint point) {
  if (point == m_mouse) return;
  m_mouse = point;
  m_moved = true;
}

void TOrviBase::OfferRightClick() {
  auto* global = dynamic_cast<TOrviBaseList*>(Bases);
  if (global == nullptr) return;
  const TOrviList& list = global->GetControlList();
  // A control's DismissByRightClick may free controls of the list: walk by index, re-reading.
  for (int i = 0; i < list.Count(); ++i) {
    TOrviControl* control = list.GetItem(i);
    if (control == nullptr || !control->GetRClickScrap() || !control->GetVisible()) continue;
    if (OwnerLayerOf(*control) != this || control->GetPaused() || control->IsInCabinet()) continue;
    const std::int32_t ignore = control->GetIgnoreMouse();
    if (ignore != IM_NONE && ignore != IM_LCLICK) continue;
    if (control->DismissByRightClick()) {
      m_rightPress = false;
      return;
    }
  }
}

void TOrviBase::ShowCursorOf(TOrviObject& target) {
  std::string file = target.GetCursorFile();
  if (file.empty()) file = DefaultCursorFile;
  if (file.empty()) {
    if (CursorPort != nullptr && CursorPort->IsCustomShowing()) CursorPort->ShowArrow();
    return;
  }
  if (CursorPort == nullptr) return;
  if (CursorPort->IsCustomShowing() && m_cursorFile == file) return;
  // The cursor's bytes, read through the game's files; a game without the file shows the arrow.
  std::string data;
  if (VrFileMan != nullptr && VrFileMan->Exists(file)) {
    TMemoryStream stream;
    VrFileMan->LoadFile(stream, file);
    data.assign(reinterpret_cast<const char*>(stream.Memory()),
                static_cast<std::size_t>(stream.GetSize()));
  }
  CursorPort->ShowCursorFile(file, data);
  m_cursorFile = file;
}

void TOrviBase::PressAndWheel(TObjectRef<TOrviObject>& target) {
  TOrviObject* object = target.Get();
  if (m_leftPress) {
    object->MouseLeftDown();
    object = target.Get();
    TOrviBaseList* scene = GetScene();
    if (object != nullptr && scene != nullptr && scene->IsRegistered(object) &&
        !object->GetPaused() && object->GetHandleKey() != 0) {
      // Only controls take the keyboard.
      if (auto* control = dynamic_cast<TOrviControl*>(object)) scene->SetFocusControl(control);
    }
  } else if (m_rightPress) {
    object->MouseRightDown();
  } else if (m_wheelDown) {
    if (!object->GetOnWheelDown().empty() && !object->GetEventsOff() &&
        object->GetScene() != nullptr &&
        object->GetScene()->GetEvents().FindEvent(object, 40) < 0) {
      object->GetScene()->GetEvents().Post(object, object->GetOnWheelDown(), nullptr, 40);
    }
  } else if (m_wheelUp) {
    if (!object->GetOnWheelUp().empty() && !object->GetEventsOff() &&
        object->GetScene() != nullptr &&
        object->GetScene()->GetEvents().FindEvent(object, 41) < 0) {
      object->GetScene()->GetEvents().Post(object, object->GetOnWheelUp(), nullptr, 41);
    }
  }
}

void TOrviBase::DispatchMouse() {
  m_leftPress = m_rawLeftPress;
  m_rawLeftPress = false;
  m_rightPress = m_rawRightPress;
  m_rawRightPress = false;
  m_wheelDown = m_rawWheelDown;
  m_rawWheelDown = false;
  m_wheelUp = m_rawWheelUp;
  m_rawWheelUp = false;

  if (m_rightPress) OfferRightClick();

  TOrviBaseList* scene = GetScene();
  auto registered = [scene](const TOrviObject* object) {
    return object != nullptr && scene != nullptr && scene->IsRegistered(object);
  };

  // A captured object keeps the mouse until its button is seen released: no hit test, no enter
  // or leave, no cursor change meanwhile. The object is held by reference: one freed by its own
  // call, or a new one at its address, is not called again.
  if (m_capture != 0 && registered(m_mouseObject.Get())) {
    if ((m_capture & kCaptureLeft) != 0) {
      if (!m_leftHeld) {
        m_mouseObject->MouseLeftUp();
        ClearCaptureBit(kCaptureLeft);
      }
    } else if ((m_capture & kCaptureRight) != 0 && !m_rightHeld) {
      m_mouseObject->MouseRightUp();
      ClearCaptureBit(kCaptureRight);
    }
    if (m_moved && registered(m_mouseObject.Get())) m_mouseObject->MouseMove();
    if (registered(m_mouseObject.Get())) m_mouseObject->MouseHold();
    m_moved = false;
    return;
  }

  const std::uint32_t mask = m_leftPress    ? kHitLeftPress
                             : m_rightPress ? kHitRightPress
                                            : kHitHover;
  TObjectRef<TOrviObject> target(HitTest(m_mouse, mask));
  m_capture = 0;

  // The layers are not in the registry: a layer hit by a press or a wheel notch counts as gone
  // after that call, and a layer gets no MouseMove or MouseLeave.
  if (target) {
    ShowCursorOf(*target.Get());
    if (m_leftPress || m_rightPress || m_wheelDown || m_wheelUp) {
      PressAndWheel(target);
      if (!registered(target.Get())) target.Reset();
    }
  }

  TOrviObject* previous = m_mouseObject.Get();
  if (previous != nullptr && previous != target.Get() && registered(previous)) {
    previous->MouseLeave();
  }
  if (target && (m_moved || target.Get() != m_mouseObject.Get())) {
    if (target.Get() != m_mouseObject.Get()) target->MouseEnter();
    if (registered(target.Get())) target->MouseMove();
  }
  m_mouseObject = target.Get();
  m_moved = false;
}

}  // namespace orvi
