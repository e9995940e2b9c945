#pragma once

// What the script engine and the scene root use of the shared picture cache: its record in the
// status entry (the dither byte), the dither flag, and the release and restore of its device
// surfaces. The scene's cache (TTeskCollection, scene/qitemex/teskman.h) implements it; until one
// is installed the status entry carries no picture-cache record and the scene's requests go
// nowhere.

#include <cstdint>

#include "core/streams.h"

namespace orvi {

class TPictureCacheLink {
 public:
  virtual ~TPictureCacheLink() = default;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Reads the record; status versions of 100 and below hold none.
  virtual void LoadFromStream(TStream& stream, std::int32_t version) = 0;
  virtual bool GetDither() const = 0;
  // A new value reloads every picture for the new mode.
  virtual void SetDither(bool value) = 0;
  virtual void ReleaseSurfaces() = 0;
  virtual void RestoreSurfaces() = 0;
};

class TTeskCollection;

// The installed cache (not owned), or null. Of the cache's own type, so that scene code reaches
// its pictures; code that needs only the link includes scene/qitemex/teskman.h for the
// conversion.
inline TTeskCollection* TeskMan = nullptr;

}  // namespace orvi
