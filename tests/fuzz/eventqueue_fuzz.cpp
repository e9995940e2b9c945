// Loads a scene's saved event queue from arbitrary bytes (as version 113, with a level flag byte,
// or a later version with an int32 level, as the first byte picks), with two objects the stored
// sender names may find. What loads is saved, read back and saved again: the two saves must be
// the same bytes. Then the interpreter's operations on the queue run over it.

#include <cstdint>
#include <cstring>
#include <string>

#include "core/errors.h"
#include "core/streams.h"
#include "scene/eventqueue.h"

namespace {

class TNamed : public orvi::TEventSender {
 public:
  explicit TNamed(std::string name) : m_name(std::move(name)) {}
  std::string SenderName() const override { return m_name; }

 private:
  std::string m_name;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  TNamed a("a"), b("b");
  const auto find = [&](const std::string& name) -> orvi::TEventSender* {
    return name == "a" ? &a : name == "b" ? &b : nullptr;
  };
  orvi::TTimerList queue;
  queue.FindObject = find;
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);
  try {
    queue.LoadFromStream(in, (data[0] & 1) != 0 ? 139 : 113);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  orvi::TMemoryStream saved;
  queue.SaveToStream(saved);
  orvi::TTimerList back;
  back.FindObject = find;
  saved.SetPosition(0);
  back.LoadFromStream(saved, 139);  // what the queue wrote always reads back
  orvi::TMemoryStream again;
  back.SaveToStream(again);
  if (again.GetSize() != saved.GetSize() ||
      std::memcmp(again.Memory(), saved.Memory(), static_cast<std::size_t>(saved.GetSize())) != 0)
    __builtin_trap();

  if (queue.NextPending() != nullptr) queue.NextPending()->Level = 1;
  (void)queue.FindEvent(&a, 0);
  queue.RemoveObjectEvents(&b);
  queue.RemoveLevel(1);
  queue.RemoveDispatched();
  if (queue.NextPending() != nullptr) return 0;
  for (int i = 0; i < queue.Count(); ++i) {
    if (queue.GetItem(i)->Level == 0) __builtin_trap();  // a pending entry was missed
  }
  return 0;
}
