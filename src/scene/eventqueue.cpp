/*
 * Keeps posted script events in one list, in posting order, and writes them to and reads them from
 * a stream. An entry starts pending at level 0; the code that runs its handler gives it another
 * level, and the removal methods choose entries by that level. NextPending leaves the entry as it
 * is, so its caller must change the level or delete it, or the next call returns the same one.
 */
#include "scene/eventqueue.h"

#include "core/errors.h"
#include "core/records.h"

namespace orvi {

void TTimerList::Post(TEventSender* sender, const std::string& handler,
                      const TArrayString* arguments, std::uint8_t eventId) {
  auto entry = std::make_unique<TTimerData>();
  entry->Handler = handler;
  entry->Sender = TSenderRef(sender);
  entry->EventId = eventId;
  if (arguments != nullptr) entry->Arguments.Assign(*arguments);
  Add(std::move(entry));
}

int TTimerList::FindEvent(const TEventSender* sender, std::uint8_t eventId) const {
  for (int i = 0; i < Count(); ++i) {
    const TTimerData* e = Items(i);
    // A null `sender` matches entries posted without one and also those whose sender has been
    // freed.
    if (e->EventId == eventId && e->Sender.Get() == sender) return i;
  }
  return -1;
}

TTimerData* TTimerList::NextPending() const {
  for (TTimerData* e : *this) {
    if (e->Level == 0) return e;
  }
  return nullptr;
}

void TTimerList::RemoveLevel(std::int32_t level) {
  // Going from the end down keeps the indices still to be visited valid after a Delete.
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items(i)->Level == level) Delete(i);
  }
}

void TTimerList::RemoveDispatched() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items(i)->Level != 0) Delete(i);
  }
}

void TTimerList::RemoveObjectEvents(const TEventSender* sender) {
  for (int i = Count() - 1; i >= 0; --i) {
    if (Items(i)->Level == 0 && Items(i)->Sender.Get() == sender) Delete(i);
  }
}

void TTimerList::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, Count());
  for (const TTimerData* e : *this) {
    WriteStreamString(stream, e->Handler);
    const TEventSender* sender = e->Sender.Get();
    // Senders are saved by name. One that is freed or unnamed is written as "" and comes back as
    // an entry whose IsSet is false, even if it was true before saving.
    WriteStreamString(stream, sender ? sender->SenderName() : std::string());
    WriteStreamByte(stream, e->EventId);
    WriteStreamInt(stream, e->Level);
    e->Arguments.SaveToStream(stream);
  }
}

void TTimerList::LoadFromStream(TStream& stream, std::int32_t version) {
  Clear();
  const std::int32_t n = ReadListCount(stream, 4 + 4 + 1 + 1 + 4);
  for (std::int32_t i = 0; i < n; ++i) {
    auto e = std::make_unique<TTimerData>();
    e->Handler = ReadStreamString(stream);
    const std::string sender = ReadStreamString(stream);
    e->EventId = ReadStreamByte(stream);
    // The old flag byte tells only pending from running, so any nonzero value becomes level 1.
    e->Level = version >= 114 ? ReadStreamInt(stream) : (ReadStreamByte(stream) != 0 ? 1 : 0);
    e->Arguments.LoadFromStream(stream);
    // FindObject must be set, and the named objects must already exist, before loading; otherwise
    // the entry is kept without a sender.
    if (!sender.empty() && FindObject) e->Sender = TSenderRef(FindObject(sender));
    Add(std::move(e));
  }
}

}  // namespace orvi
