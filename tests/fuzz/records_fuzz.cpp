// Reads records of every kind from the input, in an order the input chooses, through both sets of
// routines, string arrays and disc lists (each written back and read again), a plain memory
// stream and the read-ahead reader. Any stored format's reader stands on these: none may read
// outside the data, allocate what the data does not hold, or hang.

#include <cstdint>
#include <cstring>

#include "core/arraystring.h"
#include "core/bigstreams.h"
#include "core/errors.h"
#include "core/folderdisks.h"
#include "core/records.h"

namespace {

// A string array read from the stream writes back to bytes that read as the same array.
void StringArrayRoundTrip(orvi::TStream& stream) {
  orvi::TArrayString list;
  list.LoadFromStream(stream);
  orvi::TMemoryStream saved;
  list.SaveToStream(saved);
  saved.SetPosition(0);
  orvi::TArrayString back;
  back.LoadFromStream(saved);
  if (back.Items != list.Items || saved.GetPosition() != saved.GetSize()) __builtin_trap();
}

// A disc list read from the stream round-trips, and the first folders it names are found again,
// their own discs answering for them (all of them would make every input quadratic).
void FolderDiskListRoundTrip(orvi::TStream& stream) {
  orvi::TFolderDiskList list;
  list.LoadFromStream(stream);
  orvi::TMemoryStream saved;
  list.SaveToStream(saved);
  saved.SetPosition(0);
  orvi::TFolderDiskList back;
  back.LoadFromStream(saved);
  if (back.Count() != list.Count()) __builtin_trap();
  for (int i = 0; i < list.Count(); ++i) {
    const auto& entry = list.Entries[static_cast<std::size_t>(i)];
    const auto& again = back.Entries[static_cast<std::size_t>(i)];
    if (again.Folder != entry.Folder || again.Disc != entry.Disc) __builtin_trap();
    if (i >= 16) continue;
    const int found = list.IndexOfFolder(entry.Folder);
    if (found < 0 || found > i) __builtin_trap();
    if (!entry.Folder.empty() &&
        list.DiscOfPath(entry.Folder) != list.Entries[static_cast<std::size_t>(found)].Disc) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  orvi::TMemoryStream stream;
  stream.Write(data + 1, static_cast<std::int64_t>(size - 1));
  stream.SetPosition(0);
  const std::uint8_t plan = data[0];
  try {
    for (int step = 0; step < 64 && stream.GetPosition() < stream.GetSize(); ++step) {
      switch ((plan + step * 7) % 11) {
        case 0:
          orvi::StreamReadStr(stream);
          break;
        case 1:
          orvi::ReadStreamString(stream);
          break;
        case 2:
          orvi::StreamReadInt(stream);
          break;
        case 3:
          orvi::StreamReadWord(stream);
          break;
        case 4:
          orvi::StreamReadByte(stream);
          break;
        case 5:
          orvi::StreamReadDouble(stream);
          break;
        case 6:
          orvi::StreamReadExtended(stream);
          break;
        case 7: {
          orvi::TMemoryStream target;
          orvi::CopyStream(target, stream, stream.GetPosition() % 97);
          break;
        }
        case 8:
          StringArrayRoundTrip(stream);
          break;
        case 9:
          FolderDiskListRoundTrip(stream);
          break;
        default:
          orvi::ReadStreamInt(stream);
          break;
      }
    }
  } catch (const orvi::EOrviError&) {
  }

  orvi::TZuBigMemoryStream big;
  big.Write(data, static_cast<std::int64_t>(size));
  big.SetPosition(plan % size);
  {
    orvi::TZuBuffBigStream reader(big);
    reader.BlockSize = 1 + plan % 64;
    std::uint8_t buffer[256];
    std::int64_t total = 0;
    for (std::int64_t n; (n = reader.Read(buffer, 1 + total % 200)) > 0;) total += n;
    if (total != static_cast<std::int64_t>(size - plan % size)) __builtin_trap();
  }
  return 0;
}
