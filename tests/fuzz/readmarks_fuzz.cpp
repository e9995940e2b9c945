// Reads the read-mark registry's record from arbitrary bytes as the status entry gives it; the
// first byte picks the status version (96 to 103). What loads is saved, read back and saved again:
// the two saves must be the same bytes, and every mark read must answer IsRead. A load that fails
// leaves a registry that still commits, saves and clears.

#include <cstdint>
#include <cstring>

#include "core/errors.h"
#include "core/streams.h"
#include "scene/readmarks.h"

namespace {

bool Same(orvi::TMemoryStream& a, orvi::TMemoryStream& b) {
  return a.GetSize() == b.GetSize() &&
         std::memcmp(a.Memory(), b.Memory(), static_cast<std::size_t>(a.GetSize())) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::int32_t version = 96 + data[0] % 8;
  orvi::TMemoryStream in;
  in.Write(data + 1, static_cast<std::int64_t>(size - 1));
  in.SetPosition(0);

  orvi::TOrviReadList marks;
  try {
    marks.LoadFromStream(in, version);
  } catch (const orvi::EOrviError&) {
    marks.SetPending("w", "k", 1, 2);
    marks.CommitPending("w");
    if (!marks.IsRead("K", 2, 1)) __builtin_trap();
    orvi::TMemoryStream out;
    marks.SaveToStream(out);
    marks.Clear();
    if (marks.Count() != 0) __builtin_trap();
    return 0;
  }
  if (version < 100 && (marks.Count() != 0 || in.GetPosition() != 0)) __builtin_trap();
  // Of entries whose keys compare equal (only a record from elsewhere holds them), the last
  // one read answers for the key.
  for (int i = 0; i < marks.Count(); ++i) {
    const orvi::TOrviRead& entry = marks.Items(i);
    if (entry.CommandIndices.size() != entry.PageIndices.size()) __builtin_trap();
    if (marks.Find(entry.Name()) != &entry) continue;
    for (std::size_t j = 0; j < entry.CommandIndices.size(); ++j) {
      if (!marks.IsRead(entry.Name(), entry.CommandIndices[j], entry.PageIndices[j]))
        __builtin_trap();
    }
  }

  orvi::TMemoryStream saved;
  marks.SaveToStream(saved);
  saved.SetPosition(0);
  orvi::TOrviReadList fresh;
  fresh.LoadFromStream(saved, 103);
  if (saved.GetPosition() != saved.GetSize()) __builtin_trap();
  orvi::TMemoryStream again;
  fresh.SaveToStream(again);
  if (!Same(saved, again)) __builtin_trap();

  // The pending mark read commits to the window named in the record.
  const std::string key = fresh.PendingKey();
  const std::int32_t command = fresh.PendingCommand();
  const std::int32_t page = fresh.PendingPage();
  fresh.CommitPending(fresh.PendingWindow());
  if (!key.empty() && !fresh.IsRead(key, command, page)) __builtin_trap();
  return 0;
}
