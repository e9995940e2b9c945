/*
 * Hides a control together with its children.
 */
#include "scene/qitems/orvicabinet.h"

namespace orvi {

std::int32_t TOrviCabinet::GetCompoType() const {
  return QT_CABINET;
}

bool TOrviCabinet::GetVisible() const {
  // A parent's FindFocusTarget therefore skips this subtree.
  return false;
}

void TOrviCabinet::Draw() {}

}  // namespace orvi
