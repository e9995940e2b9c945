/*
 * Keeps the scene's objects in registration order and finds them by name, type or position.
 * Registering gives an object a serial that keys it in the name index, so lookups by name meet the
 * earliest bearer first; renaming and unregistering use the same serial to keep that index in
 * step. The two layers stay outside the registry and are reached through reserved names. Objects
 * queued for deletion remain registered, and FindObject and FindControl pass over them while
 * FirstOfName does not.
 */
#include "scene/qitems/baselist.h"

#include <algorithm>
#include <cassert>

#include "core/errors.h"
#include "graphics/dibx.h"
#include "graphics/wipe.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

TOrviBaseList::TOrviBaseList() {
  m_backBuffer = MakeLayerSurface();
  m_layers[0] = MakeLayer("\001BASE0");
  m_layers[1] = MakeLayer("\001BASE1");
  // The queue resolves names by the rules of FindObject, reserved layer names included. The lambda
  // holds this scene's address, so the scene must stay where it was built.
  m_events.FindObject = [this](const std::string& name) { return FindObject(name); };
}

std::unique_ptr<TOrviBase> TOrviBaseList::MakeLayer(const char* name) {
  auto layer = std::make_unique<TOrviBase>();
  layer->Create(this);
  layer->SetName(name);
  // The layer belongs to its unique_ptr. Left in the registry, it would also be deleted by the
  // destructor's loop over m_objects.
  UnregisterObject(layer.get());
  return layer;
}

TOrviBaseList::~TOrviBaseList() {
  // The wipe goes first: it composes the layers' surfaces.
  m_wipe.reset();
  m_backBuffer.reset();
  m_layers[0].reset();
  m_layers[1].reset();
  // Each object unregisters itself and leaves its parent as it is freed; a control frees its
  // children with it.
  while (!m_objects.empty()) delete m_objects.front();
  m_entries.clear();
  m_names.clear();
  m_deletes.clear();
  m_events.Clear();
}

TOrviBase* TOrviBaseList::GetLayer(std::int32_t index) const {
  return m_layers[index & 1].get();
}

void TOrviBaseList::SetWidth(std::int32_t value) {
  if (value == m_width) return;
  m_width = value;
  m_backBuffer->SetSize(m_width, m_height, DisplayDepth());
  for (auto& layer : m_layers) layer->SetWidth(value);
}

void TOrviBaseList::SetHeight(std::int32_t value) {
  if (value == m_height) return;
  m_height = value;
  m_backBuffer->SetSize(m_width, m_height, DisplayDepth());
  for (auto& layer : m_layers) layer->SetHeight(value);
}

void TOrviBaseList::SetColor(std::int32_t color) {
  for (auto& layer : m_layers) layer->SetColor(color);
}

TOrviObject* TOrviBaseList::GetObject(std::int32_t index) const {
  if (index < 0 || index >= GetObjectCount()) return nullptr;
  return m_objects[static_cast<std::size_t>(index)];
}

std::int32_t TOrviBaseList::GetObjectCount() const {
  return static_cast<std::int32_t>(m_objects.size());
}

// The returned index is a position, not a handle: it drops by one whenever an earlier object is
// unregistered. The serial stays fixed and is never given out again.
std::int32_t TOrviBaseList::RegisterObject(TOrviObject* object) {
  assert(object != nullptr);
  // An object is in the registry at most once: a second registration keeps the first.
  if (IsRegistered(object)) return IndexOfObject(object);
  const std::uint64_t serial = m_nextSerial++;
  m_entries.emplace(object, TEntry{serial});
  m_objects.push_back(object);
  IndexName(object, serial);
  return GetObjectCount() - 1;
}

