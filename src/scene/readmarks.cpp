/*
 * Turns the page a window is showing into a lasting read mark once that window reports it
 * revealed, and keeps the marks and the pending page in a stream record. SetPending fills one
 * shared slot, CommitPending moves it into the entry of its key, and IsRead looks only at the
 * entries, so a pending page does not yet count as read. Saving and loading walk the same fields
 * in the same order, so a change to one needs the same change in the other.
 */
#include "scene/readmarks.h"

#include "core/records.h"
#include "core/streamcounts.h"

namespace orvi {

namespace {

// The first status version whose record holds the read marks.
constexpr std::int32_t kReadMarksVersion = 100;
// The fewest bytes of an entry (an empty key and no marks) and of one mark.
constexpr std::int64_t kSmallestEntry = 4 + 4;
constexpr std::int64_t kMarkSize = 4 + 4;

}  // namespace

// Both indices must match at the same position: commands {3, 5} with pages {0, 1} hold (3, 0) and
// (5, 1), not (3, 1).
bool TOrviRead::HasMark(std::int32_t command, std::int32_t page) const {
  for (std::size_t i = 0; i < CommandIndices.size(); ++i) {
    if (CommandIndices[i] == command && PageIndices[i] == page) return true;
  }
  return false;
}

void TOrviReadList::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, Count());
  for (int i = 0; i < Count(); ++i) {
    const TOrviRead& entry = Items(i);
    WriteStreamString(stream, entry.Name());
    // One count serves both arrays, since each mark adds an element to both.
    WriteStreamInt(stream, static_cast<std::int32_t>(entry.CommandIndices.size()));
    for (std::int32_t command : entry.CommandIndices) WriteStreamInt(stream, command);
    for (std::int32_t page : entry.PageIndices) WriteStreamInt(stream, page);
  }
  WriteStreamString(stream, m_pendingKey);
  WriteStreamInt(stream, m_pendingCommand);
  WriteStreamInt(stream, m_pendingPage);
  WriteStreamString(stream, m_pendingWindow);
}

void TOrviReadList::LoadFromStream(TStream& stream, std::int32_t version) {
  Clear();
  // An older record has no bytes for the marks, so nothing may be taken from the stream.
  if (version < kReadMarksVersion) return;
  const std::int32_t count = ReadListCount(stream, kSmallestEntry);
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string key = ReadStreamString(stream);
    const std::int32_t marks = ReadListCount(stream, kMarkSize);
    TOrviRead& entry = AddNamed(key);
    entry.CommandIndices.resize(static_cast<std::size_t>(marks));
    entry.PageIndices.resize(static_cast<std::size_t>(marks));
    for (std::int32_t& command : entry.CommandIndices) command = ReadStreamInt(stream);
    for (std::int32_t& page : entry.PageIndices) page = ReadStreamInt(stream);
  }
  m_pendingKey = ReadStreamString(stream);
  m_pendingCommand = ReadStreamInt(stream);
  m_pendingPage = ReadStreamInt(stream);
  m_pendingWindow = ReadStreamString(stream);
}

void TOrviReadList::Clear() {
  THashCollectionOf<TOrviRead>::Clear();
  // An empty key alone switches the pending mark off, because CommitPending tests it first; the
  // other pending fields may keep old values.
  m_pendingKey.clear();
}

bool TOrviReadList::IsRead(const std::string& key, std::int32_t command, std::int32_t page) const {
  const TOrviRead* entry = Find(key);
  return entry != nullptr && entry->HasMark(command, page);
}

void TOrviReadList::SetPending(const std::string& window, const std::string& key, std::int32_t page,
                               std::int32_t command) {
  m_pendingWindow = window;
  m_pendingKey = key;
  m_pendingPage = page;
  m_pendingCommand = command;
}

void TOrviReadList::CommitPending(const std::string& window) {
  if (m_pendingKey.empty() || window != m_pendingWindow) return;
  TOrviRead* entry = Find(m_pendingKey);
  if (entry == nullptr) entry = &AddNamed(m_pendingKey);
  if (entry->HasMark(m_pendingCommand, m_pendingPage)) return;
  entry->CommandIndices.push_back(m_pendingCommand);
  entry->PageIndices.push_back(m_pendingPage);
  m_pendingKey.clear();
}

}  // namespace orvi
