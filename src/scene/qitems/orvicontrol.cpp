#include "scene/qitems/orvicontrol.h"

#include <algorithm>

#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvimotion.h"

namespace orvi {

// Construction, setters, the tree, focus rules and the name clash.

TOrviControl::TOrviControl() = default;

TOrviControl::~TOrviControl() {
  for (TOrviControl* child : m_children) delete child;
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
void TOrviControl::SetName(const std::string& name) {
  TOrviObject::SetName(name);
}
void TOrviControl::Release() {
  TOrviObject::Release();
}
void TOrviControl::SetVisible(bool visible) {
  m_visible = visible;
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
  return m_aniPaused;
}
void TOrviControl::SetHandleKey(std::int32_t value) {
  m_handleKey = value != 0;
}
bool TOrviControl::GetPlaying() const {
  return false;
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
  return false;
}
TOrviObject* TOrviControl::FindFocusTarget() {
  return nullptr;
}
void TOrviControl::FreeMotion() {
  m_motion.reset();
}

}  // namespace orvi
