#pragma once

// What the script engine uses of the shared picture cache: its record in the status entry (the
// dither byte). The scene's cache implements it; until one is installed the status entry carries
// no picture-cache record.

#include <cstdint>

#include "core/streams.h"

namespace orvi {

class TPictureCacheLink {
 public:
  virtual ~TPictureCacheLink() = default;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Reads the record; status versions of 100 and below hold none.
  virtual void LoadFromStream(TStream& stream, std::int32_t version) = 0;
};

// The installed cache (not owned), or null.
inline TPictureCacheLink* TeskMan = nullptr;

}  // namespace orvi
