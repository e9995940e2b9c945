#include "scene/qitems/baselist.h"

#include "graphics/dibx.h"
#include "graphics/wipe.h"
#include "scene/qitems/orvibase.h"
#include "scene/scene_ports.h"

namespace orvi {

// The frame tick over the registry and the deferred deletes, and the reset of the scene.

namespace {

constexpr std::uint8_t kIdleEventId = 113;  // PR_ONIDLE

}  // namespace

bool TOrviBaseList::Tick() {
  // The layers' own results are not asked for: a layer is never freed by the tick.
  m_layers[0]->Tick();
  m_layers[1]->Tick();

  // The walk reads the registry afresh at every step: objects may be freed (and their children
  // with them) or registered while it runs. Freeing the object at the cursor moves the next one
  // into its place, so the cursor stays; UnregisterObject moves the cursor back for every entry
  // taken out below it.
  m_tickCursor = 0;
  while (m_tickCursor < GetObjectCount()) {
    TOrviObject* object = m_objects[static_cast<std::size_t>(m_tickCursor)];
    const bool inCabinet = object->IsInCabinet();
    // Paused objects still post their idle events; one is enough until it has been taken.
    if (!inCabinet && !object->GetEventsOff() && m_events.FindEvent(object, kIdleEventId) < 0) {
      const std::string handler = object->GetOnIdle();
      if (!handler.empty()) m_events.Post(object, handler, nullptr, kIdleEventId);
    }
    if (object->GetPaused() || IsQueuedForDelete(object) || inCabinet || !object->Tick()) {
      ++m_tickCursor;
    } else {
      object->DetachAndFree();
    }
  }

  // Freeing an entry takes it (and any entries among its children) out of the list, so the walk
  // stays where it is. The entries it steps over are objects no longer registered (a released
  // layer), which nothing frees meanwhile. Entries queued while the walk runs are freed too.
  std::size_t i = 0;
  while (i < m_deletes.size()) {
    TOrviObject* object = m_deletes[i];
    if (IsRegistered(object)) {
      object->DetachAndFree();
    } else {
      ++i;
    }
  }
  m_deletes.clear();
  return false;
}

void TOrviBaseList::Reset() {
  const std::int32_t width = m_width;
  const std::int32_t height = m_height;

  m_wipe.reset();
  m_layers[0].reset();
  m_layers[1].reset();
  // Each object unregisters itself and leaves its parent as it is freed; a control frees its
  // children with it.
  while (!m_objects.empty()) delete m_objects.front();
  m_events.Clear();
  m_deletes.clear();

  m_layers[0] = MakeLayer("\001BASE0");
  m_layers[1] = MakeLayer("\001BASE1");

  // The new layers are 0 x 0. Every surface is rebuilt by going through 8 x 8 and back; from
  // 0 x 0 the first step reaches the layers even when the kept size is 8 x 8 itself.
  m_width = 0;
  m_height = 0;
  SetWidth(8);
  SetHeight(8);
  SetWidth(width);
  SetHeight(height);

  // The pointer has not moved: the new layers start from where it is.
  if (PointerQuery != nullptr) m_layers[0]->SetMousePos(PointerQuery->GetPointerPos());
  m_layers[1]->SetMousePos(m_layers[0]->GetMousePos());
}

}  // namespace orvi
