/*
 * Implements what scene objects share: registration with a scene, the name clash rule, deferred
 * and immediate freeing, rectangles, re-sorting and the base save record. Create binds the object
 * to its scene and the destructors undo that; in between, name changes, deletion requests and
 * events are forwarded to the scene. Lookups of the target surface and owner layer climb the
 * parent chain until an override answers, while position changes travel down to the children.
 * Scene and parent may both be null, and the code checks for that before using them.
 */
#include "scene/qitems/orviobject.h"

#include "core/records.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"
#include "scene/qitems/property_catalogue.h"
#include "scene/scenelink.h"

namespace orvi {

TOrviObject::~TOrviObject() {
  if (m_scene != nullptr) {
    m_scene->RemoveFromDeleteList(this);
    m_scene->UnregisterObject(this);
  }
}

std::string TOrviObject::SenderName() const {
  const bool inGlobal = m_scene != nullptr && static_cast<TSceneLink*>(m_scene) == Bases &&
                        m_scene->IsRegistered(this);
  return inGlobal ? m_name : std::string();
}

void TOrviObject::StoreName(const std::string& name) {
  if (name == m_name) return;
  // A reference to m_name itself has returned above, so the move cannot empty `name`; the scene is
  // then given the old name with the new one already stored.
  std::string old = std::move(m_name);
  m_name = name;
  if (m_scene != nullptr) m_scene->NameChanged(this, old);
}

void TOrviObject::SetName(const std::string& name) {
  if (name == m_name) return;
  if (m_scene != nullptr) {
    TOrviObject* holder = m_scene->FirstOfName(name);
    // The base Release clears the holder's name before this object takes it, so the two do not
    // share it.
    if (holder != nullptr && holder != this) holder->Release();
  }
  StoreName(name);
}

void TOrviObject::Release() {
  // Without a scene nothing is queued, and the object merely loses its name.
  if (m_scene != nullptr) m_scene->QueueDelete(this);
  StoreName(std::string());
}

void TOrviObject::SetPriority(std::int32_t value) {
  if (value == m_priority) return;
  m_priority = value;
  // Drawing order compares priority plus sub-order, so a leftover sub-order would shift the new
  // level: priority 100 with sub-order 5 sorts as 105, and moving to 200 gives 200, not 205.
  // Writing the field directly avoids a second re-sort.
  m_order = 0;
  ResortParent();
  Invalidate();
}

void TOrviObject::SetOrder(std::int32_t value) {
  if (value == m_order) return;
  m_order = value;
  ResortParent();
  Invalidate();
}

bool TOrviObject::IsQueuedForDelete() const {
  return m_scene != nullptr && m_scene->IsQueuedForDelete(this);
}

void TOrviObject::DetachAndFree() {
  // Only controls have parents, and only controls are children.
  TOrviObject* parent = GetParent();
  if (parent != nullptr)
    static_cast<TOrviControl*>(parent)->RemoveChild(static_cast<TOrviControl*>(this));
  delete this;
}

void TOrviObject::ResortParent() {
  TOrviObject* parent = GetParent();
  if (parent != nullptr) static_cast<TOrviControl*>(parent)->SortChildren();
}

void TOrviObject::PostEvent(const std::string& handler, std::uint8_t eventId,
                            const TArrayString* arguments) {
  if (m_scene != nullptr) m_scene->GetEvents().Post(this, handler, arguments, eventId);
}

bool TOrviObject::HasQueuedEvent(std::uint8_t eventId) const {
  return m_scene != nullptr && m_scene->GetEvents().FindEvent(this, eventId) >= 0;
}

TRect TOrviObject::GetRect() const {
  const std::int32_t left = GetLeft();
  const std::int32_t top = GetTop();
  return Rect(left, top, AddWrap(left, GetWidth()), AddWrap(top, GetHeight()));
}

TRect TOrviObject::GetScreenRect() const {
  const std::int32_t left = GetScreenLeft();
  const std::int32_t top = GetScreenTop();
  return Rect(left, top, AddWrap(left, GetWidth()), AddWrap(top, GetHeight()));
}

TRect TOrviObject::GetClipRect() const {
  const std::int32_t width = GetClipWidth();
  const std::int32_t height = GetClipHeight();
  // TOrviControl's Draw and Invalidate take an empty clip as no clip at all, not as nothing
  // visible. Otherwise a screen left of 100 with clip left 10 and width 50 spans 110 to 160.
  if (width < 1 || height < 1) return TRect();
  const std::int32_t left = AddWrap(GetScreenLeft(), GetClipLeft());
  const std::int32_t top = AddWrap(GetScreenTop(), GetClipTop());
  return Rect(left, top, AddWrap(left, width), AddWrap(top, height));
}

bool TOrviObject::IntersectRects(TRect& a, const TRect& b) {
  if (RectIsEmpty(a) || RectIsEmpty(b) || !RectsIntersect(a, b)) return false;
  // The qualification is needed because the member of the same name hides the namespace function.
  // When the answer is false, `a` stays as it was.
  a = orvi::IntersectRects(a, b);
  return true;
}

TCustomDIBX* TOrviObject::GetTargetSurface() const {
  const TOrviObject* parent = GetParent();
  return parent != nullptr ? parent->GetTargetSurface() : nullptr;
}

TOrviObject* TOrviObject::GetOwnerLayer() const {
  const TOrviObject* parent = GetParent();
  return parent != nullptr ? parent->GetOwnerLayer() : nullptr;
}

// The views and their guarded writes (NaN, the infinities and huge values give 0) are the
// catalogue's, so every reader of a float view agrees with the base.
long double TOrviObject::GetFloatZoomX() const {
  return ZoomToFloat(GetZoomX());
}
long double TOrviObject::GetFloatZoomY() const {
  return ZoomToFloat(GetZoomY());
}
void TOrviObject::SetFloatZoomX(long double value) {
  SetZoomX(FloatToZoom(value));
}
void TOrviObject::SetFloatZoomY(long double value) {
  SetZoomY(FloatToZoom(value));
}

long double TOrviObject::GetFloatAngle() const {
  return AngleToFloat(GetAngle());
}
void TOrviObject::SetFloatAngle(long double value) {
  SetAngle(FloatToAngle(value));
}

void TOrviObject::Create(TOrviBaseList* scene) {
  m_scene = scene;
  if (scene == nullptr) return;
  if (UseAutoName()) {
    m_name = scene->MakeUniqueName("object");  // indexed when registered, just below
  }
  scene->RegisterObject(this);
}

void TOrviObject::SaveToStream(TStream& stream) const {
  WriteStreamString(stream, m_name);
  WriteStreamInt(stream, m_priority);
  WriteStreamInt(stream, m_order);
  WriteStreamString(stream, m_tag);
}

void TOrviObject::LoadFromStream(TStream& stream, std::int32_t version) {
  // StoreName keeps the scene's name index current but lets a duplicate name stand.
  StoreName(ReadStreamString(stream));
  m_priority = ReadStreamInt(stream);
  if (version >= 104) m_order = ReadStreamInt(stream);
  if (version >= 120) m_tag = ReadStreamString(stream);
}

bool TOrviObject::IntersectsRect(TRect& rect) const {
  // Unlike IntersectRects, this overwrites `rect` even when the answer is false.
  rect = orvi::IntersectRects(rect, GetBoundsRect());
  return !RectIsEmpty(rect);
}

void TOrviObject::AdjustDirtyRect(TRect& rect) const {
  const TOrviObject* parent = GetParent();
  if (parent != nullptr) parent->AdjustDirtyRect(rect);
}

bool TOrviObject::IsShown() const {
  if (!GetVisible()) return false;
  const TOrviObject* layer = GetOwnerLayer();
  if (layer == nullptr || m_scene == nullptr) return false;
  if (layer != static_cast<const TOrviObject*>(m_scene->GetActiveLayer())) return false;
  for (const TOrviObject* p = GetParent(); p != nullptr; p = p->GetParent()) {
    if (!p->GetVisible()) return false;
  }
  return true;
}

void TOrviObject::PositionChanged() {
  for (std::int32_t i = 0; i < GetChildCount(); ++i) {
    TOrviObject* child = GetChild(i);
    if (child != nullptr) child->PositionChanged();
  }
}

TOrviComponent::~TOrviComponent() {
  // This runs before the base destructor, so the object's queued events are dropped before it is
  // unregistered.
  TOrviBaseList* scene = GetScene();
  if (scene != nullptr) scene->GetEvents().RemoveObjectEvents(this);
}

}  // namespace orvi
