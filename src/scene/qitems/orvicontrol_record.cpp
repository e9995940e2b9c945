#include "core/errors.h"
#include "core/records.h"
#include "core/streamcounts.h"
#include "scene/qitems/baselist.h"
#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The control's save record and its children.

namespace {

// Control records being read on this thread, one inside the other. Each nested child record is
// one recursion of the reader, so the depth of a stored tree is capped before it can exhaust the
// stack.
thread_local int t_recordDepth = 0;

class TRecordNesting {
 public:
  TRecordNesting() { ++t_recordDepth; }
  ~TRecordNesting() { --t_recordDepth; }
  TRecordNesting(const TRecordNesting&) = delete;
  TRecordNesting& operator=(const TRecordNesting&) = delete;
};

// The fewest bytes a child takes in a record of `version`: its type id byte and a control record
// with empty strings and no children. Kinds only append to the control record.
std::int64_t SmallestChild(std::int32_t version) {
  std::int64_t n = 1;                                                // type id
  n += 4 + 4 + (version >= 104 ? 4 : 0) + (version >= 120 ? 4 : 0);  // name, priority, order, tag
  n += 6 * 4 + 1;                                                    // geometry, position zoomed
  if (version >= 130) n += 4 * 4;                                    // motion and plus offsets
  if (version >= 104) n += 4 * 4 + 1;                                // clip, animation paused
  n += 1 + 4 + 4 * 4 + 1 + 4;                                        // visible .. cursor
  n += 4 + (version >= 102 ? 4 : 0) + 7 * 4;                         // mouse handler names
  if (version >= 118) n += 1 + 5 * 4;  // handle keys, key handler names
  return n + 4;                        // child count
}

void WriteFlag(TStream& stream, bool value) {
  WriteStreamByte(stream, value ? 1 : 0);
}
bool ReadFlag(TStream& stream) {
  return ReadStreamByte(stream) != 0;
}

bool IsSavedChild(const TOrviControl& child) {
  const std::string& name = child.GetName();
  return !child.IsQueuedForDelete() && child.GetCompoType() != 0 &&
         (name.empty() || name[0] != '\001');
}

}  // namespace

void TOrviControl::SaveToStream(TStream& stream) const {
  TOrviObject::SaveToStream(stream);
  for (std::int32_t value : {m_left, m_top, m_width, m_height, m_offsetX, m_offsetY})
    WriteStreamInt(stream, value);
  WriteFlag(stream, m_posZoomed);
  for (std::int32_t value : {m_motionX, m_motionY, m_plusX, m_plusY}) WriteStreamInt(stream, value);
  for (std::int32_t value : {m_clipLeft, m_clipTop, m_clipWidth, m_clipHeight})
    WriteStreamInt(stream, value);
  WriteFlag(stream, m_aniPaused);
  WriteFlag(stream, m_visible);
  WriteStreamInt(stream, m_color);
  for (std::int32_t value : {m_reserved.Left, m_reserved.Top, m_reserved.Right, m_reserved.Bottom})
    WriteStreamInt(stream, value);
  WriteStreamByte(stream, m_ignoreMouse);
  WriteStreamString(stream, m_cursor);
  for (const std::string* handler :
       {&m_onMouseMove, &m_onMouseIn, &m_onMouseOut, &m_onLBtnDown, &m_onLBtnUp, &m_onRBtnDown,
        &m_onRBtnUp, &m_onWheelDown, &m_onWheelUp})
    WriteStreamString(stream, *handler);
  WriteFlag(stream, m_handleKey);
  for (const std::string* handler :
       {&m_onKeyDown, &m_onKeyUp, &m_onKeyRepeat, &m_onFocusIn, &m_onFocusOut})
    WriteStreamString(stream, *handler);

  std::int32_t saved = 0;
  for (const TOrviControl* child : m_children) saved += IsSavedChild(*child) ? 1 : 0;
  WriteStreamInt(stream, saved);
  for (const TOrviControl* child : m_children) {
    if (!IsSavedChild(*child)) continue;
    WriteStreamByte(stream, static_cast<std::uint8_t>(child->GetCompoType()));
    child->SaveToStream(stream);
  }
}

void TOrviControl::LoadFromStream(TStream& stream, std::int32_t version) {
  const TRecordNesting nesting;
  TOrviObject::LoadFromStream(stream, version);
  for (std::int32_t* field : {&m_left, &m_top, &m_width, &m_height, &m_offsetX, &m_offsetY})
    *field = ReadStreamInt(stream);
  m_posZoomed = ReadFlag(stream);
  if (version >= 130) {
    for (std::int32_t* field : {&m_motionX, &m_motionY, &m_plusX, &m_plusY})
      *field = ReadStreamInt(stream);
  }
  if (version >= 104) {
    for (std::int32_t* field : {&m_clipLeft, &m_clipTop, &m_clipWidth, &m_clipHeight})
      *field = ReadStreamInt(stream);
    m_aniPaused = ReadFlag(stream);
  }
  m_visible = ReadFlag(stream);
  m_color = ReadStreamInt(stream);
  for (std::int32_t* field :
       {&m_reserved.Left, &m_reserved.Top, &m_reserved.Right, &m_reserved.Bottom})
    *field = ReadStreamInt(stream);
  m_ignoreMouse = ReadStreamByte(stream);
  m_cursor = ReadStreamString(stream);
  m_onMouseMove = ReadStreamString(stream);
  if (version >= 102) m_onMouseIn = ReadStreamString(stream);
  for (std::string* handler : {&m_onMouseOut, &m_onLBtnDown, &m_onLBtnUp, &m_onRBtnDown,
                               &m_onRBtnUp, &m_onWheelDown, &m_onWheelUp})
    *handler = ReadStreamString(stream);
  if (version >= 118) {
    m_handleKey = ReadFlag(stream);
    for (std::string* handler :
         {&m_onKeyDown, &m_onKeyUp, &m_onKeyRepeat, &m_onFocusIn, &m_onFocusOut})
      *handler = ReadStreamString(stream);
  }

  const std::int32_t count = ReadListCount(stream, SmallestChild(version));
  TOrviBaseList* scene = GetScene();
  for (std::int32_t i = 0; i < count; ++i) {
    if (t_recordDepth >= kMaxControlDepth) throw EOrviError(kDamagedData);
    const std::uint8_t typeId = ReadStreamByte(stream);
    // The writer stores only ids of kinds the factory makes, and only controls are children.
    TOrviObject* made = scene != nullptr ? scene->CreateByType(typeId) : nullptr;
    if (made == nullptr) throw EOrviError(kDamagedData);
    auto* child = dynamic_cast<TOrviControl*>(made);
    if (child == nullptr) {
      made->DetachAndFree();
      throw EOrviError(kDamagedData);
    }
    try {
      child->SetParent(this);
      child->LoadFromStream(stream, version);
    } catch (...) {
      // A half-read child (and whatever it read below itself) leaves the tree at once, so no
      // parent is left pointing at it.
      child->DetachAndFree();
      throw;
    }
  }
  SortChildren();
}

}  // namespace orvi
