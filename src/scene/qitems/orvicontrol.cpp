#include "scene/qitems/orvicontrol.h"

#include <algorithm>
#include <cstdint>

#include "core/jstrm.h"
#include "core/sysutils.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvimotion.h"

namespace orvi {

// Construction, setters, the tree, focus rules and the name clash.

TOrviControl::TOrviControl() = default;

void TOrviControl::Create(TOrviBaseList* scene) {
  TOrviComponent::Create(scene);
  if (scene != nullptr && scene->GetFocusControl() == nullptr) scene->SetFocusDirty(true);
}

TOrviControl::~TOrviControl() {
  // Each child unregisters itself as it is freed. Its parent link is cut first, so that it does
  // not reach back into a list that is being emptied.
  std::vector<TOrviControl*> children;
  children.swap(m_children);
  for (TOrviControl* child : children) {
    child->m_parent = nullptr;
    delete child;
  }
  FreeMotion();
  TOrviBaseList* scene = GetScene();
  if (scene != nullptr && scene->GetFocusControl() == this) {
    // The focus-out event this may post is dropped with the object's other pending events.
    scene->SetFocusControl(nullptr);
    scene->SetFocusDirty(true);
  }
  // The layers' mouse object forgets the control by itself (a TObjectRef). A control freed while
  // it still has a parent (the scene frees its registry in order, not by tree) leaves it, so that
  // the parent never frees it a second time.
  if (m_parent != nullptr) m_parent->RemoveChild(this);
}

void TOrviControl::SetParent(TOrviObject* object) {
  // Only controls contain controls.
  auto* parent = static_cast<TOrviControl*>(object);
  if (parent == m_parent || parent == this || HasDescendant(parent)) return;
  Invalidate();
  if (m_parent != nullptr) {
    TOrviControl* old = m_parent;
    old->RemoveChild(this);
    if (old->GetCompoType() == kCabinetType) LeaveCabinet();
  }
  m_parent = parent;
  if (parent != nullptr) {
    parent->AddChild(this);
    parent->SortChildren();
    if (parent->GetCompoType() == kCabinetType) EnterCabinet();
  }
  Invalidate();
  TOrviBaseList* scene = GetScene();
  if (scene == nullptr) return;
  TOrviControl* focus = scene->GetFocusControl();
  const bool onActive =
      OwnerLayerOf(*this) == scene->GetActiveLayer() && scene->GetActiveLayer() != nullptr;
  if (focus != nullptr && (focus == this || HasDescendant(focus)) && !onActive) {
    scene->SetFocusControl(nullptr);
    scene->SetFocusDirty(true);
  } else if (focus == nullptr && onActive) {
    scene->SetFocusDirty(true);
  }
}

TOrviControl* TOrviControl::GetChild(std::int32_t index) const {
  if (index < 0 || index >= GetChildCount()) return nullptr;
  return m_children[static_cast<std::size_t>(index)];
}
std::int32_t TOrviControl::GetChildCount() const {
  return static_cast<std::int32_t>(m_children.size());
}
void TOrviControl::AddChild(TOrviControl* child) {
  m_children.push_back(child);
}
void TOrviControl::RemoveChild(TOrviControl* child) {
  const auto it = std::find(m_children.begin(), m_children.end(), child);
  if (it != m_children.end()) m_children.erase(it);
}

void TOrviControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                             std::int32_t height) {
  if (left == m_left && top == m_top && width == m_width && height == m_height) return;
  Invalidate();
  m_left = left;
  m_top = top;
  m_width = width;
  m_height = height;
  Invalidate();
}

void TOrviControl::ClipChanged() {
  for (TOrviControl* child : m_children) child->ClipChanged();
}
namespace {

// The first name that no object of the scene bears, made from a name that is taken: when an
// underscore (scanning from the last character towards the second, over whole characters) is
// followed by an integer greater than 1, the text before it counting up from that integer, else
// the whole name counting up from 2. The counter has 64 bits, so a tail of 2147483647 goes on to
// 2147483648 instead of wrapping.
std::string FreeNameAfter(const TOrviBaseList& scene, const std::string& taken) {
  std::vector<std::size_t> underscores;
  for (std::size_t i = 0; i < taken.size(); i += CharByteLength(taken, i)) {
    if (taken[i] == '_' && i >= 1) underscores.push_back(i);
  }
  std::string base = taken;
  std::int64_t counter = 2;
  for (auto it = underscores.rbegin(); it != underscores.rend(); ++it) {
    const std::int32_t tail = StrToIntDef(std::string_view(taken).substr(*it + 1), 0);
    if (tail > 1) {
      base = taken.substr(0, *it);
      counter = tail;
      break;
    }
  }
  for (;; ++counter) {
    std::string name = base + "_" + std::to_string(counter);
    if (scene.FirstOfName(name) == nullptr) return name;
  }
}

}  // namespace

