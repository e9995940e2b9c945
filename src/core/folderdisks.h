#pragma once

// The folders of a multi-disc game, each with the disc that holds it. Stream form: int32 count,
// then per entry a length-prefixed folder name and the int32 disc number.

#include <cstdint>
#include <string>
#include <vector>

#include "core/streams.h"

namespace orvi {

class TFolderDiskList {
 public:
  struct TEntry {
    std::string Folder;
    std::int32_t Disc = 0;
  };

  void AddFolder(const std::string& folder, std::int32_t disc);
  // The entry whose folder equals `folder`, both with a trailing backslash, without regard to
  // case; -1 when none.
  int IndexOfFolder(const std::string& folder) const;
  // The disc of the deepest listed folder that holds `path`; 0 when none does.
  std::int32_t DiscOfPath(const std::string& path) const;
  int Count() const { return static_cast<int>(Entries.size()); }
  void Clear() { Entries.clear(); }
  void SaveToStream(TStream& stream) const;
  // Clears, then reads; a count beyond the bytes left raises "damaged data".
  void LoadFromStream(TStream& stream);

  std::vector<TEntry> Entries;
};

}  // namespace orvi
