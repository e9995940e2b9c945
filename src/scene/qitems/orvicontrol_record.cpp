#include "scene/qitems/orvicontrol.h"

namespace orvi {

// The control's save record and its children.

void TOrviControl::SaveToStream(TStream& stream) const {
  TOrviObject::SaveToStream(stream);
}
void TOrviControl::LoadFromStream(TStream& stream, std::int32_t version) {
  TOrviObject::LoadFromStream(stream, version);
}

}  // namespace orvi
