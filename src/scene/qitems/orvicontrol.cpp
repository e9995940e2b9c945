#include "scene/qitems/orvicontrol.h"

#include "scene/qitems/orvimotion.h"

namespace orvi {

// Construction, setters, the tree, focus rules and the name clash.

TOrviControl::TOrviControl() = default;

TOrviControl::~TOrviControl() {
  for (TOrviControl* child : m_children) delete child;
}

void TOrviControl::SetParent(TOrviObject* parent) {
  m_parent = static_cast<TOrviControl*>(parent);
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
void TOrviControl::RemoveChild(TOrviControl*) {}
void TOrviControl::SetBounds(std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}
void TOrviControl::ClipChanged() {}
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
  m_color = color;
}
void TOrviControl::SetLeft(std::int32_t value) {
  m_left = value;
}
void TOrviControl::SetTop(std::int32_t value) {
  m_top = value;
}
void TOrviControl::SetWidth(std::int32_t value) {
  m_width = value;
}
void TOrviControl::SetHeight(std::int32_t value) {
  m_height = value;
}
void TOrviControl::SetOffsetX(std::int32_t value) {
  m_offsetX = value;
}
void TOrviControl::SetOffsetY(std::int32_t value) {
  m_offsetY = value;
}
void TOrviControl::SetPosZoomed(bool value) {
  m_posZoomed = value;
}
void TOrviControl::SetClipLeft(std::int32_t value) {
  m_clipLeft = value;
}
void TOrviControl::SetClipTop(std::int32_t value) {
  m_clipTop = value;
}
void TOrviControl::SetClipWidth(std::int32_t value) {
  m_clipWidth = value;
}
void TOrviControl::SetClipHeight(std::int32_t value) {
  m_clipHeight = value;
}
void TOrviControl::SetMotionX(std::int32_t value) {
  m_motionX = value;
}
void TOrviControl::SetMotionY(std::int32_t value) {
  m_motionY = value;
}
void TOrviControl::SetPlusX(std::int32_t value) {
  m_plusX = value;
}
void TOrviControl::SetPlusY(std::int32_t value) {
  m_plusY = value;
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
bool TOrviControl::HasDescendant(const TOrviObject*) const {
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
