#pragma once

// The event queue of a scene. Objects never call scripts: they post the handler to run, the
// sender, the event id and argument strings here, and the interpreter takes the first pending
// entry when the running script allows events. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/arraystring.h"
#include "core/objlist.h"
#include "core/streams.h"

namespace orvi {

class TTimerList;

// Something that posts events: a scene object. Entries refer to it weakly, so an entry whose
// sender is freed reads as having none (the original held a pointer that then dangled).
class TEventSender {
 public:
  TEventSender() : m_token(std::make_shared<TEventSender*>(this)) {}
  TEventSender(const TEventSender&) = delete;
  TEventSender& operator=(const TEventSender&) = delete;
  virtual ~TEventSender() = default;
  // The name the global scene knows the object by; "" when it is not registered there.
  virtual std::string SenderName() const = 0;

 private:
  friend class TSenderRef;
  std::shared_ptr<TEventSender*> m_token;
};

// A weak reference to a sender: none once the sender is freed.
class TSenderRef {
 public:
  TSenderRef() = default;
  TSenderRef(TEventSender* sender)  // NOLINT
      : m_token(sender ? sender->m_token : nullptr), m_set(sender != nullptr) {}
  TEventSender* Get() const {
    const auto token = m_token.lock();
    return token ? *token : nullptr;
  }
  // Whether a sender was given, freed since or not: code running for an object that is gone is
  // still not the main line.
  bool IsSet() const { return m_set; }
  bool operator==(const TEventSender* sender) const { return Get() == sender; }

 private:
  std::weak_ptr<TEventSender*> m_token;
  bool m_set = false;
};

struct TTimerData {
  std::string Handler;  // a page file name with an optional ":label"
  TSenderRef Sender;
  std::uint8_t EventId = 0;  // the ON-property whose handler this is
  std::int32_t Level = 0;    // 0 pending; else the call level running the handler
  TArrayString Arguments;
};

class TTimerList : public TObjList<TTimerData> {
 public:
  // Appends a pending entry with a copy of the arguments (none: an empty list). Never refuses;
  // the posters test first.
  void Post(TEventSender* sender, const std::string& handler, const TArrayString* arguments,
            std::uint8_t eventId);
  // The first entry of that sender and id at any level, or -1.
  int FindEvent(const TEventSender* sender, std::uint8_t eventId) const;
  TTimerData* NextPending() const;
  void RemoveLevel(std::int32_t level);
  void RemoveDispatched();
  // Frees the sender's pending entries; running ones keep it.
  void RemoveObjectEvents(const TEventSender* sender);
  TTimerData* GetItem(int index) const { return Items(index); }

  // The scene's lookup of objects by name, for loading.
  std::function<TEventSender*(const std::string& name)> FindObject;

  void SaveToStream(TStream& stream) const;
  // Clears, then reads; the level is an int32 from version 114, a flag byte before.
  void LoadFromStream(TStream& stream, std::int32_t version);
};

}  // namespace orvi