void TOrviControl::SetName(const std::string& name) {
  if (name == GetName()) return;
  TOrviBaseList* scene = GetScene();
  if (scene != nullptr) {
    // Every bearer moves aside (loaded records may have left more than one), so the base rule
    // below finds nobody to release.
    for (TOrviObject* holder = scene->FirstOfName(name); holder != nullptr;
         holder = scene->FirstOfName(name)) {
      StoreNameOf(*holder, FreeNameAfter(*scene, name));
    }
  }
  TOrviObject::SetName(name);
}
void TOrviControl::Release() {
  TOrviObject::Release();
  Invalidate();
}
void TOrviControl::SetVisible(bool visible) {
  TOrviBaseList* scene = GetScene();
  if (!visible) {
    Invalidate();
    m_visible = false;
    if (scene == nullptr) return;
    TOrviControl* focus = scene->GetFocusControl();
    if (focus != nullptr && (focus == this || HasDescendant(focus))) {
      scene->SetFocusControl(nullptr);
      scene->SetFocusDirty(true);
    }
    return;
  }
  m_visible = true;
  Invalidate();
  if (scene != nullptr && scene->GetFocusControl() == nullptr) scene->SetFocusDirty(true);
}
void TOrviControl::SetColor(std::int32_t color) {
  if (color == m_color) return;
  m_color = color;
  Invalidate();
}
void TOrviControl::SetLeft(std::int32_t value) {
  if (value != m_left) {
    Invalidate();
    m_left = value;
    m_motionX = 0;
    Invalidate();
  }
  PositionChanged();
}
void TOrviControl::SetTop(std::int32_t value) {
  if (value != m_top) {
    Invalidate();
    m_top = value;
    m_motionY = 0;
    Invalidate();
  }
  PositionChanged();
}
void TOrviControl::SetWidth(std::int32_t value) {
  Repaint(m_width, value);
}
void TOrviControl::SetHeight(std::int32_t value) {
  Repaint(m_height, value);
}
void TOrviControl::SetOffsetX(std::int32_t value) {
  Repaint(m_offsetX, value);
  PositionChanged();
}
void TOrviControl::SetOffsetY(std::int32_t value) {
  Repaint(m_offsetY, value);
  PositionChanged();
}
void TOrviControl::SetPosZoomed(bool value) {
  Repaint(m_posZoomed, value);
}
void TOrviControl::SetClipLeft(std::int32_t value) {
  if (Repaint(m_clipLeft, value)) ClipChanged();
}
void TOrviControl::SetClipTop(std::int32_t value) {
  if (Repaint(m_clipTop, value)) ClipChanged();
}
void TOrviControl::SetClipWidth(std::int32_t value) {
  if (Repaint(m_clipWidth, value)) ClipChanged();
}
void TOrviControl::SetClipHeight(std::int32_t value) {
  if (Repaint(m_clipHeight, value)) ClipChanged();
}
void TOrviControl::SetMotionX(std::int32_t value) {
  Repaint(m_motionX, value);
}
void TOrviControl::SetMotionY(std::int32_t value) {
  Repaint(m_motionY, value);
}
void TOrviControl::SetPlusX(std::int32_t value) {
  Repaint(m_plusX, value);
}
void TOrviControl::SetPlusY(std::int32_t value) {
  Repaint(m_plusY, value);
}
bool TOrviControl::GetAniPaused() const {
  // System objects (film-made parts of a control) pause with their parent.
  const std::string& name = GetName();
  if (!name.empty() && name[0] == '\001' && m_parent != nullptr) return m_parent->GetAniPaused();
  return m_aniPaused;
}
void TOrviControl::SetHandleKey(std::int32_t value) {
  const bool handleKey = value != 0;
  if (handleKey == m_handleKey) return;
  m_handleKey = handleKey;
  TOrviBaseList* scene = GetScene();
  if (scene == nullptr) return;
  const TOrviControl* focus = scene->GetFocusControl();
  if ((handleKey && focus == nullptr) || (!handleKey && focus == this)) scene->SetFocusDirty(true);
}
bool TOrviControl::GetPlaying() const {
  return m_motion != nullptr && !m_motion->IsFinished() && !GetPaused() && !GetAniPaused();
}
void TOrviControl::SetIgnoreMouse(std::int32_t value) {
  m_ignoreMouse = static_cast<std::uint8_t>(value);
}
bool TOrviControl::HasDescendant(const TOrviObject* object) const {
  if (object == nullptr) return false;
  for (const TOrviControl* child : m_children) {
    if (child == object || child->HasDescendant(object)) return true;
  }
  return false;
}
bool TOrviControl::IsInCabinet() const {
  if (m_parent == nullptr) return false;
  return m_parent->GetCompoType() == kCabinetType || m_parent->IsInCabinet();
}
TOrviObject* TOrviControl::FindFocusTarget() {
  // The topmost visible child that has a target wins over the control itself.
  for (auto it = m_children.rbegin(); it != m_children.rend(); ++it) {
    if (!(*it)->GetVisible()) continue;
    TOrviObject* target = (*it)->FindFocusTarget();
    if (target != nullptr) return target;
  }
  if (GetHandleKey() != 0 && !GetPaused()) return this;
  return nullptr;
}
void TOrviControl::FreeMotion() {
  // Unbound first: the motion's destruction then leaves the control's motion position alone.
  if (m_motion != nullptr) m_motion->SetControl(nullptr);
  m_motion.reset();
}

}  // namespace orvi
