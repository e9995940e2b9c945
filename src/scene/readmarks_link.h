#pragma once

// What the script engine uses of the read-mark registry: its record in the status entry and the
// clearing of every mark. The scene's registry implements it; until one is installed the status
// entry carries no read marks.

#include <cstdint>

#include "core/streams.h"

namespace orvi {

class TReadMarksLink {
 public:
  virtual ~TReadMarksLink() = default;
  virtual void SaveToStream(TStream& stream) const = 0;
  // Clears the marks, then reads them; records of status versions below 100 hold none.
  virtual void LoadFromStream(TStream& stream, std::int32_t version) = 0;
  virtual void Clear() = 0;
};

// The installed registry (not owned), or null.
inline TReadMarksLink* TextRead = nullptr;

}  // namespace orvi
