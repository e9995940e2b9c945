// Reads an archive index from arbitrary bytes and loads every member it names: damaged data must
// raise, never read outside the bytes or allocate what they do not hold.

#include <cstdint>

#include "core/errors.h"
#include "core/vrfiles/archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  orvi::TZuBigMemoryStream stream;
  stream.Write(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  orvi::TVrFileCollection archive;
  try {
    archive.ReadIndex(stream);
  } catch (const orvi::EOrviError&) {
    return 0;
  }
  for (int i = 0; i < archive.Count(); ++i) {
    const orvi::TVrFile& entry = archive.GetFile(i);
    if (entry.Offset < 0 || entry.Size < 0 ||
        entry.Offset + entry.Size > static_cast<std::int64_t>(size)) {
      if (entry.Name() != orvi::kEofEntryName) __builtin_trap();  // the index was not checked
    }
    try {
      orvi::TMemoryStream out;
      archive.LoadEntry(out, entry.Name());
    } catch (const orvi::EOrviError&) {
    }
  }
  return 0;
}
