/*
 * Finds the disc of a path by trying the path itself and then each parent against a linear list of
 * folders, which is stored as a count and its entries in order.
 */
#include "core/folderdisks.h"

#include "core/arraystring.h"
#include "core/jstrm.h"
#include "core/paths.h"
#include "core/records.h"

namespace orvi {

void TFolderDiskList::AddFolder(const std::string& folder, std::int32_t disc) {
  Entries.push_back({folder, disc});
}

int TFolderDiskList::IndexOfFolder(const std::string& folder) const {
  const std::string wanted = AddBackSlash(folder);
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    // Duplicates are not refused on adding; the earliest entry wins.
    if (AnsiSameText(AddBackSlash(Entries[i].Folder), wanted)) return static_cast<int>(i);
  }
  return -1;
}

std::int32_t TFolderDiskList::DiscOfPath(const std::string& path) const {
  std::string p = AnsiUpperCase(path);
  while (!p.empty()) {
    const int index = IndexOfFolder(p);
    if (index >= 0) return Entries[static_cast<std::size_t>(index)].Disc;
    const std::size_t cut = LastPathDelimiter(p);
    // For "A\B\C" the tries are "A\B\C", "A\B" and "A"; p shrinks each time, so the loop ends.
    p.resize(cut == std::string::npos ? 0 : cut);
  }
  return 0;
}

void TFolderDiskList::SaveToStream(TStream& stream) const {
  WriteStreamInt(stream, Count());
  for (const TEntry& e : Entries) {
    WriteStreamString(stream, e.Folder);
    WriteStreamInt(stream, e.Disc);
  }
}

void TFolderDiskList::LoadFromStream(TStream& stream) {
  // The old entries are gone even if a read below raises.
  Entries.clear();
  const std::int32_t count = ReadListCount(stream, 8);
  for (std::int32_t i = 0; i < count; ++i) {
    TEntry e;
    e.Folder = ReadStreamString(stream);
    e.Disc = ReadStreamInt(stream);
    Entries.push_back(std::move(e));
  }
}

}  // namespace orvi