void TOrviBaseList::UnregisterObject(TOrviObject* object) {
  const auto entry = m_entries.find(object);
  if (entry == m_entries.end()) return;
  // Reads the name from the object itself, so the object must still be intact and bear the name it
  // is indexed under.
  UnindexName(object->GetName(), entry->second.Serial);
  m_entries.erase(entry);
  const auto it = std::find(m_objects.begin(), m_objects.end(), object);
  // Freeing the object the tick walk visits can free others registered before it (a control's
  // children): the cursor follows the list as it shifts, so the next object still gets its tick.
  if (it - m_objects.begin() < m_tickCursor) --m_tickCursor;
  // With the cursor at 5, removing entry 2 has moved it to 4, still on the same object; removing
  // entry 5 or later leaves it alone.
  m_objects.erase(it);
}

bool TOrviBaseList::IsQueuedForDelete(const TOrviObject* object) const {
  return std::find(m_deletes.begin(), m_deletes.end(), object) != m_deletes.end();
}

void TOrviBaseList::QueueDelete(TOrviObject* object) {
  if (!IsQueuedForDelete(object)) m_deletes.push_back(object);
}

void TOrviBaseList::RemoveFromDeleteList(const TOrviObject* object) {
  const auto it = std::find(m_deletes.begin(), m_deletes.end(), object);
  if (it != m_deletes.end()) m_deletes.erase(it);
}

TOrviObject* TOrviBaseList::GetDelete(std::int32_t index) const {
  if (index < 0 || index >= GetDeleteCount()) return nullptr;
  return m_deletes[static_cast<std::size_t>(index)];
}

bool TOrviBaseList::IsRegistered(const TOrviObject* object) const {
  return m_entries.find(object) != m_entries.end();
}

int TOrviBaseList::IndexOfObject(const TEventSender* object) const {
  for (std::size_t i = 0; i < m_objects.size(); ++i) {
    // The stored pointer is converted to the base type first, so that both sides of the comparison
    // are addresses of the same subobject.
    if (static_cast<const TEventSender*>(m_objects[i]) == object) return static_cast<int>(i);
  }
  return -1;
}

TOrviObject* TOrviBaseList::FirstOfName(const std::string& name) const {
  if (name.empty()) return nullptr;
  const auto bearers = m_names.find(name);
  // The map is ordered by serial, so its first entry is the earliest registration. It is never
  // empty here, because UnindexName removes a name along with its last bearer.
  return bearers == m_names.end() ? nullptr : bearers->second.begin()->second;
}

std::int32_t TOrviBaseList::IndexOfName(const std::string& name) const {
  const TOrviObject* first = FirstOfName(name);
  return first != nullptr ? IndexOfObject(first) : -1;
}

// With "btn0" and "btn1" registered, "btn" gives "btn2". The name is not reserved: until an object
// bearing it is registered, a second call returns the same one.
std::string TOrviBaseList::MakeUniqueName(const std::string& prefix) const {
  for (std::uint32_t counter = 0;; ++counter) {
    std::string name = prefix + std::to_string(counter);
    if (FirstOfName(name) == nullptr) return name;
  }
}

TOrviObject* TOrviBaseList::FindObject(const std::string& name) const {
  // Here the reserved names follow the active index, unlike in FindControl: with layer 1 active,
  // "\001BASE0" gives layer 1 here but layer 0 there.
  if (name.empty() || name == "\001BASE0") return GetActiveLayer();
  if (name == "\001" || name == "\001BASE1") return GetBackLayer();
  const auto bearers = m_names.find(name);
  if (bearers == m_names.end()) return nullptr;
  for (const auto& [serial, object] : bearers->second) {
    if (!IsQueuedForDelete(object)) return object;
  }
  return nullptr;
}

// Must run after the object has taken its new name, since IndexName reads it from the object. The
// serial is kept, so an object with serial 3 renamed to a name borne by serial 7 becomes the first
// of that name.
void TOrviBaseList::NameChanged(TOrviObject* object, const std::string& oldName) {
  const auto entry = m_entries.find(object);
  if (entry == m_entries.end()) return;
  UnindexName(oldName, entry->second.Serial);
  IndexName(object, entry->second.Serial);
}

