#pragma once

// The scene root: the registry of all its objects, the deferred-delete list and the event queue.
// The global scene is the one `Bases` refers to. A root keeps all its own state, so two roots
// (a cinema's and the global one) share nothing. Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/eventqueue.h"
#include "scene/qitems/objectref.h"
#include "scene/qitems/orviobject.h"
#include "scene/scenelink.h"

namespace orvi {

class TOrviBase;
class TOrviControl;

class TOrviBaseList : public TOrviComponent, public TSceneLink {
 public:
  TOrviBaseList();
  // Frees every object still registered (always the first until none is left).
  ~TOrviBaseList() override;

  // The registry, in registration order.
  TOrviObject* GetObject(std::int32_t index) const override;  // null outside 0..count-1
  std::int32_t GetObjectCount() const override;

  std::int32_t RegisterObject(TOrviObject* object) override;  // appended; its index
  void UnregisterObject(TOrviObject* object) override;        // the first occurrence, if any
  bool IsQueuedForDelete(const TOrviObject* object) const override;
  void QueueDelete(TOrviObject* object) override;  // appended unless already there
  using TOrviObject::IsQueuedForDelete;
  // Removed if there, keeping the order of the others.
  void RemoveFromDeleteList(const TOrviObject* object);
  std::int32_t GetDeleteCount() const { return static_cast<std::int32_t>(m_deletes.size()); }
  TOrviObject* GetDelete(std::int32_t index) const;  // null outside 0..count-1

  // Whether the object is in the registry, at once.
  bool IsRegistered(const TOrviObject* object) const;
  // The registry index of the object, or -1. Whether a remembered object still exists is asked
  // through TObjectRef, never by its address: a new object may have taken a freed one's.
  int IndexOfObject(const TEventSender* object) const override;
  // The index of the first registered object of that name (exact bytes), queued ones included;
  // -1 when none. The empty name is no name and finds nothing: released objects and particle
  // images bear it, and a clash on it would release one of them (freeing an image its particle
  // system still draws).
  std::int32_t IndexOfName(const std::string& name) const;
  // The first registered object of that name, queued ones included; null when none or empty.
  TOrviObject* FirstOfName(const std::string& name) const;
  // prefix + 0, 1, 2, ... ("%s%d"): the first that no registered object bears.
  std::string MakeUniqueName(const std::string& prefix) const;
  // The first registered object of that name that is not queued for deletion.
  // FIXME: the layer names (empty, "\001", "\001BASE0", "\001BASE1") find nothing until the
  // layers exist.
  TEventSender* FindObject(const std::string& name) const override;

  TTimerList& GetEvents() override { return m_events; }

  // A new object of the kind with that type id, built into this scene (named and registered);
  // null for an id that builds nothing. The caller sets its parent and properties.
  // FIXME: the object factory answers here once the kinds are built; until then nothing is.
  virtual TOrviObject* CreateByType(std::int32_t typeId);

  // The layer that is shown and given the mouse, or null.
  // FIXME: the root creates and owns its two layers; until then they are attached from outside.
  TOrviBase* GetActiveLayer() const { return m_activeLayer; }
  void AttachActiveLayer(TOrviBase* layer) { m_activeLayer = layer; }

  // The control that receives key events; none once it is freed.
  TOrviControl* GetFocusControl() const;
  // Nothing when it is already the focus. Else the old focus posts ONFOCUSOUT (149) when it is
  // still registered, named and has its events on; the new one posts ONFOCUSIN (148) likewise;
  // focus dirty := false; the new focus gets FocusWindow.
  void SetFocusControl(TOrviControl* control);
  // The next input pass re-chooses the focus.
  bool GetFocusDirty() const { return m_focusDirty; }
  void SetFocusDirty(bool value) { m_focusDirty = value; }

  // The key codes collected since the last input pass, in arrival order.
  std::vector<std::int32_t>& KeysDown() { return m_keysDown; }
  std::vector<std::int32_t>& KeysUp() { return m_keysUp; }
  std::vector<std::int32_t>& KeysRepeating() { return m_keysRepeating; }

  // Keeps the name index in step with an object's name; called by the object only.
  void NameChanged(TOrviObject* object, const std::string& oldName);

 private:
  struct TEntry {
    std::uint64_t Serial;  // registration order: later registrations have higher serials
  };
  TTimerList m_events;
  TOrviBase* m_activeLayer = nullptr;
  TObjectRef<TOrviControl> m_focus;
  bool m_focusDirty = false;
  std::vector<std::int32_t> m_keysDown, m_keysUp, m_keysRepeating;
  std::vector<TOrviObject*> m_objects;
  std::vector<TOrviObject*> m_deletes;
  std::uint64_t m_nextSerial = 0;
  std::unordered_map<const TOrviObject*, TEntry> m_entries;
  // Per name, its registered bearers by serial; duplicates are allowed, as loaded records bypass
  // the clash rule. Empty names are not indexed.
  std::unordered_map<std::string, std::map<std::uint64_t, TOrviObject*>> m_names;

  void IndexName(TOrviObject* object, std::uint64_t serial);
  void UnindexName(const std::string& name, std::uint64_t serial);
};

}  // namespace orvi
