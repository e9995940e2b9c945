#include "scene/qitems/baselist.h"

namespace orvi {

// The keyboard state and the input pass.

void TOrviBaseList::SetKeyDown(std::int32_t, bool) {}
void TOrviBaseList::SetKeyClicked(std::int32_t, bool) {}
bool TOrviBaseList::IsKeyDown(std::int32_t) const {
  return false;
}
bool TOrviBaseList::IsKeyClicked(std::int32_t) const {
  return false;
}
bool TOrviBaseList::IsKeyRepeated(std::int32_t) const {
  return false;
}
void TOrviBaseList::ClearKeys() {}
void TOrviBaseList::UpdateInput() {}

}  // namespace orvi