void TOrviBaseList::IndexName(TOrviObject* object, std::uint64_t serial) {
  if (!object->GetName().empty()) m_names[object->GetName()].emplace(serial, object);
}

void TOrviBaseList::UnindexName(const std::string& name, std::uint64_t serial) {
  if (name.empty()) return;
  const auto bearers = m_names.find(name);
  if (bearers == m_names.end()) return;
  bearers->second.erase(serial);
  if (bearers->second.empty()) m_names.erase(bearers);
}

TOrviControl* TOrviBaseList::FindControl(const std::string& name) const {
  if (name.empty()) return GetActiveLayer();
  if (name == "\001") return GetBackLayer();
  if (name == "\001BASE0") return GetLayer(0);
  if (name == "\001BASE1") return GetLayer(1);
  const auto bearers = m_names.find(name);
  if (bearers == m_names.end()) return nullptr;
  for (const auto& [serial, object] : bearers->second) {
    auto* control = dynamic_cast<TOrviControl*>(object);
    // An object that is no control does not hide a later control of the same name; the search goes
    // on to the next serial.
    if (control != nullptr && !IsQueuedForDelete(object)) return control;
  }
  return nullptr;
}

void TOrviBaseList::ListObjectNames(std::vector<std::string>& list, std::int32_t typeFilter,
                                    bool recursive, const TOrviObject* parent) const {
  if (parent == nullptr) return;
  for (const TOrviObject* object : m_objects) {
    // The filter comes before the descent, so an object of another kind also cuts off the search
    // below it.
    if (typeFilter != 0 && typeFilter != object->GetCompoType()) continue;
    if (parent != this && object->GetParent() != parent) continue;
    if (recursive) {
      if (std::find(list.begin(), list.end(), object->GetName()) == list.end()) {
        list.push_back(object->GetName());
      }
      // Descends even when the name was already listed, since another object of the same name can
      // have different children. Each level walks the whole registry again.
      ListObjectNames(list, typeFilter, recursive, object);
    } else {
      list.push_back(object->GetName());
    }
  }
}

TOrviObject* TOrviBaseList::CreateByType(std::int32_t typeId) {
  // The mask drops the higher bits, so 0x85 builds kind 5. The check that follows must come before
  // the id is used to look up the maker and the kind's name.
  const std::int32_t id = typeId & 0x7F;
  if (!IsBuildableType(id)) return nullptr;
  const TKindMaker& maker = KindMaker(id);
  if (!maker) {
    throw EOrviError(std::string("objects of the kind ") + ObjectTypeNames[id] +
                     " cannot be made yet");
  }
  return maker(*this);
}

TOrviControl* TOrviBaseList::GetFocusControl() const {
  return m_focus.Get();
}

void TOrviBaseList::SetFocusControl(TOrviControl* control) {
  TOrviControl* old = m_focus.Get();
  // Also covers null to null. This return leaves the dirty flag as it was, which is why
  // UpdateInput clears it itself.
  if (old == control) return;
  // Layers are not in the registry, so a layer that loses the focus posts no event.
  if (old != nullptr && IsRegistered(old) && !old->GetName().empty() &&
      !old->GetOnFocusOut().empty() && !old->GetEventsOff()) {
    m_events.Post(old, old->GetOnFocusOut(), nullptr, 149);
  }
  // Set between the two posts, so the focus-out event is queued ahead of the focus-in event, and
  // FocusWindow runs with the new focus already in place.
  m_focus = control;
  if (control != nullptr && !control->GetOnFocusIn().empty() && !control->GetEventsOff()) {
    m_events.Post(control, control->GetOnFocusIn(), nullptr, 148);
  }
  m_focusDirty = false;
  if (control != nullptr) control->FocusWindow();
}

}  // namespace orvi
