#include <cstdint>

#include "core/streams.h"
#include "scene/qitemex/mes.h"

namespace orvi {

// The message window's save record and its rebuild after a game load.

void TOrviMes::SaveToStream(TStream& stream) const {
  TOrviControl::SaveToStream(stream);
}

void TOrviMes::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviControl::LoadFromStream(stream, version);
}

void TOrviMes::RestoreAfterLoad() {}

}  // namespace orvi
