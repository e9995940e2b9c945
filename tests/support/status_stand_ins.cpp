/*
 * Keeps read marks and a picture cache's dither flag in memory and saves them in small records. A
 * mark passes from SetPending through CommitPending into Read, where IsRead finds it; Marks is the
 * separate list that is saved and loaded.
 */
#include "support/status_stand_ins.h"

#include "core/arraystring.h"
#include "core/records.h"

namespace orvi::test {

void TMemoryReadMarks::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, static_cast<std::int32_t>(Marks.size()));
  for (const std::string& mark : Marks) WriteStreamString(stream, mark);
}

void TMemoryReadMarks::LoadFromStream(TStream& stream, std::int32_t version) {
  Marks.clear();
  // The old keys are already cleared, so a version below 100 ends with none and takes nothing from
  // the stream.
  if (version < 100) return;
  const std::int32_t count = ReadListCount(stream, 4);
  for (std::int32_t i = 0; i < count; ++i) Marks.push_back(ReadStreamString(stream));
}

// The window is not compared, so a mark committed by one window counts as read for all.
bool TMemoryReadMarks::IsRead(const std::string& key, std::int32_t command,
                              std::int32_t page) const {
  for (const TMark& mark : Read) {
    if (mark.Key == key && mark.Command == command && mark.Page == page) return true;
  }
  return false;
}

void TMemoryReadMarks::SetPending(const std::string& window, const std::string& key,
                                  std::int32_t page, std::int32_t command) {
  Pending = TMark{window, key, page, command};
}

void TMemoryReadMarks::CommitPending(const std::string& window) {
  if (Pending.Key.empty() || Pending.Window != window) return;
  if (IsRead(Pending.Key, Pending.Command, Pending.Page)) return;
  Read.push_back(Pending);
  Pending = {};
}

void TMemoryPictureCache::SaveToStream(TStream& stream) const {
  WriteStreamByte(stream, Dither);
}

void TMemoryPictureCache::LoadFromStream(TStream& stream, std::int32_t version) {
  // At version 100 or below no byte is consumed and Dither keeps its value.
  if (version > 100) Dither = ReadStreamByte(stream);
}

}  // namespace orvi::test
