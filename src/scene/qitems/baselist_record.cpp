#include <cstdint>
#include <string>

#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/layer_surface.h"
#include "scene/qitems/objecttypes.h"
#include "scene/qitems/orvibase.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The scene's save record: its size, the two layer trees, the objects that live outside them,
// the event queue and the focus.

namespace {

// The save versions whose scene layout this reader knows; a newer player's record may differ.
constexpr std::int32_t kOldestVersion = 107;
constexpr std::int32_t kNewestVersion = 144;

// A scene size sizes the back buffer and both layer surfaces: anything beyond these is no real
// game's screen.
constexpr std::int32_t kMaxSide = kMaxSurfaceSide;
constexpr std::int64_t kMaxPixels = kMaxSurfacePixels;

// The fewest bytes an object of the list takes in a record of `version`: its type id byte and
// the object record with empty strings. Kinds only append to it.
std::int64_t SmallestObject(std::int32_t version) {
  return 1 + 4 + 4 + (version >= 104 ? 4 : 0) + (version >= 120 ? 4 : 0);
}

bool IsControl(const TOrviObject& object) {
  return dynamic_cast<const TOrviControl*>(&object) != nullptr;
}

// Controls are saved in their layer's tree; an object of type 0 or with a system name ("\001"
// first) is one the scene makes for itself and never saves.
bool IsSavedObject(const TOrviObject& object) {
  const std::string& name = object.GetName();
  return !IsControl(object) && !object.IsQueuedForDelete() && object.GetCompoType() != 0 &&
         (name.empty() || name[0] != '\001');
}

}  // namespace

void TOrviBaseList::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, m_width);
  WriteStreamInt(stream, m_height);
  WriteStreamInt(stream, m_activeIndex);
  m_layers[0]->SaveToStream(stream);
  m_layers[1]->SaveToStream(stream);

  std::int32_t saved = 0;
  for (const TOrviObject* object : m_objects) saved += IsSavedObject(*object) ? 1 : 0;
  WriteStreamInt(stream, saved);
  for (const TOrviObject* object : m_objects) {
    if (!IsSavedObject(*object)) continue;
    WriteStreamByte(stream, static_cast<std::uint8_t>(object->GetCompoType()));
    object->SaveToStream(stream);
  }

  m_events.SaveToStream(stream);
  const TOrviControl* focus = GetFocusControl();
  WriteStreamString(stream, focus != nullptr ? focus->GetName() : std::string());
}

void TOrviBaseList::LoadFromStream(TStream& stream, std::int32_t version) {
  const std::int32_t oldWidth = m_width;
  const std::int32_t oldHeight = m_height;
  try {
    Reset();
    if (version < kOldestVersion || version > kNewestVersion) throw EOrviError(kDamagedData);

    // Everything that sizes a surface is checked before the first one is sized.
    const std::int32_t width = ReadStreamInt(stream);
    const std::int32_t height = ReadStreamInt(stream);
    const std::int32_t active = ReadStreamInt(stream);
    if (width < 0 || width > kMaxSide || height < 0 || height > kMaxSide ||
        std::int64_t{width} * height > kMaxPixels || (active != 0 && active != 1)) {
      throw EOrviError(kDamagedData);
    }
    SetWidth(8);
    SetHeight(8);
    SetWidth(width);
    SetHeight(height);
    m_activeIndex = active;

    for (auto& layer : m_layers) {
      const std::string name = layer->GetName();
      layer->LoadFromStream(stream, version);
      // A layer keeps its own name: lookups, the queue's sender names and the save filter all
      // tell the layers by it, so the name in the record (always this one when the scene wrote
      // it) is read and dropped.
      StoreNameOf(*layer, name);
      // A layer is always the scene's size, which sizes its surface; the record's own width and
      // height of a layer are the scene's when the scene wrote them and are put back otherwise
      // (through 0 wide, so that no surface is sized from a stored value on the way).
      if (layer->GetWidth() != m_width || layer->GetHeight() != m_height) {
        layer->SetWidth(0);
        layer->SetHeight(m_height);
        layer->SetWidth(m_width);
      }
      // The whole layer is repainted; what the stored geometry invalidated on the way is inside
      // it or outside the layer.
      layer->GetDirtyList().Clear();
      layer->AddDirtyRect(Rect(0, 0, layer->GetWidth(), layer->GetHeight()));
    }

    const std::int32_t count = ReadListCount(stream, SmallestObject(version));
    for (std::int32_t i = 0; i < count; ++i) {
      const std::uint8_t typeId = ReadStreamByte(stream);
      TOrviObject* object = CreateByType(typeId);
      if (object == nullptr) throw EOrviError(kDamagedData);
      // The writer keeps every control in its layer's tree; one here would be registered with no
      // parent, drawn nowhere and dropped by the next save.
      if (IsControl(*object)) throw EOrviError(kDamagedData);
      object->LoadFromStream(stream, version);
    }

    m_events.LoadFromStream(stream, version);

    if (version >= 119) {
      const std::string focusName = ReadStreamString(stream);
      TOrviControl* focus = focusName.empty() ? nullptr : FindControl(focusName);
      if (focus != nullptr) AssignFocus(focus);
    }
  } catch (...) {
    // The scene left behind is a valid empty one at the size it had, so the caller can still
    // paint, tick and free it.
    m_width = oldWidth;
    m_height = oldHeight;
    Reset();
    throw;
  }
}

void TOrviBaseList::AssignFocus(TOrviControl* control) {
  m_focus = control;
  m_focusDirty = false;
  if (control != nullptr) control->FocusWindow();
}

void TOrviBaseList::RestoreMessageWindows() {
  // By index: a window's rebuild may register objects of its own, which are appended.
  for (std::int32_t i = 0; i < GetObjectCount(); ++i) {
    TOrviObject* object = GetObject(i);
    if (object != nullptr && object->GetCompoType() == QT_MES) object->RestoreAfterLoad();
  }
}

}  // namespace orvi
