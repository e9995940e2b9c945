#include "scene/qitems/orvicontrol.h"

namespace orvi {

// Drawing order, drawing of the children, repaint bookkeeping and the hit test.

void TOrviControl::SortChildren() {}
int TOrviControl::CompareDrawOrder(const TOrviControl*, const TOrviControl*) {
  return 0;
}
void TOrviControl::Invalidate() {}
void TOrviControl::Draw() {}
TOrviObject* TOrviControl::HitTest(TPoint, std::uint32_t) {
  return nullptr;
}

}  // namespace orvi
